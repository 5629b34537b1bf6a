/*
 * Makes test media by running the ffmpeg tool, keeps them in a cache folder, and computes
 * reference values that results can be compared with. The first call to mediaFixtures() sends each
 * recipe through MediaCache::make, which reuses a stored file or runs the steps, patches the
 * result if asked and renames it into place; later calls return the same static struct. The turned
 * videos come from one ffmpeg recipe and differ only in the track header that rotateFirstTrack
 * rewrites. The reference functions run ffmpeg into a temporary folder of their own and read the
 * output back before that folder goes away. Failures are thrown as std::runtime_error, so they end
 * the test that needed the file.
 */
#include "media_fixtures.h"
#include "support/test_support.h"

#include <QColor>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <sys/stat.h>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

namespace vantelo::test {

// The shared options come first, so callers pass only inputs, filters and output. "-nostdin" keeps
// ffmpeg from waiting for keys and "-y" lets it overwrite without asking; either question would
// otherwise hang the test.
void runFfmpeg(const QStringList& args) {
  QProcess process;
  process.setProgram(QStringLiteral("ffmpeg"));
  process.setArguments(
      QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} +
      args);
  process.start();
  // waitForFinished also returns false when the program could not be started, so a missing ffmpeg
  // ends here too. After 120 s the throw destroys the QProcess, which kills the child.
  if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    throw std::runtime_error(
        ("ffmpeg failed: " + args.join(' ') + "\n" + process.readAllStandardError()).toStdString());
  }
}

// Overwrites the matrix in place, so the file keeps its length and the sample offsets inside it
// stay right. The old matrix is not combined with the new one and the header's size is read as the
// unturned size, so give it a file that has not been turned yet.
void rotateFirstTrack(const QString& mp4Path, int clockwiseDegrees) {
  QFile file(mp4Path);
  if (!file.open(QIODevice::ReadWrite)) throw std::runtime_error("cannot open mp4");
  QByteArray bytes = file.readAll();
  const qsizetype at = bytes.indexOf("tkhd");
  if (at < 0) throw std::runtime_error("no track header");
  // The version byte follows the four type letters and decides how wide the times and the duration
  // are. Counted from `at`, the matrix starts at 44 for version 0 and at 56 for version 1.
  const int version = static_cast<unsigned char>(bytes[at + 4]);
  // type, version/flags, times, track id, reserved, duration, reserved, layer, group, volume, reserved
  const qsizetype matrix = at + 4 + 4 + (version == 1 ? 8 + 8 + 4 + 4 + 8 : 4 + 4 + 4 + 4 + 4) + 8 + 2 + 2 + 2 + 2;
  char* m = bytes.data() + matrix;
  // The matrix takes nine 4-byte values, 36 bytes, and the shown width and height come right after
  // it.
  const quint32 width = qFromBigEndian<quint32>(m + 36);  // fixed point, 16 bits on each side of the point
  const quint32 height = qFromBigEndian<quint32>(m + 40);
  // The matrix offsets x and y use the same 16.16 format, so the raw header values serve as
  // offsets without conversion.
  const qint32 w = static_cast<qint32>(width), h = static_cast<qint32>(height);
  // {a b u; c d v; x y w}: shown x' = a·x + c·y + x, y' = b·x + d·y + y.
  qint32 values[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
  // Each turn needs an offset that brings the picture back to non-negative coordinates. With 1280
  // × 720 and 90 degrees, the stored corner (0, 0) goes to (720, 0), the top right, and (0, 720)
  // goes to (0, 0).
  switch (clockwiseDegrees) {
    case 90:  // x' = -y + height, y' = x
      values[0] = 0, values[1] = 0x10000, values[3] = -0x10000, values[4] = 0, values[6] = h;
      break;
    case 180:  // x' = -x + width, y' = -y + height
      values[0] = -0x10000, values[4] = -0x10000, values[6] = w, values[7] = h;
      break;
    case 270:  // x' = y, y' = -x + width
      values[0] = 0, values[1] = -0x10000, values[3] = 0x10000, values[4] = 0, values[7] = w;
      break;
    default:
      // Reached for 0 degrees as well. Nothing has been written yet, so the file is unchanged.
      throw std::runtime_error("unsupported turn");
  }
  for (int i = 0; i < 9; ++i) qToBigEndian<qint32>(values[i], m + 4 * i);
  // A half turn keeps the shape; after a quarter turn 1280 × 720 is declared as 720 × 1280.
  if (clockwiseDegrees != 180) {
    // The shown size is the stored one turned.
    qToBigEndian<quint32>(height, m + 36);
    qToBigEndian<quint32>(width, m + 40);
  }
  // readAll left the position at the end; without going back, the write would append a second
  // copy.
  file.seek(0);
  file.write(bytes);
}

// Has the one-argument form that MediaCache::make expects of its `finish` step.
void rotateFirstTrackClockwise(const QString& mp4Path) { rotateFirstTrack(mp4Path, 90); }

namespace {

// Generated media are kept in the build folder between test programs (ctest runs every case
// in a process of its own); a file's name carries a digest of the commands that made it, so
// a changed recipe makes a new file. Each is written under a temporary name and renamed into
// place, so programs running side by side never see half a file.
class MediaCache {
 public:
  MediaCache() {
    // Beside the test program in the build folder, which outlives each run.
    _dir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("test_media_cache"));
    // If the build folder cannot take the cache, the media go to a temporary folder that lasts as
    // long as this object; they are then made again by each program.
    if (!QDir().mkpath(_dir)) {
      _temporary = std::make_unique<QTemporaryDir>();
      _dir = _temporary->path();
    }
  }

  QString dir() const { return _dir; }

  // `steps` are ffmpeg argument lists; "OUT" stands for the file being made, "PREV" for the
  // output of the previous step. `finish`, when set, edits the finished file.
  QString make(const QString& name, const QList<QStringList>& steps,
               const std::function<void(const QString&)>& finish = {}, const QString& salt = {}) {
    // The steps are hashed with "OUT" and "PREV" still in them, so neither the folder nor the
    // process id changes the digest.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // The 0x1f separator keeps argument borders in the digest: {"a b"} and {"a", "b"} hash
    // differently. The newline does the same between steps.
    for (const QStringList& step : steps) digest.addData(step.join(QChar(0x1f)).toUtf8() + "\n");
    // The code of `finish` cannot be hashed, so `salt` stands for it. Change the salt whenever the
    // edit changes, or the old file is found and used again.
    digest.addData(salt.toUtf8());
    const QString suffix = QFileInfo(name).suffix();
    const QString path = QDir(_dir).filePath(QFileInfo(name).completeBaseName() + QLatin1Char('-') +
                                             QString::fromLatin1(digest.result().toHex().left(10)) + QLatin1Char('.') +
                                             suffix);
    // Existence is the whole check. That is enough because a file gets this name only by the
    // rename below, after its last step and edit are done.
    if (QFileInfo::exists(path)) return path;
    // The process id keeps two programs making the same file apart. The name stays in the cache
    // folder, so the rename does not cross file systems, and it ends in the real suffix because
    // ffmpeg picks the container from it.
    const QString tmp = QStringLiteral("%1.tmp-%2.%3").arg(path).arg(QCoreApplication::applicationPid()).arg(suffix);
    QString previous;
    for (int i = 0; i < steps.size(); ++i) {
      // Only the last step writes `tmp`. With three steps the outputs are tmp.step0, tmp.step1 and
      // tmp, the first two followed by the suffix.
      const QString out = i + 1 == steps.size() ? tmp : tmp + QStringLiteral(".step%1.").arg(i) + suffix;
      QStringList args = steps[i];
      // Only an argument that is exactly the placeholder is replaced; "OUT" inside a longer filter
      // text stays as it is.
      for (QString& arg : args) {
        if (arg == QLatin1String("OUT")) arg = out;
        if (arg == QLatin1String("PREV")) arg = previous;
      }
      runFfmpeg(args);
      // The step that read this file has finished, so it can go. "PREV" therefore reaches back one
      // step and no further.
      if (!previous.isEmpty()) QFile::remove(previous);
      previous = out;
    }
    // The edit runs before the rename, so no other program can pick up an unedited file. If it
    // throws, `path` still does not exist and the next call makes the file again.
    if (finish) finish(tmp);
    // std::rename replaces an existing target, where QFile::rename would refuse. When two programs
    // made the same file, the later one simply puts its equal copy in place.
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0) {
      throw std::runtime_error("cannot store generated media");
    }
    return path;
  }

 private:
  std::unique_ptr<QTemporaryDir> _temporary;
  QString _dir;
};

}  // namespace

// Needs a QCoreApplication, since the cache folder is found from the program's path. The cache is
// static as well, because destroying it would delete the fallback folder under the paths handed
// out.
const MediaFixtures& mediaFixtures() {
  static std::unique_ptr<MediaCache> cache;
  static MediaFixtures fixtures;
  if (cache) return fixtures;
  cache = std::make_unique<MediaCache>();
  fixtures.dir = cache->dir();

  // N is the frame number, counted from 0. One second at 10 fps gives levels 20 to 200, all within
  // 8 bits; 0.3 s gives 20, 40 and 60.
  const QString steps = QStringLiteral("color=c=black:s=160x120:r=10:d=%1,format=gray,geq=lum='20+N*20'");
  // A key frame interval of 50 is longer than the ten frames, so no regular key frame follows the
  // first and reaching a later frame takes real decoding. B-frames let decoding order differ from
  // display order, and the low crf keeps the greys close to their levels.
  const QStringList x264 = {"-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "50", "-bf", "2", "-crf", "4"};
  fixtures.steps = cache->make("steps.mp4",
                               {QStringList{"-f", "lavfi", "-i", steps.arg(1)} + x264 + QStringList{"OUT"}});
  fixtures.shortSteps = cache->make("short.mp4",
                                    {QStringList{"-f", "lavfi", "-i", steps.arg(0.3)} + x264 + QStringList{"OUT"}});

  const QStringList landscape = {
      "-f", "lavfi", "-i", "testsrc=s=1280x720:r=30:d=1", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "30", "OUT"};
  fixtures.landscape = cache->make("landscape.mp4", {landscape});
  // The steps are the same as for landscape, so the pictures are stored unturned; only the header
  // edit makes this one portrait.
  fixtures.portrait = cache->make("portrait.mp4", {landscape}, &rotateFirstTrackClockwise, QStringLiteral("turned"));
  fixtures.portraitOtherWay = cache->make(
      "portrait270.mp4", {landscape}, [](const QString& path) { rotateFirstTrack(path, 270); }, QStringLiteral("270"));
  fixtures.upsideDown = cache->make(
      "upside_down.mp4", {landscape}, [](const QString& path) { rotateFirstTrack(path, 180); }, QStringLiteral("180"));

  // The same tone on both channels (a plain upmix would lower each channel by 3 dB).
  fixtures.stereo48 = cache->make(
      "stereo48.mkv", {{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2,pan=stereo|c0=c0|c1=c0",
                        "-c:a", "pcm_s16le", "OUT"}});
  fixtures.mono441 = cache->make(
      "mono441.mkv", {{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "1", "-c:a",
                       "pcm_s16le", "OUT"}});
  // No two channels have the same gain, so each can be told from the others by its loudness.
  fixtures.surround = cache->make(
      "surround.mkv",
      {{"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=48000:duration=2", "-af",
        "pan=5.1|FL=c0|FR=0.5*c0|FC=0.8*c0|LFE=0.1*c0|BL=0.3*c0|BR=0.2*c0", "-c:a", "pcm_s16le", "OUT"}});
  // setsar only marks the pixels as wide; the stored picture stays 720 × 576, so a reader that
  // ignores the mark gets the wrong shape.
  fixtures.widePixels = cache->make(
      "wide_pixels.mp4", {{"-f", "lavfi", "-i", "testsrc=s=720x576:r=25:d=1", "-vf", "setsar=16/15", "-pix_fmt",
                           "yuv420p", "-c:v", "libx264", "OUT"}});
  fixtures.videoWithAac = cache->make(
      "video_aac.mp4", {{"-f",        "lavfi",
                         "-i",        "testsrc=s=320x240:r=25:d=3",
                         "-f",        "lavfi",
                         "-i",        "sine=frequency=330:sample_rate=48000:duration=3,aformat=channel_layouts=stereo",
                         "-pix_fmt",  "yuv420p",
                         "-c:v",      "libx264",
                         "-g",        "25",
                         "-c:a",      "aac",
                         "-b:a",      "128k",
                         "-shortest", "OUT"}});
  // 0.03 s at 44100 Hz is 1323 samples. Without "-shortest" the video keeps its full second after
  // the sound ends.
  fixtures.thirtyMsSound = cache->make(
      "thirty_ms.mkv", {{"-f", "lavfi", "-i", "testsrc=s=160x120:r=10:d=1", "-f", "lavfi", "-i",
                         "sine=frequency=440:sample_rate=44100:duration=0.03", "-pix_fmt", "yuv420p", "-c:v", "libx264",
                         "-c:a", "pcm_s16le", "OUT"}});
  fixtures.longTone = cache->make(
      "long_tone.mkv",
      {{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=10", "-c:a", "pcm_s16le", "OUT"}});
  fixtures.stillPicture = cache->make("still.png",
                                      {{"-f", "lavfi", "-i", "testsrc=s=160x120:r=10:d=1", "-frames:v", "1", "OUT"}});
  // Written directly under a fixed name, without a digest, so changed words do not replace a file
  // already in the cache folder.
  fixtures.notAVideo = QDir(fixtures.dir).filePath(QStringLiteral("notes.mp4"));
  if (!QFileInfo::exists(fixtures.notAVideo)) {
    QFile text(fixtures.notAVideo);
    if (text.open(QIODevice::WriteOnly)) text.write("just some words, not a movie\n");
  }
  return fixtures;
}

// gtest reads this table while registering tests, before any runs. The makers are only stored
// here, so nothing is generated until a test calls one. The names become parts of test names and
// must stay unique, with letters, digits and underscores only.
const std::vector<NotAVideoCase>& notAVideoCases() {
  static const std::vector<NotAVideoCase> cases{
      {"text", false,
       [](const QString& dir) {
         return writeFile(QDir(dir).filePath(QStringLiteral("notes.mp4")), "just some words, not a movie\n");
       }},
      {"empty", false,
       [](const QString& dir) { return writeFile(QDir(dir).filePath(QStringLiteral("empty.mp4")), {}); }},
      {"truncated", false,
       [](const QString& dir) {
         // The landscape recipe does not ask for the index at the front, so ffmpeg writes it last
         // and the first half has picture data but no index.
         const QByteArray whole = readFile(mediaFixtures().landscape);
         return writeFile(QDir(dir).filePath(QStringLiteral("half.mp4")), whole.left(whole.size() / 2));
       }},
      {"link_to_passwd", false,
       [](const QString& dir) {
         const QString link = QDir(dir).filePath(QStringLiteral("passwd.mp4"));
         QFile::link(QStringLiteral("/etc/passwd"), link);
         return link;
       }},
      {"dev_zero", false, [](const QString&) { return QStringLiteral("/dev/zero"); }},
      {"link_to_dev_zero", false,
       [](const QString& dir) {
         // The device never reports an end, so a reader that goes on to the end of the file would
         // not return.
         const QString link = QDir(dir).filePath(QStringLiteral("zero.mp4"));
         QFile::link(QStringLiteral("/dev/zero"), link);
         return link;
       }},
      {"fifo", false,
       [](const QString& dir) {
         const QString fifo = QDir(dir).filePath(QStringLiteral("pipe.mp4"));
         // Nobody writes to this pipe, so a plain blocking open for reading would wait forever.
         if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0) throw std::runtime_error("mkfifo failed");
         return fifo;
       }},
      {"sparse_4gib", false,
       [](const QString& dir) {
         QFile file(QDir(dir).filePath(QStringLiteral("zeros.mp4")));
         // The length is set without writing data. The shift is done in 64 bits because 4 << 30 is
         // 4294967296, one more than 32 bits can hold.
         if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(4) << 30))
           throw std::runtime_error("no sparse file");
         return file.fileName();
       }},
      {"folder", false,
       [](const QString& dir) {
         const QString folder = QDir(dir).filePath(QStringLiteral("folder.mp4"));
         QDir().mkpath(folder);
         return folder;
       }},
      {"still_picture", false, [](const QString&) { return mediaFixtures().stillPicture; }},
      {"dangling_link", true,
       [](const QString& dir) {
         const QString link = QDir(dir).filePath(QStringLiteral("gone.mp4"));
         QFile::link(QDir(dir).filePath(QStringLiteral("nothing_here.mp4")), link);
         return link;
       }},
      {"missing", true, [](const QString& dir) { return QDir(dir).filePath(QStringLiteral("none.mp4")); }},
  };
  return cases;
}

// Walks the chunks from byte 12, after "RIFF", a size that is not used, and "WAVE". An empty data
// chunk is accepted and gives no samples.
WavData parseWav(const QByteArray& bytes) {
  if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
    throw std::runtime_error("not a WAV");
  WavData out;
  qsizetype at = 12;
  bool haveData = false;
  while (at + 8 <= bytes.size()) {
    const QByteArray id = bytes.mid(at, 4);
    const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
    const qsizetype body = at + 8;
    // The size comes from the file, so it is compared with the real length before anything in the
    // body is read.
    if (body + qsizetype(size) > bytes.size()) throw std::runtime_error("chunk past the end");
    if (id == "fmt ") {
      out.channels = qFromLittleEndian<quint16>(bytes.constData() + body + 2);
      out.sampleRate = static_cast<int>(qFromLittleEndian<quint32>(bytes.constData() + body + 4));
      out.bitsPerSample = qFromLittleEndian<quint16>(bytes.constData() + body + 14);
    } else if (id == "data") {
      // Each sample is read as 16 bits, with channels left interleaved; bitsPerSample is reported
      // and plays no part in the reading.
      out.samples.resize(size / 2);
      for (quint32 i = 0; i < size / 2; ++i)
        out.samples[i] = qFromLittleEndian<qint16>(bytes.constData() + body + 2 * i);
      haveData = true;
    }
    // Chunks start at even offsets: a body at 20 with size 5 ends at 25, a pad byte follows, and
    // the next chunk is at 26.
    at = body + size + (size & 1);
  }
  if (!haveData) throw std::runtime_error("no data chunk");
  return out;
}

WavData referenceWav(const QString& video, double maxSec) {
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("reference.wav"));
  // "-t" before "-i" limits how much input is read, not the length of the output. Ten significant
  // digits keep fractions that the default six would round.
  runFfmpeg({"-t", QString::number(maxSec, 'g', 10), "-i", video, "-ac", "1", "-ar", "22050", "-f", "wav", out});
  QFile file(out);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no reference wav");
  return parseWav(file.readAll());
}

QImage referenceFrame(const QString& video, double seconds, int width, int height) {
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("reference.png"));
  // "-ss" before "-i" seeks to an earlier key frame and decodes up to the time. ffmpeg applies the
  // display matrix before the scale filter, so width and height are those of the upright picture.
  runFfmpeg({"-ss", QString::number(seconds, 'g', 10), "-i", video, "-frames:v", "1", "-vf",
             QStringLiteral("scale=%1:%2:flags=bicubic").arg(width).arg(height), out});
  QImage image(out);
  if (image.isNull()) throw std::runtime_error("no reference frame");
  return image.convertToFormat(QImage::Format_RGB888);
}

// The result runs from 0 for equal images to 255. 512 × 288 is compared as 64 × 36, and a side too
// small to divide is kept at one pixel.
double meanDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) throw std::runtime_error("sizes differ");
  // Compared at an eighth of the size: two scalers differ at sharp edges, not in the picture.
  const QSize small = (a.size() / 8).expandedTo(QSize(1, 1));
  const QImage x =
      a.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
  const QImage y =
      b.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row) {
    // Rows of a QImage are padded to four bytes, so each is fetched by itself and only width × 3
    // bytes are read.
    const uchar* p = x.constScanLine(row);
    const uchar* q = y.constScanLine(row);
    for (int i = 0; i < x.width() * 3; ++i) sum += std::abs(int(p[i]) - int(q[i]));
  }
  return sum / (double(x.width()) * x.height() * 3);
}

double meanLuma(const QImage& image) {
  const QImage x = image.convertToFormat(QImage::Format_RGB888);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row) {
    const uchar* p = x.constScanLine(row);
    // The weights add up to 1, so a flat grey of 120 gives 120 and can be compared directly with a
    // frame's level.
    for (int i = 0; i < x.width(); ++i) sum += 0.299 * p[3 * i] + 0.587 * p[3 * i + 1] + 0.114 * p[3 * i + 2];
  }
  return sum / (double(x.width()) * x.height());
}

}  // namespace vantelo::test
