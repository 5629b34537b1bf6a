/*
 * Builds the libraries and archives the backup tests work on, and captures a folder's state for
 * comparison. The row and manifest builders return plain JSON that a test can edit before it is
 * written or packed by archiveBytes. SetUp lays out a temporary home and out folder,
 * buildSampleLibrary fills the library on request, and treeState taken before and after an
 * operation shows whether anything changed.
 */
#include "backup_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "features/library_backup/backup_step_hook.h"
#include "features/library_backup/sha256_digest.h"

namespace vantelo::backup::test {

// A xorshift generator, so the same size and seed give the same bytes in every run. The multiplier
// is odd, so different seeds start from different states. A state of 0 would stay 0 and yield only
// zero bytes; the small seeds used here do not lead to it.
QByteArray contentBytes(qint64 size, quint32 seed) {
  QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
  quint32 x = seed * 2654435761u + 1;
  for (qsizetype i = 0; i < out.size(); ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<char>(x & 0xFF);
  }
  return out;
}

// Creates missing parent folders and replaces an existing file. The file is closed on return, so
// the caller can read it back at once. A failed open is recorded as a test failure, but the path
// is still returned.
QString writeBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) ADD_FAILURE() << "cannot write " << path.toStdString();
  f.write(bytes);
  return path;
}

void writeJsonFile(const QString& path, const Json& value) {
  writeBytes(path, QByteArray::fromStdString(dumpJson(value)));
}

// A file that cannot be opened gives a null value instead of a test failure, so the caller has to
// tell the two apart.
Json readJsonFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return Json();
  const QByteArray data = f.readAll();
  return Json::parse(data.constBegin(), data.constEnd());
}

Json alignmentJson(qint64 capture, qint64 sample, qint64 display) {
  Json a = Json::object();
  a["version"] = 1;
  a["method"] = "avcapture-host-to-avplayer-timebase";
  a["captureHostUs"] = capture;
  a["fileFirstFrameUs"] = 0;
  a["referenceAtCaptureUs"] = 2000000;
  a["referenceSpeed"] = 1.0;
  a["sampleHostUs"] = sample;
  // At speed 1.0 the reference advances as fast as the host clock: capture 5000000 and sample
  // 5000010 give 2000010.
  a["sampleReferenceUs"] = 2000000 + (sample - capture);
  a["displayPositionUs"] = 1500000;
  a["displayHostUs"] = display;
  return a;
}

Json packRow(const QString& id, const QString& videoPath) {
  Json p = Json::object();
  p["id"] = id.toStdString();
  p["title"] = "舞段 " + id.toStdString();
  p["videoPath"] = videoPath.toStdString();
  p["createdAt"] = "2026-01-02T03:04:05.000";
  p["lastSpeed"] = 0.75;
  p["tags"] = Json::array({"本地"});
  return p;
}

// The start of 2000 ms is the same moment as alignmentJson's 2000000 µs, so the two fit together.
// The alignment itself is left for the caller to add.
Json takeRow(const QString& id, const QString& packId, const QString& videoPath, const QString& referencePath) {
  Json t = Json::object();
  t["id"] = id.toStdString();
  t["packId"] = packId.toStdString();
  t["videoPath"] = videoPath.toStdString();
  t["referencePath"] = referencePath.toStdString();
  t["createdAt"] = "2026-01-03T04:05:06.000";
  t["referenceStartMs"] = 2000;
  t["referenceEndMs"] = 9000;
  t["referenceSpeed"] = 1.0;
  return t;
}

// Maps each relative path to its kind and, for files, a digest, so two states compare with ==.
// Times and permissions are not part of it. A missing folder gives the same empty map as an empty
// one.
std::map<QString, QString> treeState(const QString& dir) {
  std::map<QString, QString> out;
  if (!QFileInfo(dir).isDir()) return out;
  QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info = it.fileInfo();
    const QString rel = QDir(dir).relativeFilePath(path);
    // The library lock file beside a library (empty, never removed) is the processes' meeting
    // point, not the library's content.
    if (!rel.contains(u'/') && rel.startsWith(u'.') && rel.endsWith(QStringLiteral(".lock")) && info.isFile() &&
        info.size() == 0) {
      // A lock file with content, or one deeper in the tree, does not get here and counts as a
      // change.
      continue;
    }
    // Links must be tested first, because isDir and the digest would follow them to their target.
    if (info.isSymLink()) {
      out[rel] = QStringLiteral("link:") + info.symLinkTarget();
    } else if (info.isDir()) {
      out[rel] = QStringLiteral("dir");
    } else {
      out[rel] = QStringLiteral("file:") + sha256OfFile(path);
    }
  }
  return out;
}

// Joins magic, big-endian index length, index and contents without separators or checks, so tests
// can also make invalid archives. An index of 300 bytes (0x12C) gets the length bytes 00 00 01 2C.
QByteArray archiveBytes(const QByteArray& manifest, const std::vector<QByteArray>& contents) {
  QByteArray out("VANTELOBK01\n");
  const auto n = static_cast<quint32>(manifest.size());
  out.append(static_cast<char>(n >> 24));
  out.append(static_cast<char>((n >> 16) & 0xFF));
  out.append(static_cast<char>((n >> 8) & 0xFF));
  out.append(static_cast<char>(n & 0xFF));
  out.append(manifest);
  for (const QByteArray& c : contents) out.append(c);
  return out;
}

// Lengths and digests come from the contents given. The entries keep their order, which must be
// that of the contents passed to archiveBytes.
Json manifestFor(const std::vector<std::pair<QString, QByteArray>>& files, const Json& packs, const Json& takes) {
  Json m = Json::object();
  m["schemaVersion"] = 1;
  m["clockOrigin"] = "relative-capture";
  Json list = Json::array();
  for (const auto& [path, content] : files) {
    Json e = Json::object();
    e["path"] = path.toStdString();
    e["bytes"] = content.size();
    e["sha256"] = Sha256Digest::hexOf(content).toStdString();
    list.push_back(e);
  }
  m["files"] = list;
  m["packs"] = packs;
  m["takes"] = takes;
  return m;
}

// The library root is not created, so a test can start without a library; writeBytes makes it when
// the first file is written.
void BackupFixture::SetUp() {
  ASSERT_TRUE(_dir.isValid());
  _home = _dir.filePath(QStringLiteral("home"));
  _root = _home + QStringLiteral("/vantelo");
  QDir().mkpath(_home);
  QDir().mkpath(_dir.filePath(QStringLiteral("out")));
}

// The hook is set outside the fixture, so one left in place would reach the next test.
void BackupFixture::TearDown() { setBackupStepHook(nullptr); }

QString BackupFixture::out(const QString& name) const { return _dir.filePath(QStringLiteral("out/") + name); }

void BackupFixture::writePacks(const Json& rows) { writeJsonFile(_root + QStringLiteral("/packs_index.json"), rows); }
void BackupFixture::writeTakes(const Json& rows) { writeJsonFile(_root + QStringLiteral("/takes_index.json"), rows); }

// Every media file is named by a row except the zero-byte empty.mp4, which covers both an
// unreferenced and an empty file. pack_2.MOV adds an upper-case extension.
void BackupFixture::buildSampleLibrary() {
  writeBytes(media("pack_videos/pack_1.mp4"), contentBytes(300000, 1));
  writeBytes(media("pack_videos/pack_1_angle_2.mp4"), contentBytes(120000, 2));
  writeBytes(media("pack_videos/pack_1_compare_3.mov"), contentBytes(90000, 3));
  writeBytes(media("pack_videos/pack_2.MOV"), contentBytes(70001, 4));
  writeBytes(media("pack_covers/pack_1.jpg"), contentBytes(5000, 5));
  writeBytes(media("follow_recordings/take_1.mp4"), contentBytes(150000, 6));
  writeBytes(media("follow_recordings/empty.mp4"), QByteArray());

  Json pack1 = packRow(QStringLiteral("pack_1"), media("pack_videos/pack_1.mp4"));
  pack1["coverPath"] = media("pack_covers/pack_1.jpg").toStdString();
  pack1["compareVideoPath"] = media("pack_videos/pack_1_compare_3.mov").toStdString();
  pack1["lastFollowRecordingPath"] = media("follow_recordings/take_1.mp4").toStdString();
  Json angle = Json::object();
  angle["id"] = "angle_2";
  angle["label"] = "背面";
  angle["videoPath"] = media("pack_videos/pack_1_angle_2.mp4").toStdString();
  pack1["angles"] = Json::array({angle});
  Json pack2 = packRow(QStringLiteral("pack_2"), media("pack_videos/pack_2.MOV"));
  writePacks(Json::array({pack1, pack2}));

  Json take = takeRow(QStringLiteral("take_1"), QStringLiteral("pack_1"), media("follow_recordings/take_1.mp4"),
                      media("pack_videos/pack_1.mp4"));
  take["alignment"] = alignmentJson(5000000, 5000010, 4000000);
  writeTakes(Json::array({take}));
}

}  // namespace vantelo::backup::test
