/*
 * Runs the beat analysis against a fake extractor on the "vantelo/beats" channel and checks the
 * tempo, the progress reports, the error texts and the removal of the temporary WAV. A test
 * installs the fake, sets what it answers or throws, then awaits analyzeVideo, which calls the
 * fake, reads the WAV it wrote and deletes it. Video path, WAV path, recorded calls, error and
 * answer live in the fixture, where the fake and the test both reach them. Bytes and delay are
 * fixed when the fake is installed, but error and answer are read at each call, so a test may
 * change them in between.
 */
#include "features/practice/application/services/beat_analysis_service.h"

#include "core/channel/channel_registry.h"
#include "core/errors.h"
#include "support/test_support.h"
#include "synthetic_audio.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <qcoro/qcorotimer.h>

namespace vantelo {
namespace {

using namespace std::chrono_literals;

class BeatAnalysisServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The service wants an existing file, but with a fake extractor its content is never decoded.
    // The WAV is only named here; it exists once the fake writes it.
    video = test::writeFile(dir.filePath("dance.mp4"), "not really a video");
    wav = dir.filePath("vantelo_beats_TEST.wav");
  }

  // A fake extractor: records its arguments, writes `wavBytes` to the WAV path after `delay`
  // and answers with `answer` (the path by default), or throws `error`.
  void fakeExtractor(QByteArray wavBytes, std::chrono::milliseconds delay = 0ms) {
    // Installing the fake again replaces the earlier handler, which tests use to switch bytes
    // midway.
    registry.setHandler("vantelo/beats", [this, wavBytes, delay](QString method, QVariant args) {
      return extract(this, method, args, wavBytes, delay);
    });
  }
  // A static coroutine taking its data by value: the frame keeps its own copies across the delay,
  // where a coroutine lambda would depend on captures stored in the handler object.
  static QCoro::Task<QVariant> extract(BeatAnalysisServiceTest* self, QString method, QVariant args, QByteArray bytes,
                                       std::chrono::milliseconds delay) {
    // Recorded before the delay and the throw, so calls that time out or fail are counted too.
    self->calls.push_back({method, args.toMap()});
    if (delay > 0ms) co_await QCoro::sleepFor(delay);
    // Thrown before the write, so a failed extraction leaves no file.
    if (self->error) throw *self->error;
    // Empty bytes mean that no file is written, although its path may still be answered.
    if (!bytes.isEmpty()) test::writeFile(self->wav, bytes);
    // Only a default-constructed QVariant is invalid and gives way to the path; an empty string or
    // a null pointer wrapped in one is valid and is answered as it is.
    co_return self->answer.isValid() ? self->answer : QVariant(self->wav);
  }

  // Returns the message of a StateError. Other exception types pass through, so tests that expect
  // a file error use EXPECT_THROW instead.
  std::string failure(BeatAnalysisService service) {
    try {
      test::await(service.analyzeVideo(video));
    } catch (const StateError& e) {
      return e.message().toStdString();
    }
    return "(no error)";
  }

  QTemporaryDir dir;
  QString video, wav;
  ChannelRegistry registry;
  std::vector<std::pair<QString, QVariantMap>> calls;
  std::optional<PlatformException> error;
  QVariant answer;
};

QByteArray drumsWav(double bpm, double seconds) {
  test::DrumOptions o;
  o.bpm = bpm;
  o.seconds = seconds;
  return test::monoWav(test::drumPattern(o));
}

TEST_F(BeatAnalysisServiceTest, AnalysesTheExtractedSoundAndDeletesTheWav) {
  fakeExtractor(drumsWav(128, 12));
  const Json result = test::await(BeatAnalysisService(&registry).analyzeVideo(video));
  // The tolerance is half a percent of the tempo: 128 × 0.005 = 0.64.
  EXPECT_NEAR(result["bpm"].get<double>(), 128, 0.64);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, "extractWav");
  EXPECT_EQ(calls[0].second.value("videoPath").toString(), video);
  EXPECT_EQ(calls[0].second.value("maxSec").typeId(), QMetaType::Double);
  EXPECT_DOUBLE_EQ(calls[0].second.value("maxSec").toDouble(), 90.0);
  EXPECT_EQ(calls[0].second.value("sampleRate").toInt(), 22050);
  EXPECT_FALSE(QFile::exists(wav));
}

// The extraction is the first tenth, the analysis the rest; the total comes once, after the
// temporary WAV is gone, and with the result.
TEST_F(BeatAnalysisServiceTest, ProgressReachesItsTotalOnceWhenTheWavIsGone) {
  fakeExtractor(drumsWav(128, 12));
  struct Report {
    qint64 done, total;
    bool wavThere;
  };
  std::vector<Report> reports;
  const QString wavPath = wav;
  const ProgressSink sink = [&reports, wavPath](qint64 done, qint64 total) {
    // Looking for the file at the moment of the report is what ties progress to the life of the
    // WAV.
    reports.push_back({done, total, QFile::exists(wavPath)});
  };
  const Json result = test::await(BeatAnalysisService(&registry).analyzeVideo(video, sink));
  EXPECT_NEAR(result["bpm"].get<double>(), 128, 0.64);
  ASSERT_GE(reports.size(), 10u);
  EXPECT_EQ(reports.front().done, 0);
  EXPECT_FALSE(reports.front().wavThere) << "the first report comes before the extraction";
  int atTotal = 0;
  bool analysisReported = false;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].total, 1000);
    if (i > 0) {
      EXPECT_GE(reports[i].done, reports[i - 1].done);
    }
    atTotal += reports[i].done == reports[i].total;
    // Above 100 of 1000 the extraction's tenth is over; a WAV still on disk then shows that the
    // report came during the analysis.
    analysisReported |= reports[i].done > 100 && reports[i].done < 1000 && reports[i].wavThere;
  }
  EXPECT_TRUE(analysisReported) << "the analysis reports between the extraction and the end";
  EXPECT_EQ(atTotal, 1);
  EXPECT_EQ(reports.back().done, 1000);
  EXPECT_FALSE(reports.back().wavThere);
}

TEST_F(BeatAnalysisServiceTest, ProgressNeverReachesItsTotalOnFailure) {
  std::vector<qint64> done;
  const ProgressSink sink = [&done](qint64 d, qint64) { done.push_back(d); };
  // Three seconds of silence, 66150 zero samples: a readable WAV in which no beat is found, so the
  // failure comes from the analysis.
  fakeExtractor(test::monoWav(std::vector<std::int16_t>(22050 * 3, 0)));
  EXPECT_THROW(test::await(BeatAnalysisService(&registry).analyzeVideo(video, sink)), StateError);
  // The second run fails in the extraction; its reports go into the same list.
  fakeExtractor({});
  error = PlatformException("extract_failed", "视频没有音轨");
  EXPECT_THROW(test::await(BeatAnalysisService(&registry).analyzeVideo(video, sink)), StateError);
  // Without this, an empty list would pass the loop below unchecked.
  ASSERT_FALSE(done.empty());
  for (qint64 d : done) EXPECT_LT(d, 1000);
}

TEST_F(BeatAnalysisServiceTest, MissingVideoFailsBeforeAnyCall) {
  fakeExtractor(drumsWav(120, 5));
  video = dir.filePath("gone.mp4");
  EXPECT_EQ(failure(BeatAnalysisService(&registry)), "找不到视频文件");
  video = dir.path();  // a folder is no video file
  EXPECT_EQ(failure(BeatAnalysisService(&registry)), "找不到视频文件");
  // Both refusals come before the channel is used.
  EXPECT_TRUE(calls.empty());
}

TEST_F(BeatAnalysisServiceTest, TranslatesHostFailures) {
  // No handler is registered yet, so this is the case of a host without the channel.
  EXPECT_EQ(failure(BeatAnalysisService(&registry)), "此版本未接入音频分析，请使用点拍或手填BPM");
  // A handler that does not know the method answers like a missing one.
  registry.setHandler("vantelo/beats", [](QString method, QVariant) -> QCoro::Task<QVariant> {
    throwNotImplemented("vantelo/beats", method);
  });
  EXPECT_EQ(failure(BeatAnalysisService(&registry)), "此版本未接入音频分析，请使用点拍或手填BPM");
  fakeExtractor({});
  error = PlatformException("extract_failed", "视频没有音轨");
  EXPECT_EQ(failure(BeatAnalysisService(&registry)), "抽音频失败：视频没有音轨");
  // With an empty message the error code takes its place in the text.
  error = PlatformException("extract_failed", "");
  EXPECT_EQ(failure(BeatAnalysisService(&registry)), "抽音频失败：extract_failed");
}

TEST_F(BeatAnalysisServiceTest, NoFileAnsweredFails) {
  fakeExtractor({});
  // The number matters because toString() would turn it into "42"; it must be refused, not taken
  // for a path.
  for (const QVariant& a : {QVariant(QString()), QVariant::fromValue(nullptr), QVariant(42)}) {
    answer = a;
    EXPECT_EQ(failure(BeatAnalysisService(&registry)), "没有提取到音频，请使用点拍或手填BPM");
  }
}

TEST_F(BeatAnalysisServiceTest, AnalysisFailuresPassUnchangedAndTheWavIsDeleted) {
  fakeExtractor(QByteArray(100, 'x'));
  EXPECT_EQ(failure(BeatAnalysisService(&registry)), "不是 WAV");
  EXPECT_FALSE(QFile::exists(wav));
  fakeExtractor(test::monoWav(std::vector<std::int16_t>(22050 * 3, 0)));
  EXPECT_EQ(failure(BeatAnalysisService(&registry)), "没有检测到清晰节拍，请使用点拍或手填BPM");
  EXPECT_FALSE(QFile::exists(wav));
  // The host named a file that is not there: a file error, passed on.
  answer = dir.filePath("never_written.wav");
  fakeExtractor({});
  EXPECT_THROW(test::await(BeatAnalysisService(&registry).analyzeVideo(video)), FileSystemError);
}

TEST_F(BeatAnalysisServiceTest, TimesOutAndDeletesTheLateFile) {
  // The answer takes 300 ms against a limit of 50 ms, so the extractor is still waiting when the
  // service gives up.
  fakeExtractor(drumsWav(120, 3), 300ms);
  EXPECT_EQ(failure(BeatAnalysisService(&registry, 50ms)), "抽音频超时，请使用点拍或手填BPM");
  // Nothing has been written yet at this point; the check after the sleep covers the late file.
  EXPECT_FALSE(QFile::exists(wav));
  // The late answer writes the file and it is removed as soon as it arrives.
  test::await(QCoro::sleepFor(500ms));
  EXPECT_FALSE(QFile::exists(wav));
  ASSERT_EQ(calls.size(), 1u);
}

}  // namespace
}  // namespace vantelo
