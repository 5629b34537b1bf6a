#include "features/library_backup/archive_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

#include "core/errors.h"
#include "core/fs/file_lock.h"
#include "features/library_backup/backup_failure.h"
#include "features/library_backup/backup_manifest.h"
#include "features/library_backup/logical_path.h"

namespace vantelo::backup {

ArchiveWriter::ArchiveWriter(QString path) : _path(std::move(path)) {
  // Locked while it is written, so that a clean-up in another process leaves it alone.
  _file = fs::openLockedForWriting(_path, O_EXCL);
  _fd = _file.fd();
}

ArchiveWriter::~ArchiveWriter() = default;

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
    if (errno == ENOENT || errno == ELOOP) fail("library_changed", QStringLiteral("素材在备份期间发生变化，请停止录制后重试"));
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
    fail("library_changed", QStringLiteral("素材在备份期间发生变化，请停止录制后重试"));
  }
}

void ArchiveWriter::finish() {
  if (::fsync(_fd) != 0) throwErrno(QStringLiteral("Cannot flush file"), _path);
}

}  // namespace vantelo::backup
