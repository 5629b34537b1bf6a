// The "vantelo/beats" channel: WAV extraction from generated media, compared with the ffmpeg
// command-line tool, and every error reply.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "core/channel/channel_registry.h"
#include "core/errors.h"
#include "media/media_channels.h"
#include "media/media_error.h"
#include "media/wav_file.h"
#include "media_fixtures.h"
#include "support/test_support.h"

namespace vantelo {
namespace {

using test::mediaFixtures;

// Each test writes into a temporary folder of its own, so leftovers are visible.
class BeatsChannelTest : public ::testing::Test {
 protected:
  // The fixtures are requested before TMPDIR is redirected, so whatever that first call writes to
  // the temporary folder stays out of _tmp, where leftovers() would count it. The old value has to
  // be read before qputenv replaces it.
  void SetUp() override {
    mediaFixtures();
    _oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", _tmp.path().toUtf8());
    media::registerBeatsChannel(_registry);
  }
  // Runs before the members are destroyed, so TMPDIR stops naming _tmp before that folder is
  // removed.
  void TearDown() override { qputenv("TMPDIR", _oldTmp); }

  // An error reply surfaces here as a C++ exception thrown out of await, which is what failure()
  // and the EXPECT_THROW check rely on.
  QVariant call(const QVariant& arguments, const QString& method = QStringLiteral("extractWav")) {
    return test::await(_registry.invoke(media::kBeatsChannel, method, arguments));
  }
  // Without a limit the key is left out of the map altogether instead of being sent as null, so
  // such calls exercise the handler's own default.
  QString extract(const QString& video, std::optional<double> maxSec = std::nullopt) {
    QVariantMap args{{QStringLiteral("videoPath"), video}};
    if (maxSec) args.insert(QStringLiteral("maxSec"), *maxSec);
    return call(args).toString();
  }
  // The error reply of a call that must fail.
  PlatformException failure(const QVariant& arguments) {
    // Catches only PlatformException; an unrelated exception leaves the helper and fails the test
    // by itself. If the call succeeds, ADD_FAILURE marks the test as failed and an empty exception
    // is returned, so the caller can still run its checks.
    try {
      call(arguments);
    } catch (const PlatformException& error) {
      return error;
    }
    ADD_FAILURE() << "the call succeeded";
    return PlatformException({}, {});
  }
  QStringList leftovers() const { return QDir(_tmp.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

  ChannelRegistry _registry;
  // Removed with its content when the fixture is destroyed, so the tests need not delete the WAV
  // files they produce.
  QTemporaryDir _tmp;
  QByteArray _oldTmp;
};

TEST_F(BeatsChannelTest, WritesNamedWavWithExactHeaderInTemporaryFolder) {
  const QString path = extract(mediaFixtures().stereo48);
  const QFileInfo info(path);
  EXPECT_EQ(info.absolutePath(), QFileInfo(_tmp.path()).absoluteFilePath());
  // The pattern is anchored at both ends and takes upper-case hexadecimal only, in groups of
  // 8-4-4-4-12. A name in lower case or with braces around the identifier would fail.
  EXPECT_TRUE(QRegularExpression(
                  QStringLiteral("^vantelo_beats_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.wav$"))
                  .match(info.fileName())
                  .hasMatch())
      << info.fileName().toStdString();
  EXPECT_EQ(leftovers(), QStringList{info.fileName()});  // no side file left

  const QByteArray bytes = test::readFile(path);
  // Must stop the test here: with fewer than 44 bytes the subtraction below would go negative and
  // wrap to a huge unsigned size.
  ASSERT_GE(bytes.size(), 44);
  const quint32 dataSize = static_cast<quint32>(bytes.size() - 44);
  // One 16-bit mono sample takes 2 bytes, so 2 s × 22050 samples × 2 bytes gives 88200 bytes.
  EXPECT_EQ(dataSize, 2u * 44100u) << "2 s at 22 050 Hz";
  // The header written out field by field, independently of the writer.
  QByteArray expected;
  // Appends the lowest byte first, as RIFF requires, whatever the byte order of the machine. For
  // example 22050 is 0x5622 and becomes 22 56 00 00.
  auto u32 = [&](quint32 v) {
    for (int i = 0; i < 4; ++i) expected.append(char((v >> (8 * i)) & 0xff));
  };
  auto u16 = [&](quint16 v) {
    expected.append(char(v & 0xff));
    expected.append(char(v >> 8));
  };
  expected.append("RIFF");
  // The RIFF size counts everything after its own first 8 bytes: 44 - 8 = 36 header bytes plus the
  // samples, here 88236.
  u32(dataSize + 36);
  expected.append("WAVEfmt ");
  // The format chunk is 16 bytes long: format 1 (PCM), 1 channel, 22050 samples per second, 44100
  // bytes per second (22050 × 2), 2 bytes per sample frame and 16 bits per sample. The rate, byte
  // rate and frame size must agree with one another.
  u32(16);
  u16(1);
  u16(1);
  u32(22050);
  u32(44100);
  u16(2);
  u16(16);
  expected.append("data");
  u32(dataSize);
  EXPECT_EQ(bytes.left(44).toHex(), expected.toHex());
  // Checks the header function by itself too, so the next test can use wavHeader to build its
  // expected file.
  EXPECT_EQ(media::wavHeader(dataSize, 22050), expected);
}

TEST_F(BeatsChannelTest, WriteWavHoldsHeaderAndSamplesExactlyAndReplacesAtomically) {
  // An odd number of bytes gets no pad byte; an older file of that name is replaced whole.
  const QString path = _tmp.filePath(QStringLiteral("x.wav"));
  // The old file is far longer than the 49 bytes that replace it (44 of header, 5 of samples), so
  // an overwrite that kept the old tail would show in the comparison.
  test::writeFile(path, QByteArray(10000, 'o'));
  // Five bytes are two and a half 16-bit samples. The header must state 5, neither rounded to
  // whole samples nor raised to 6 for padding.
  const QByteArray samples = QByteArray("\x01\x02\x03\x04\x05", 5);
  media::writeWav(samples, 22050, path);
  EXPECT_EQ(test::readFile(path), media::wavHeader(5, 22050) + samples);
  EXPECT_EQ(leftovers(), QStringList{"x.wav"});
  // A folder that does not exist: a file-system error, and nothing is left behind.
  try {
    media::writeWav(samples, 22050, _tmp.filePath(QStringLiteral("gone/y.wav")));
    ADD_FAILURE() << "written into a missing folder";
  } catch (const media::MediaError& error) {
    EXPECT_EQ(error.domain(), QStringLiteral("FileSystem"));
    EXPECT_FALSE(error.message().isEmpty());
  }
  EXPECT_EQ(leftovers(), QStringList{"x.wav"});
}

// The samples equal an independent decode and conversion by the ffmpeg tool within 1 LSB.
struct ReferenceCase {
  const char* name;
  // A pointer to a member names the fixture field without reading it, so the parameter table is
  // built without calling mediaFixtures(). The path is looked up only when the test runs.
  QString test::MediaFixtures::*video;
  double maxSec;
};

class BeatsReferenceTest : public BeatsChannelTest, public ::testing::WithParamInterface<ReferenceCase> {};

TEST_P(BeatsReferenceTest, SamplesMatchCommandLineToolWithinOneStep) {
  const ReferenceCase& c = GetParam();
  const QString video = mediaFixtures().*c.video;
  // Both sides get the same source and the same limit, so any difference comes from decoding,
  // mixing down to mono or resampling.
  const test::WavData ours = test::parseWav(test::readFile(extract(video, c.maxSec)));
  const test::WavData reference = test::referenceWav(video, c.maxSec);
  EXPECT_EQ(ours.channels, 1);
  EXPECT_EQ(ours.sampleRate, 22050);
  EXPECT_EQ(ours.bitsPerSample, 16);
  // The reference format is asserted, not just expected, because comparing samples by index means
  // nothing when the channels or rates differ.
  ASSERT_EQ(reference.channels, 1);
  ASSERT_EQ(reference.sampleRate, 22050);
  // Where the tool cuts a track at a rounded container time stamp, its end lies a few samples
  // off the exact limit (ours is exact, see DecodingStopsAtMaxSecondsOfMediaTime); the
  // resampler's last filter length then differs, so only the samples before it are compared.
  qsizetype compared = ours.samples.size();
  // Equal lengths are compared to the very end. Otherwise the lengths may differ by 16 samples at
  // most, and the last 64 of the shorter one are skipped: with 55125 against 55120 samples, the
  // first 55056 are compared.
  if (ours.samples.size() != reference.samples.size()) {
    EXPECT_LE(std::abs(ours.samples.size() - reference.samples.size()), 16);
    compared = std::min(ours.samples.size(), reference.samples.size()) - 64;
  }
  // Without this, two empty results would skip the loop, leave worst at 0 and pass. Even the
  // shortest limit, 1.3 s or 28665 samples, stays above one second after the cut.
  ASSERT_GT(compared, 22050);
  int worst = 0;
  qsizetype worstAt = 0;
  for (qsizetype i = 0; i < compared; ++i) {
    // The difference of two 16-bit samples can reach 65535, which needs the wider type. Only a
    // strictly larger difference replaces the worst one, so the reported index is the first place
    // where it occurs.
    const int d = std::abs(int(ours.samples[i]) - int(reference.samples[i]));
    if (d > worst) {
      worst = d;
      worstAt = i;
    }
  }
  EXPECT_LE(worst, 1) << "at sample " << worstAt;
}

// Limits of 90 and 120 s outlast the sources and so test the whole track, while 1.3 and 2.5 s cut
// inside it. The names become part of the test names, where GoogleTest allows no dots, hence 1_3
// for 1.3.
INSTANTIATE_TEST_SUITE_P(Sources, BeatsReferenceTest,
                         ::testing::Values(ReferenceCase{"stereo48_whole", &test::MediaFixtures::stereo48, 90},
                                           ReferenceCase{"mono441_whole", &test::MediaFixtures::mono441, 120},
                                           ReferenceCase{"surround_5_1_whole", &test::MediaFixtures::surround, 120},
                                           ReferenceCase{"aac_in_mp4_whole", &test::MediaFixtures::videoWithAac, 90},
                                           ReferenceCase{"aac_in_mp4_first_1_3_s", &test::MediaFixtures::videoWithAac,
                                                         1.3},
                                           ReferenceCase{"long_tone_first_2_5_s", &test::MediaFixtures::longTone, 2.5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BeatsChannelTest, StereoFortyEightAndMonoFortyFourGiveTheSameMonoContent) {
  const test::WavData stereo = test::parseWav(test::readFile(extract(mediaFixtures().stereo48)));
  const test::WavData mono = test::parseWav(test::readFile(extract(mediaFixtures().mono441)));
  // Equal lengths are required before the loop, which uses one index for both arrays.
  ASSERT_EQ(stereo.samples.size(), mono.samples.size());
  ASSERT_EQ(stereo.samples.size(), 44100);
  // Both sums add up squares over all samples: signal holds the energy of the mono version,
  // difference that of the gap between the two versions.
  double signal = 0;
  double difference = 0;
  for (qsizetype i = 0; i < mono.samples.size(); ++i) {
    signal += double(mono.samples[i]) * mono.samples[i];
    const double d = double(stereo.samples[i]) - mono.samples[i];
    difference += d * d;
  }
  // A mean square above 1000² means an effective level above 1000 steps. This keeps two silent
  // files from passing as equal and keeps the division below away from zero.
  ASSERT_GT(signal / mono.samples.size(), 1000.0 * 1000.0) << "the tone is there";
  // Resampling from two rates differs only in the last bits: < 1 % of the signal's power.
  EXPECT_LT(difference / signal, 0.01);
}

TEST_F(BeatsChannelTest, DecodingStopsAtMaxSecondsOfMediaTime) {
  const test::WavData wav = test::parseWav(test::readFile(extract(mediaFixtures().longTone, 2.0)));
  // The length must be exact, with no tolerance: 2 s × 22050 = 44100 samples, although the source
  // is 10 s long.
  EXPECT_EQ(wav.samples.size(), 2 * 22050);
  // A missing maxSec means 120 s: the whole 10 s tone.
  const test::WavData whole = test::parseWav(test::readFile(extract(mediaFixtures().longTone)));
  EXPECT_EQ(whole.samples.size(), 10 * 22050);
}

TEST_F(BeatsChannelTest, ShorterVideoYieldsAllOfItsSound) {
  const test::WavData wav = test::parseWav(test::readFile(extract(mediaFixtures().videoWithAac, 120)));
  // A limit longer than the video is no error, and no silence is added to fill it. The tolerance
  // is 22050 / 20 = 1102 samples, about 50 ms around 66150, since AAC stores sound in whole
  // frames.
  EXPECT_NEAR(wav.samples.size(), 3 * 22050, 22050 / 20);
}

// Every failure reply, and that a failure leaves no file behind.
struct FailureCase {
  const char* name;
  // A function instead of a value, so mediaFixtures() is called when the case runs and not while
  // the parameter table is being built.
  std::function<QVariant()> arguments;
  const char* code;
  const char* message;  // UTF-8; empty: any non-empty message
};

class BeatsFailureTest : public BeatsChannelTest, public ::testing::WithParamInterface<FailureCase> {};

// Builds the argument map with any further entries added after the path. An extra entry keyed
// videoPath would therefore replace the path given first.
QVariantMap withVideo(QString video, std::initializer_list<std::pair<const char*, QVariant>> extra = {}) {
  QVariantMap map{{QStringLiteral("videoPath"), video}};
  for (const auto& [key, value] : extra) map.insert(QString::fromLatin1(key), value);
  return map;
}

TEST_P(BeatsFailureTest, RepliesWithCodeAndMessageAndLeavesNoFile) {
  const FailureCase& c = GetParam();
  const PlatformException error = failure(c.arguments());
  EXPECT_EQ(error.code().toStdString(), c.code);
  // Tests the first character, so an empty string selects the looser check. It is used where the
  // wording is not fixed by the test.
  if (*c.message) {
    EXPECT_EQ(error.message().toStdString(), c.message);
  } else {
    EXPECT_FALSE(error.message().isEmpty());
  }
  // An invalid QVariant means that the error reply carries no details.
  EXPECT_FALSE(error.details().isValid());
  EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

// One text covers both limits, so a bad duration and a bad sample rate cannot be told apart by the
// reply. The source is UTF-8, which matches what toStdString() returns.
const char* const kLimits = "分析时长须在120秒以内，采样率须为22050";

// The cases go from the shape of the arguments (bad_args) to the file, its sound track and the
// limits (extract_failed).
INSTANTIATE_TEST_SUITE_P(
    Replies, BeatsFailureTest,
    ::testing::Values(
        FailureCase{"not_a_map", [] { return QVariant(QStringLiteral("/x.mp4")); }, "bad_args", "videoPath required"},
        FailureCase{"no_arguments", [] { return QVariant(); }, "bad_args", "videoPath required"},
        FailureCase{"no_video_path",
                    [] {
                      return QVariant(QVariantMap{{"maxSec", 10}});
                    },
                    "bad_args", "videoPath required"},
        FailureCase{"video_path_not_text",
                    [] {
                      // QVariant would readily convert 42 to the text "42", so the handler has to
                      // look at the type and not just at the converted value.
                      return QVariant(QVariantMap{{"videoPath", 42}});
                    },
                    "bad_args", "videoPath required"},
        FailureCase{"missing_file", [] { return QVariant(withVideo("/nonexistent/clip.mp4")); }, "extract_failed",
                    "找不到视频文件"},
        FailureCase{"missing_file_checked_before_limits",
                    [] {
                      // Both the path and the limit are wrong here. The reply must name the
                      // missing file, which fixes the order of the two checks.
                      return QVariant(withVideo("/nonexistent/clip.mp4", {{"maxSec", 0}}));
                    },
                    "extract_failed", "找不到视频文件"},
        FailureCase{"no_audio_track", [] { return QVariant(withVideo(mediaFixtures().steps)); }, "extract_failed",
                    "视频没有音轨"},
        FailureCase{"thirty_ms_of_sound", [] { return QVariant(withVideo(mediaFixtures().thirtyMsSound)); },
                    "extract_failed", "抽出的音频太短"},
        FailureCase{"max_sec_zero",
                    [] {
                      return QVariant(withVideo(mediaFixtures().mono441, {{"maxSec", 0}}));
                    },
                    "extract_failed", kLimits},
        FailureCase{"max_sec_negative",
                    [] {
                      return QVariant(withVideo(mediaFixtures().mono441, {{"maxSec", -5.0}}));
                    },
                    "extract_failed", kLimits},
        FailureCase{"max_sec_above_120",
                    [] {
                      // Just above the limit. The value 120 itself is accepted, as the reference
                      // cases show, so the bound is inclusive.
                      return QVariant(withVideo(mediaFixtures().mono441, {{"maxSec", 120.5}}));
                    },
                    "extract_failed", kLimits},
        FailureCase{"max_sec_not_finite",
                    [] {
                      return QVariant(
                          withVideo(mediaFixtures().mono441, {{"maxSec", std::numeric_limits<double>::infinity()}}));
                    },
                    "extract_failed", kLimits},
        FailureCase{"sample_rate_44100",
                    [] {
                      return QVariant(withVideo(mediaFixtures().mono441, {{"sampleRate", 44100}}));
                    },
                    "extract_failed", kLimits},
        FailureCase{"sample_rate_fraction",
                    [] {
                      // Rounding down to an integer first would turn this into the permitted
                      // 22050, so the comparison must be made on the number as given.
                      return QVariant(withVideo(mediaFixtures().mono441, {{"sampleRate", 22050.5}}));
                    },
                    "extract_failed", kLimits},
        FailureCase{"not_a_media_file", [] { return QVariant(withVideo(mediaFixtures().notAVideo)); }, "extract_failed",
                    ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BeatsChannelTest, NonNumericLimitsCountAsAbsent) {
  // Converting the texts would show in the result: "3" would give 66150 samples and "44100" would
  // be refused as a sample rate. The full 220500 samples prove that both were ignored.
  const QString path = call(withVideo(mediaFixtures().longTone,
                                      {{"maxSec", QStringLiteral("3")}, {"sampleRate", QStringLiteral("44100")}}))
                           .toString();
  EXPECT_EQ(test::parseWav(test::readFile(path)).samples.size(), 10 * 22050) << "the default 120 s applied";
  // An integer where a number is expected is a number.
  const QString exact =
      call(withVideo(mediaFixtures().longTone, {{"maxSec", 1}, {"sampleRate", qint64(22050)}})).toString();
  EXPECT_EQ(test::parseWav(test::readFile(exact)).samples.size(), 22050);
}

TEST_F(BeatsChannelTest, PathIsAlwaysALocalFileNeverAnotherProtocol) {
  // A file whose relative name reads like a data URL holds a real sound file; reading the name
  // as a URL would decode the text after the comma instead.
  const QString previous = QDir::currentPath();
  // The name only works as a relative path, so the file has to lie in the current folder while it
  // is extracted.
  ASSERT_TRUE(QDir::setCurrent(_tmp.path()));
  const QString name = QStringLiteral("data:,not-a-sound");
  ASSERT_TRUE(QFile::copy(mediaFixtures().mono441, name));
  QString path;
  // The current folder belongs to the whole process and _tmp disappears with the fixture. An
  // exception from the extraction is therefore recorded here, so that the line restoring the
  // folder still runs.
  try {
    path = extract(name);
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what();
  }
  QDir::setCurrent(previous);
  ASSERT_FALSE(path.isEmpty());
  EXPECT_EQ(test::parseWav(test::readFile(path)).samples.size(), 2 * 22050);
}

TEST_F(BeatsChannelTest, PlaylistNamingLocalMediaIsStillRead) {
  // Restricting reads to local files keeps a playlist of local media working.
  const QString local = test::writeFile(
      _tmp.filePath(QStringLiteral("local.m3u8")),
      ("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n" + mediaFixtures().mono441 + "\n#EXT-X-ENDLIST\n").toUtf8());
  // Two files are opened in turn, the playlist and then the sound file it names, so a restriction
  // that refused the nested one would fail here. The playlist's single 2 s entry gives 44100
  // samples.
  const QString path = extract(local);
  EXPECT_EQ(test::parseWav(test::readFile(path)).samples.size(), 2 * 22050);
}

TEST_F(BeatsChannelTest, UnknownMethodIsNotImplemented) {
  // The arguments are valid, so only the method name can be the reason for the exception.
  EXPECT_THROW(call(withVideo(mediaFixtures().mono441), QStringLiteral("extract")), MissingPluginException);
}

// The thread the reply of a call is delivered on.
QCoro::Task<QThread*> replyThread(ChannelRegistry* registry, QVariant arguments) {
  // The arguments are taken by value and so live in the coroutine itself until the call has
  // finished. The registry is only pointed to and must outlive the task.
  co_await registry->invoke(media::kBeatsChannel, QStringLiteral("extractWav"), std::move(arguments));
  // Read after the co_await, so it tells which thread resumed the coroutine, not which one started
  // it.
  co_return QThread::currentThread();
}

TEST_F(BeatsChannelTest, ReplyArrivesOnTheCallingThread) {
  QThread* const ui = QThread::currentThread();
  EXPECT_EQ(test::await(replyThread(&_registry, withVideo(mediaFixtures().longTone))), ui);
}

TEST_F(BeatsChannelTest, CallsRunSideBySide) {
  // Several calls in flight at once share nothing and each gets its own file.
  std::vector<QCoro::Task<QVariant>> calls;
  // All four calls are started before the first is awaited. Their limits run from 1 to 4 s, so a
  // reply or a file mixed up between calls shows as a wrong length.
  for (int i = 0; i < 4; ++i) {
    calls.push_back(_registry.invoke(media::kBeatsChannel, QStringLiteral("extractWav"),
                                     withVideo(mediaFixtures().longTone, {{"maxSec", 1 + i}})));
  }
  QSet<QString> paths;
  for (int i = 0; i < 4; ++i) {
    // A task can be moved but not copied, hence the std::move. The tasks are awaited in the order
    // they were started, whichever finishes first.
    const QString path = test::await(std::move(calls[i])).toString();
    paths.insert(path);
    EXPECT_EQ(test::parseWav(test::readFile(path)).samples.size(), (1 + i) * 22050);
  }
  // The set drops duplicates, so four entries mean that no two calls shared a file.
  EXPECT_EQ(paths.size(), 4);
}

}  // namespace
}  // namespace vantelo
