#include "features/library_backup/archive_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

#include "core/errors.h"
#include "features/library_backup/backup_failure.h"
#include "features/library_backup/backup_manifest.h"
#include "features/library_backup/backup_messages.h"
#include "features/library_backup/logical_path.h"

namespace vantelo::backup {

ArchiveWriter::ArchiveWriter(QString path) : _path(std::move(path)) {
  _fd = ::open(QFile::encodeName(_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (_fd < 0) throwErrno(QStringLiteral("Cannot create file"), _path);
}

ArchiveWriter::~ArchiveWriter() {
  if (_fd >= 0) ::close(_fd);
}

void ArchiveWriter::writeHeader(const QByteArray& manifest) {
  const QByteArray header = archiveHeader(manifest.size());
  writeAll(_fd, header.constData(), header.size(), _path);
  writeAll(_fd, manifest.constData(), manifest.size(), _path);
}

void ArchiveWriter::appendFile(const QString& root, const InventoryEntry& entry) {
  const QString source = joinLogical(root, entry.path);
  const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) {
    // Gone or replaced by a link since the inventory: the library changed.
    if (errno == ENOENT || errno == ELOOP) fail("library_changed", kLibraryChangedDuringBackup);
    throwErrno(QStringLiteral("Cannot open file"), source);
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{in};
  ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
  // One byte past the expected size is enough to tell that the file grew.
  const PumpResult copied = _pump.pump(in, entry.size + 1, _fd, source, _path);
  if (copied.bytes != entry.size || copied.sha256 != entry.sha256) {
    fail("library_changed", kLibraryChangedDuringBackup);
  }
}

void ArchiveWriter::finish() {
  if (::fsync(_fd) != 0) throwErrno(QStringLiteral("Cannot flush file"), _path);
  const int fd = _fd;
  _fd = -1;
  if (::close(fd) != 0) throwErrno(QStringLiteral("Cannot close file"), _path);
}

}  // namespace vantelo::backup
