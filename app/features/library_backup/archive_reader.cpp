/*
 * Turns a backup file back into checked data in two passes. readArchive reads the fixed header,
 * hands the manifest bytes to parseManifest and compares the length the manifest implies with the
 * real file size. readPayload then opens the file again, starts at the payloadOffset found in the
 * first pass, and hashes the entries one after another, writing them to a stage folder if one is
 * given. The payload is located only by the order and sizes in archive.files, so that list must
 * reach readPayload unchanged.
 */
#include "features/library_backup/archive_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <limits>

#include "core/errors.h"
#include "core/fs/durable_file.h"
#include "core/fs/library_bounds.h"
#include "features/library_backup/backup_constants.h"
#include "features/library_backup/backup_failure.h"
#include "features/library_backup/backup_messages.h"
#include "features/library_backup/digest_pump.h"
#include "features/library_backup/logical_path.h"
#include "features/library_backup/row_kind.h"
#include "features/library_backup/row_mapping.h"

namespace vantelo::backup {

namespace {

// Deeper nesting than any record has; refusing it keeps recursive JSON code (encoding, record
// decoders) from exhausting the stack on a crafted manifest.
constexpr int kMaxJsonDepth = 256;

// Owns one open descriptor, and copying is disabled because two owners would close it twice. Reads
// made through read() or directly on fd() move the same file position.
class InputFile {
 public:
  explicit InputFile(const QString& path) : _path(path) {
    _fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (_fd < 0) throwErrno(QStringLiteral("Cannot open file"), path);
  }
  ~InputFile() { ::close(_fd); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  int fd() const { return _fd; }

  // Reads up to `size` bytes; fewer only at the end of the file.
  qint64 read(char* out, qint64 size) { return fs::readUpTo(_fd, out, size, size, _path); }
  // Asks the open descriptor rather than the path, so the answer belongs to the file being read
  // even if the path has since been replaced.
  qint64 size() const {
    struct stat st {};
    if (::fstat(_fd, &st) != 0) throwErrno(QStringLiteral("Cannot read file status"), _path);
    return st.st_size;
  }
  void seek(qint64 offset) {
    if (::lseek(_fd, offset, SEEK_SET) < 0) throwErrno(QStringLiteral("Cannot read file"), _path);
  }

 private:
  QString _path;
  int _fd;
};

// Scans the raw bytes in a loop, before any Json value is built. Brackets inside strings do not
// count, and a backslash shields the byte after it, so an escaped quote does not end a string:
// [{"a":"[["}] reaches depth 2. Depth 256 passes and 257 is refused. Pairing of brackets is left
// to the parser.
bool nestedTooDeep(const QByteArray& text) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

// Uppercase digits are refused because readPayload compares digests as text, where A and a differ.
bool isLowerHexDigest(const std::string& s) {
  if (s.size() != 64) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Checks one direction only: a path in a row must be in the file list, while a listed file that no
// row mentions passes. The match is exact, including case.
void checkRowPaths(const Json& rows, RowKind kind, const QSet<QString>& files) {
  for (const Json& row : rows) {
    forEachMediaPath(row, kind, [&](const Json& value) {
      const QString p = qstr(value.get_ref<const std::string&>());
      if (!isLogicalPath(p)) failInvalidBackup(kBackupPathInvalid);
      if (!files.contains(p)) failInvalidBackup(QStringLiteral("索引引用未包含在备份中的素材"));
    });
  }
}

}  // namespace

BackupArchive parseManifest(const QByteArray& bytes) {
  Json manifest;
  if (nestedTooDeep(bytes)) failInvalidBackup(kBackupIndexCorrupt);
  try {
    manifest = Json::parse(bytes.constBegin(), bytes.constEnd());
  } catch (const nlohmann::json::exception&) {
    failInvalidBackup(kBackupIndexCorrupt);
  }
  const auto version = manifest.is_object() ? manifest.find("schemaVersion") : manifest.end();
  // The order of the tests matters: version is dereferenced only once it is known to exist, and
  // contains() comes before each operator[], which would otherwise insert a null member.
  const bool supported = manifest.is_object() && version != manifest.end() && version->is_number() &&
                         *version == kSchemaVersion && manifest.contains("files") && manifest["files"].is_array() &&
                         manifest.contains("packs") && manifest["packs"].is_array() && manifest.contains("takes") &&
                         manifest["takes"].is_array();
  if (!supported) failInvalidBackup(QStringLiteral("不支持的备份格式或版本"));

  BackupArchive archive;
  archive.payloadOffset = kHeaderSize + bytes.size();
  QSet<QString> seen;
  QSet<QString> seenLower;
  qint64 total = 0;
  for (const Json& entry : manifest["files"]) {
    const bool wellFormed = entry.is_object() && entry.contains("path") && entry["path"].is_string() &&
                            entry.contains("bytes") && entry["bytes"].is_number_integer() && entry.contains("sha256") &&
                            entry["sha256"].is_string();
    if (!wellFormed) failInvalidBackup(QStringLiteral("备份文件清单损坏"));
    const QString p = qstr(entry["path"].get_ref<const std::string&>());
    if (!isLogicalPath(p)) failInvalidBackup(kBackupPathInvalid);
    const QString lower = caseKey(p);
    // The second set catches paths that differ as text but share a caseKey, which could land on
    // one file where the file system ignores case.
    if (seen.contains(p) || seenLower.contains(lower)) failInvalidBackup(QStringLiteral("备份中存在重复路径"));
    seen.insert(p);
    seenLower.insert(lower);
    const Json& size = entry["bytes"];
    // The parser stores non-negative integers as unsigned, so 9223372036854775808 arrives intact
    // and must be refused before conversion to qint64 could turn it negative. A value such as -1
    // takes the signed branch and fails there.
    const bool sizeOk = size.is_number_unsigned() ? size.get<std::uint64_t>() <=
                                                        static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())
                                                  : size.get<qint64>() >= 0;
    const qint64 n = sizeOk ? size.get<qint64>() : 0;
    // Written as a subtraction because total + n could overflow; total never exceeds the maximum,
    // so the right side stays non-negative.
    if (!sizeOk || n > std::numeric_limits<qint64>::max() - total ||
        !isLowerHexDigest(entry["sha256"].get_ref<const std::string&>())) {
      failInvalidBackup(QStringLiteral("备份文件长度或校验值无效"));
    }
    total += n;
    archive.files.push_back(InventoryEntry{p, n, qstr(entry["sha256"].get_ref<const std::string&>())});
  }

  for (const char* key : {"packs", "takes"}) {
    for (const Json& row : manifest[key]) {
      if (!row.is_object()) failInvalidBackup(kIndexNotRowArray);
    }
  }
  archive.packs = std::move(manifest["packs"]);
  archive.takes = std::move(manifest["takes"]);
  validateRows(archive.packs, RowKind::Pack);
  validateRows(archive.takes, RowKind::Take);
  const QSet<QString> files = archive.filePaths();
  checkRowPaths(archive.packs, RowKind::Pack, files);
  checkRowPaths(archive.takes, RowKind::Take, files);
  return archive;
}

BackupArchive readArchive(const QString& file) {
  InputFile in(file);
  char magic[kMagicSize];
  if (in.read(magic, kMagicSize) != kMagicSize || std::memcmp(magic, kMagic, kMagicSize) != 0) {
    failInvalidBackup(QStringLiteral("不是Vantelo备份文件"));
  }
  unsigned char length[4];
  if (in.read(reinterpret_cast<char*>(length), 4) != 4) failInvalidBackup(QStringLiteral("备份头部不完整"));
  // Big-endian: bytes 0, 1, 2, 3 give 65536 + 512 + 3 = 66051. Widening before the shift keeps a
  // first byte of 128 or more from reaching the sign bit of an int.
  const qint64 n = (qint64(length[0]) << 24) | (qint64(length[1]) << 16) | (qint64(length[2]) << 8) | qint64(length[3]);
  // Must come before the allocation below, which takes its size from the file.
  if (n == 0 || n > kMaxMetadataBytes) fail("metadata_too_large", QStringLiteral("备份索引超过16MiB限制或为空"));
  QByteArray manifest(static_cast<qsizetype>(n), Qt::Uninitialized);
  if (in.read(manifest.data(), n) != n) failInvalidBackup(QStringLiteral("备份索引被截断"));

  BackupArchive archive = parseManifest(manifest);
  qint64 expected = archive.payloadOffset;
  for (const InventoryEntry& f : archive.files) {
    // A 100-byte manifest with files of 10 and 20 bytes gives 116 + 30 = 146. The sizes alone fit
    // in qint64, but adding the payload offset may not; -1 then matches no real size.
    if (__builtin_add_overflow(expected, f.size, &expected)) {
      expected = -1;
      break;
    }
  }
  if (in.size() != expected) failInvalidBackup(QStringLiteral("备份长度不符：文件被截断或有多余数据"));
  return archive;
}

namespace {

// Creates stage/segments… folder by folder, refusing anything in the way that is not a folder.
void createStagedFolders(const QString& stage, const QString& logicalPath) {
  QString dir = stage;
  const QStringList segments = logicalPath.split(u'/');
  // Stops before the last segment, the file name: a/b/c.mp4 creates a and a/b.
  for (int i = 0; i + 1 < segments.size(); ++i) {
    dir += u'/' + segments[i];
    struct stat st {};
    // lstat does not follow links, so a symbolic link standing in for a folder is refused too.
    if (::lstat(QFile::encodeName(dir).constData(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) fail("conflict", kTargetConflict);
      continue;
    }
    if (::mkdir(QFile::encodeName(dir).constData(), 0755) != 0) throwErrno(QStringLiteral("Creation failed"), dir);
  }
}

}  // namespace

void readPayload(const QString& file, const BackupArchive& archive, const std::optional<QString>& stage,
                 const QSet<QString>& reusable, const std::function<void(qint64 bytes)>& advanced) {
  InputFile in(file);
  in.seek(archive.payloadOffset);
  ::posix_fadvise(in.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
  DigestPump pump;
  if (advanced) pump.onRead(advanced);
  for (const InventoryEntry& entry : archive.files) {
    int out = -1;
    QString staged;
    // A reusable entry still goes through the pump with out at -1, because its bytes must be
    // consumed and verified before the next entry can begin.
    if (stage && !reusable.contains(entry.path)) {
      staged = joinLogical(*stage, entry.path);
      requireInsideRoot(*stage, staged);
      createStagedFolders(*stage, entry.path);
      out = ::open(QFile::encodeName(staged).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (out < 0) {
        if (errno == EEXIST) fail("conflict", kTargetConflict);
        throwErrno(QStringLiteral("Cannot create file"), staged);
      }
    }
    // Closes the staged file when a check below throws.
    struct Closer {
      int fd;
      ~Closer() {
        if (fd >= 0) ::close(fd);
      }
    } closer{out};
    const PumpResult read = pump.pump(in.fd(), entry.size, out, file, staged, kPayloadChunk);
    if (read.bytes != entry.size) failInvalidBackup(QStringLiteral("备份内容被截断"));
    if (read.sha256 != entry.sha256) failInvalidBackup(QStringLiteral("备份素材校验失败：") + entry.path);
    if (out >= 0) {
      // The restore flushes the whole staging folder to disk once, before its commit.
      closer.fd = -1;
      // The guard is disarmed first, so a failed close that throws does not close the same
      // descriptor again.
      if (::close(out) != 0) throwErrno(QStringLiteral("Cannot close file"), staged);
    }
  }
  char extra;
  // Expects end of file here. The file was reopened, so the size check in readArchive does not
  // cover bytes added since.
  if (in.read(&extra, 1) != 0) failInvalidBackup(QStringLiteral("备份尾部存在多余数据"));
}

}  // namespace vantelo::backup
