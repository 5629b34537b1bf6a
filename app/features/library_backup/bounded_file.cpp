/*
 * Loads a metadata file into memory with a hard bound, and parses it on request. The size from
 * fstat only rejects early and sizes the buffer; the count of bytes really read decides, since the
 * file may grow in between.
 */
#include "features/library_backup/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "core/errors.h"
#include "features/library_backup/backup_constants.h"
#include "features/library_backup/backup_failure.h"

namespace vantelo::backup {

QByteArray readBoundedBytes(const QString& path, const char* tooLargeCode, const QString& tooLargeMessage) {
  // O_NOFOLLOW makes the open fail when the last path element is a link; links in parent folders
  // are still followed.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throwErrno(QStringLiteral("Cannot open file"), path);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throwErrno(QStringLiteral("Cannot read file status"), path);
  if (st.st_size > kMaxMetadataBytes) fail(tooLargeCode, tooLargeMessage);
  // Read at most one byte past the limit, so that a file growing meanwhile is still caught.
  QByteArray data;
  // For 100 bytes the buffer is 101: once 100 are read, one byte of room remains for the read that
  // returns 0 and ends the loop.
  data.resize(static_cast<qsizetype>(st.st_size) + 1);
  qint64 filled = 0;
  for (;;) {
    if (filled == data.size()) {
      if (data.size() > kMaxMetadataBytes) fail(tooLargeCode, tooLargeMessage);
      // Doubling stops at one byte past the limit, so a full buffer of that size proves the file
      // too long.
      data.resize(std::min<qint64>(data.size() * 2, kMaxMetadataBytes + 1));
    }
    const ssize_t n = ::read(fd, data.data() + filled, static_cast<size_t>(data.size() - filled));
    if (n < 0) {
      if (errno == EINTR) continue;
      throwErrno(QStringLiteral("Cannot read file"), path);
    }
    if (n == 0) break;
    filled += n;
  }
  if (filled > kMaxMetadataBytes) fail(tooLargeCode, tooLargeMessage);
  data.resize(static_cast<qsizetype>(filled));
  return data;
}

Json readBoundedJson(const QString& path) {
  const QByteArray bytes = readBoundedBytes(path, "metadata_too_large", QStringLiteral("索引超过16MiB限制"));
  try {
    return Json::parse(bytes.constBegin(), bytes.constEnd());
  } catch (const nlohmann::json::exception&) {
    failInvalidBackup(QStringLiteral("索引JSON损坏，原文件保持不变"));
  }
}

}  // namespace vantelo::backup
