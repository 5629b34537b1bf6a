#include "features/library_backup/archive_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "core/errors.h"
#include "core/fs/durable_file.h"
#include "features/library_backup/backup_constants.h"
#include "core/fs/file_lock.h"
#include "features/library_backup/backup_failure.h"
#include "features/library_backup/backup_manifest.h"
#include "features/library_backup/backup_messages.h"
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
  fs::writeAll(_fd, header.constData(), header.size(), _path);
  fs::writeAll(_fd, manifest.constData(), manifest.size(), _path);
  _manifestSize = manifest.size();
}

void ArchiveWriter::rewriteManifest(const QByteArray& manifest) {
  if (manifest.size() != _manifestSize) {
    throw StateError(
        QStringLiteral("Archive manifest changed length: %1 → %2").arg(_manifestSize).arg(manifest.size()));
  }
  qint64 done = 0;
  while (done < manifest.size()) {
    const ssize_t n = ::pwrite(_fd, manifest.constData() + done, static_cast<size_t>(manifest.size() - done),
                               static_cast<off_t>(kHeaderSize + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throwErrno(QStringLiteral("Cannot write file"), _path);
    }
    done += n;
  }
}

namespace {

FileIdentity identityOf(int fd, const QString& path, qint64* size) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throwErrno(QStringLiteral("Cannot read file status"), path);
  *size = st.st_size;
  return fileIdentity(st);
}

}  // namespace

QString ArchiveWriter::appendFile(const QString& root, const InventoryEntry& entry) {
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
  // The digest is of the bytes copied. A file written to since the inventory saw it, or while it
  // is copied, shows in its size or in its modification and change times.
  qint64 sizeBefore = 0;
  const FileIdentity before = identityOf(in, source, &sizeBefore);
  // One byte past the expected size is enough to tell that the file grew.
  const PumpResult copied = _pump.pump(in, entry.size + 1, _fd, source, _path);
  qint64 sizeAfter = 0;
  const FileIdentity after = identityOf(in, source, &sizeAfter);
  if (copied.bytes != entry.size || sizeBefore != entry.size || sizeAfter != entry.size || before != entry.seen ||
      after != entry.seen) {
    fail("library_changed", kLibraryChangedDuringBackup);
  }
  return copied.sha256;
}

void ArchiveWriter::finish() {
  if (::fsync(_fd) != 0) throwErrno(QStringLiteral("Cannot flush file"), _path);
}

}  // namespace vantelo::backup
