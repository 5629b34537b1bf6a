// The library's cache of sound envelopes: a file per video written once and read on the next
// opening; a damaged, foreign or stale file (the video changed) is made again, never believed.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "core/channel/channel_registry.h"
#include "core/errors.h"
#include "features/practice/application/services/waveform_service.h"
#include "features/practice/data/waveform_cache.h"
#include "support/test_support.h"

namespace vantelo {
namespace {

// Each bucket differs from its neighbour by one, (-1000, 1000) then (-1001, 1001), so shifted or
// reordered buckets break equality. Another level makes an envelope that can be told from the
// stored one.
AudioEnvelope sampleEnvelope(int buckets = 8, qint16 level = 1000) {
  AudioEnvelope e;
  e.durationMs = 4000;
  for (int i = 0; i < buckets; ++i) {
    e.peaks << qint16(-level - i) << qint16(level + i);
  }
  return e;
}

// Packs the peaks as the channel carries them, 16 bits each with the low byte first: -1000 is
// 0xFC18 and becomes 18 FC. The unsigned cast keeps the shift from dragging the sign along.
QVariant replyOf(const AudioEnvelope& e) {
  QByteArray peaks;
  for (qint16 v : e.peaks) {
    peaks.append(char(quint16(v) & 0xff));
    peaks.append(char(quint16(v) >> 8));
  }
  return QVariantMap{{QStringLiteral("durationMs"), e.durationMs}, {QStringLiteral("peaks"), peaks}};
}

// A temporary library root with one video and a registry whose handler plays the host. The number
// of extractions tells whether a load was served from the cache file or had to ask the host.
class WaveformCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    video = QDir(root.path()).filePath(QStringLiteral("pack_videos/dance.mp4"));
    QDir().mkpath(QFileInfo(video).path());
    // Plain text is enough, as the handler never decodes the file; only its path, size and
    // modification time matter here.
    writeVideo("the first cut of the dance");
    registry.setHandler(QStringLiteral("vantelo/beats"), [this](QString method, QVariant args) {
      return answer(this, std::move(method), std::move(args));
    });
  }

  // A static coroutine taking everything as parameters, because those are kept in the coroutine's
  // frame, while the captures of a lambda coroutine would live only as long as the lambda object.
  static QCoro::Task<QVariant> answer(WaveformCacheTest* self, QString method, QVariant args) {
    // Counted before the possible throw, so a failed attempt is an extraction too.
    ++self->extractions;
    EXPECT_EQ(method, QStringLiteral("extractEnvelope"));
    EXPECT_EQ(args.toMap().value(QStringLiteral("videoPath")).toString(), self->video);
    if (self->failExtraction) throw PlatformException(QStringLiteral("extract_failed"), QStringLiteral("视频没有音轨"));
    co_return replyOf(self->hostEnvelope);
  }

  void writeVideo(const QByteArray& content) {
    QFile file(video);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
  }
  AudioEnvelope load() { return test::await(loadWaveform(&registry, root.path(), video)); }
  QString cacheFile() const { return WaveformCache(root.path()).fileFor(video); }
  // A file that can't be opened gives the same empty bytes as an empty one.
  QByteArray cacheBytes() const {
    QFile file(cacheFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  void replaceCache(const QByteArray& bytes) {
    QFile file(cacheFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }

  QTemporaryDir root;
  QString video;
  ChannelRegistry registry;
  AudioEnvelope hostEnvelope = sampleEnvelope();
  int extractions = 0;
  bool failExtraction = false;
};

TEST_F(WaveformCacheTest, TheFirstOpeningDecodesAndStoresTheNextOnesReadTheFile) {
  EXPECT_EQ(load(), hostEnvelope);
  EXPECT_EQ(extractions, 1);
  // Inside the library root, in its own folder, never beside the index.
  EXPECT_TRUE(cacheFile().startsWith(root.path() + QStringLiteral("/waveform_cache/")));
  EXPECT_TRUE(QFile::exists(cacheFile()));
  EXPECT_FALSE(QFile::exists(cacheFile() + QStringLiteral(".pending")));
  // Each of the 8 buckets takes 4 bytes, two 16-bit peaks, after the fixed header.
  EXPECT_EQ(cacheBytes().size(), WaveformCache::kHeaderBytes + 8 * 4);

  hostEnvelope = sampleEnvelope(8, 5000);  // the host would now answer something else
  // Getting the old envelope although the host has a new one proves that the file was read.
  EXPECT_EQ(load(), sampleEnvelope());
  EXPECT_EQ(load(), sampleEnvelope());
  EXPECT_EQ(extractions, 1);
}

TEST_F(WaveformCacheTest, AChangedVideoIsDecodedAgainAndItsFileReplaced) {
  load();
  writeVideo("a longer, second cut of the dance");  // other size
  hostEnvelope = sampleEnvelope(6, 7000);
  EXPECT_EQ(load(), hostEnvelope);
  EXPECT_EQ(extractions, 2);
  EXPECT_EQ(load(), hostEnvelope);
  EXPECT_EQ(extractions, 2);

  // Same size, other modification time.
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(video).constData(), &st), 0);
  // The content isn't touched, so the size stays and only the modification time differs. It moves
  // 100 s back, which shows that an older time counts as a change just as a newer one would.
  struct utimbuf times {
    st.st_atime, st.st_mtime - 100
  };
  ASSERT_EQ(::utime(QFile::encodeName(video).constData(), &times), 0);
  hostEnvelope = sampleEnvelope(5, 9000);
  EXPECT_EQ(load(), hostEnvelope);
  EXPECT_EQ(extractions, 3);
}

// One way of damaging a stored file each.
struct Damage {
  const char* name;
  // A plain function pointer, so the lambdas given as cases must not capture anything.
  void (*apply)(QByteArray& bytes);
};
void PrintTo(const Damage& c, std::ostream* out) { *out << c.name; }


// The parameter comes through the interface class because the fixture already derives from Test;
// TestWithParam would bring in a second Test base.
class DamagedCacheTest : public WaveformCacheTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedCacheTest, IsMadeAgainAndWrittenOver) {
  load();
  QByteArray bytes = cacheBytes();
  GetParam().apply(bytes);
  replaceCache(bytes);
  EXPECT_EQ(load(), hostEnvelope);
  // One extraction for the first load and one for the damaged file; the load after the repair must
  // not add a third.
  EXPECT_EQ(extractions, 2);
  // The file was made good again.
  EXPECT_EQ(cacheBytes(), WaveformCache::encode(*WaveformCache::identify(video), hostEnvelope));
  EXPECT_EQ(load(), hostEnvelope);
  EXPECT_EQ(extractions, 2);
}

// Each case breaks one thing the reader has to check. "bucket_count" claims 9 buckets over a
// payload of 8, "extra_byte" makes the length wrong by one, and "payload_flipped" changes a single
// bit while length and header stay as they were.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedCacheTest,
    ::testing::Values(Damage{"empty", [](QByteArray& b) { b.clear(); }},
                      Damage{"header_only", [](QByteArray& b) { b.truncate(WaveformCache::kHeaderBytes); }},
                      Damage{"truncated", [](QByteArray& b) { b.chop(3); }},
                      Damage{"extra_byte", [](QByteArray& b) { b.append('x'); }},
                      Damage{"magic", [](QByteArray& b) { b[0] = 'X'; }},
                      Damage{"version", [](QByteArray& b) { b[8] = 9; }},
                      Damage{"bucket_count", [](QByteArray& b) { b[12] = 9; }},
                      Damage{"zero_duration", [](QByteArray& b) { std::fill(b.begin() + 32, b.begin() + 40, 0); }},
                      Damage{"payload_flipped", [](QByteArray& b) { b[b.size() - 1] = char(b[b.size() - 1] ^ 0x10); }},
                      Damage{"huge", [](QByteArray& b) { b = QByteArray(1 << 20, 'V'); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The checksum is made over the swapped pair (1000, -1000) and therefore matches, so decoding has
// to compare the low with the high itself. The ordinary envelope under the same identity shows
// that nothing else caused the refusal.
TEST_F(WaveformCacheTest, ALowAboveItsHighIsRefusedEvenWithAMatchingChecksum) {
  AudioEnvelope inverted = sampleEnvelope(2);
  std::swap(inverted.peaks[0], inverted.peaks[1]);
  const VideoIdentity id = *WaveformCache::identify(video);
  EXPECT_FALSE(WaveformCache::decode(WaveformCache::encode(id, inverted), id));
  EXPECT_TRUE(WaveformCache::decode(WaveformCache::encode(id, sampleEnvelope(2)), id));
}

TEST_F(WaveformCacheTest, AFailedDecodingStoresNothingAndIsPassedOn) {
  failExtraction = true;
  EXPECT_THROW(load(), PlatformException);
  EXPECT_FALSE(QFile::exists(cacheFile()));
  failExtraction = false;
  EXPECT_EQ(load(), hostEnvelope);
  // The failure isn't remembered: the second load asks the host again and succeeds.
  EXPECT_EQ(extractions, 2);
}

TEST_F(WaveformCacheTest, AMissingVideoOrAMalformedReplyFails) {
  QFile::remove(video);
  EXPECT_THROW(load(), StateError);
  // A missing video is noticed before the host is asked.
  EXPECT_EQ(extractions, 0);

  // In turn: not a map, no peaks, 3 bytes that don't fill a 4-byte bucket, and a duration of zero.
  // The last has a valid bucket, 25185 below 25699, so only its duration can be refused.
  for (const QVariant& reply :
       {QVariant(QStringLiteral("a path")), QVariant(QVariantMap{{QStringLiteral("durationMs"), 10}}),
        QVariant(QVariantMap{{QStringLiteral("durationMs"), 10}, {QStringLiteral("peaks"), QByteArray("abc")}}),
        QVariant(QVariantMap{{QStringLiteral("durationMs"), 0}, {QStringLiteral("peaks"), QByteArray("abcd")}})}) {
    EXPECT_THROW(envelopeFromReply(reply), FormatError);
  }
}

// The folder is kept to a number of files: the least recently used go first, a read counting as
// a use; the file just written and files of other names always stay.
class WaveformCacheTrimTest : public ::testing::Test {
 protected:
  static constexpr int kLimit = 3;

  void SetUp() override { ASSERT_TRUE(root.isValid()); }

  // A video of its own, its envelope stored, and the file's time of last use set to `usedAtS`.
  QString stored(const QString& name, qint64 usedAtS) {
    const QString path = QDir(root.path()).filePath(name + QStringLiteral(".mp4"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(name.toUtf8());
    file.close();
    // The time is set after the write, so while the write trims the folder the new file still
    // carries the real clock time.
    cache.write(*WaveformCache::identify(path), sampleEnvelope());
    setUsedAt(path, usedAtS);
    return path;
  }
  // Sets access and modification time alike.
  void setUsedAt(const QString& video, qint64 seconds) const {
    struct utimbuf times {
      seconds, seconds
    };
    EXPECT_EQ(::utime(QFile::encodeName(cache.fileFor(video)).constData(), &times), 0);
  }
  bool kept(const QString& video) const { return QFile::exists(cache.fileFor(video)); }

  QTemporaryDir root;
  // Built from the root's path, so it has to be declared after the root.
  WaveformCache cache{root.path(), kLimit};
};

TEST_F(WaveformCacheTrimTest, TheLeastRecentlyUsedGoBeyondTheLimitAndForeignFilesStay) {
  const QString a = stored(QStringLiteral("a"), 100);
  const QString b = stored(QStringLiteral("b"), 200);
  const QString c = stored(QStringLiteral("c"), 300);
  // Not the cache's own: another name, upper-case digits, a side file.
  const QDir folder(cache.folder());
  // The side file bears the name of a's cache file, yet must outlive it when a is dropped.
  const QStringList foreign{QStringLiteral("notes.txt"), QStringLiteral("0123456789ABCDEF0123456789ABCDEF.wave"),
                            QFileInfo(cache.fileFor(a)).fileName() + QStringLiteral(".pending")};
  for (const QString& name : foreign) {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
  }
  EXPECT_TRUE(kept(a) && kept(b) && kept(c)) << "nothing goes while the folder is within its limit";

  // The fourth envelope exceeds the limit of three and only the oldest goes. If the three foreign
  // files counted, b and c would have to go as well.
  const QString d = stored(QStringLiteral("d"), 400);
  EXPECT_FALSE(kept(a));
  EXPECT_TRUE(kept(b) && kept(c) && kept(d));
  const QString e = stored(QStringLiteral("e"), 500);
  EXPECT_FALSE(kept(b));
  EXPECT_TRUE(kept(c) && kept(d) && kept(e));
  for (const QString& name : foreign) EXPECT_TRUE(folder.exists(name)) << name.toStdString();
}

TEST_F(WaveformCacheTrimTest, AReadKeepsAFileInUse) {
  const QString a = stored(QStringLiteral("a"), 100);
  const QString b = stored(QStringLiteral("b"), 200);
  const QString c = stored(QStringLiteral("c"), 300);
  // The read moves a's time from 100 to now, which leaves b with 200 as the oldest when d is
  // written.
  ASSERT_TRUE(cache.read(*WaveformCache::identify(a)));  // the oldest, opened again
  stored(QStringLiteral("d"), 400);
  EXPECT_TRUE(kept(a));
  EXPECT_FALSE(kept(b));
  EXPECT_TRUE(kept(c));
}

TEST_F(WaveformCacheTrimTest, TheFileJustWrittenStaysEvenWhenTheOthersLookNewer) {
  // Files dated ahead of the clock (a clock set back since they were written).
  const qint64 ahead = 4102444800;  // the first second of the year 2100
  const QString a = stored(QStringLiteral("a"), ahead);
  const QString b = stored(QStringLiteral("b"), ahead + 1);
  const QString c = stored(QStringLiteral("c"), ahead + 2);
  const QString path = QDir(root.path()).filePath(QStringLiteral("d.mp4"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("d");
  file.close();
  // The new file gets today's time and is the oldest of the four by date, so trimming by time
  // alone would remove it. It is spared, and a, the earliest of the others, goes instead.
  cache.write(*WaveformCache::identify(path), sampleEnvelope());
  EXPECT_TRUE(kept(path));
  EXPECT_FALSE(kept(a));
  EXPECT_TRUE(kept(b) && kept(c));
}

}  // namespace
}  // namespace vantelo
