/*
 * Does blocking file work, mostly on raw descriptors, and reports failures as FileSystemError. A
 * replacement runs in a fixed order: fill the side file, fsync it, rename it, fsync the folders.
 * Flushing before the rename keeps the new name from reaching the disk ahead of its content;
 * flushing the folder afterwards makes the rename itself last.
 */
#include "core/fs/durable_file.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "core/errors.h"
#include "core/fs/file_lock.h"

namespace vantelo::fs {

void writeAll(int fd, const char* data, qint64 size, const QString& path) {
  while (size > 0) {
    // May take fewer bytes than asked: if 4 of 10 are written, the next round starts 4 bytes on
    // with 6 left.
    const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
    if (n < 0) {
      if (errno == EINTR) continue;
      throwErrno(QStringLiteral("Cannot write file"), path);
    }
    data += n;
    size -= n;
  }
}

qint64 readUpTo(int fd, char* buffer, qint64 want, qint64 maxRead, const QString& path) {
  qint64 got = 0;
  while (got < want) {
    // With want 10 and maxRead 4 the requests are for 4, 4 and 2 bytes when each is met in full.
    const ssize_t n = ::read(fd, buffer + got, static_cast<size_t>(std::min(want - got, maxRead)));
    if (n < 0) {
      if (errno == EINTR) continue;
      throwErrno(QStringLiteral("Cannot read file"), path);
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Owns one descriptor. The destructor covers the paths where an exception skips close(), and there
// a close error is dropped.
class Fd {
 public:
  explicit Fd(int fd) : _fd(fd) {}
  ~Fd() {
    if (_fd >= 0) ::close(_fd);
  }
  int get() const { return _fd; }
  // Closes explicitly so that a failing close (delayed write error) is reported.
  void close(const QString& path) {
    const int fd = _fd;
    // Cleared before closing, so the destructor cannot close the same number again after another
    // thread has been given it.
    _fd = -1;
    if (::close(fd) != 0) throwErrno(QStringLiteral("Cannot close file"), path);
  }

 private:
  int _fd;
};

void writeAllSynced(int fd, const QString& path, const QByteArray& data) {
  writeAll(fd, data.constData(), data.size(), path);
  if (::fsync(fd) != 0) throwErrno(QStringLiteral("Cannot flush file"), path);
}

}  // namespace

void writeFileSynced(const QString& path, const QByteArray& data) {
  Fd fd(::open(native(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) throwErrno(QStringLiteral("Cannot open file"), path);
  writeAllSynced(fd.get(), path, data);
  fd.close(path);
}

void syncFile(const QString& path) {
  Fd fd(::open(native(path).constData(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throwErrno(QStringLiteral("Cannot open file"), path);
  if (::fsync(fd.get()) != 0) throwErrno(QStringLiteral("Cannot flush file"), path);
}

void syncDirectory(const QString& dir) {
  Fd fd(::open(native(dir.isEmpty() ? QStringLiteral(".") : dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) throwErrno(QStringLiteral("Cannot open directory"), dir);
  // EINVAL is let through because some file systems cannot fsync a folder; other errors still
  // count.
  if (::fsync(fd.get()) != 0 && errno != EINVAL) throwErrno(QStringLiteral("Cannot flush directory"), dir);
}

void renameDurably(const QString& from, const QString& to) {
  if (::rename(native(from).constData(), native(to).constData()) != 0) {
    throwErrno(QStringLiteral("Cannot rename file"), from);
  }
  // Made absolute so that the comparison below works on like forms: "a" and "./b" have the same
  // folder, which is then flushed once.
  const QString toDir = QFileInfo(to).absolutePath();
  const QString fromDir = QFileInfo(from).absolutePath();
  syncDirectory(toDir);
  if (fromDir != toDir) syncDirectory(fromDir);
}

bool renameNoReplaceDurably(const QString& from, const QString& to) {
  const QByteArray a = native(from);
  const QByteArray b = native(to);
  if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) != 0) {
    // The name is taken, an expected outcome and not an error; `from` is untouched.
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) throwErrno(QStringLiteral("Cannot rename file"), from);
    // A file system without the flag: a hard link is created exclusively too.
    if (::link(a.constData(), b.constData()) != 0) {
      if (errno == EEXIST) return false;
      throwErrno(QStringLiteral("Cannot rename file"), from);
    }
    // Until this succeeds the file has both names, so a failure here throws with `to` already in
    // place.
    if (::unlink(a.constData()) != 0) throwErrno(QStringLiteral("Cannot remove file"), from);
  }
  syncDirectory(QFileInfo(to).absolutePath());
  return true;
}

void replaceFileAtomically(const QString& target, const QByteArray& data, const QString& sidePath) {
  // The side file stays locked until it has its final name: a clean-up of interrupted work
  // removes only side files nobody holds.
  LockedFile side = openLockedForWriting(sidePath);
  writeAllSynced(side.fd(), sidePath, data);
  renameDurably(sidePath, target);
  // Errors name `target` here, because after the rename the open file no longer goes by
  // `sidePath`.
  side.close(target);
}

void createDirectories(const QString& dir) {
  if (QFileInfo(dir).isDir()) return;
  if (!QDir().mkpath(dir)) throw FileSystemError(QStringLiteral("Creation failed"), dir);
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    throw FileSystemError(QStringLiteral("Cannot open file"), path, f.error() == QFile::OpenError ? ENOENT : EIO);
  }
  QByteArray data = f.readAll();
  if (f.error() != QFile::NoError) throw FileSystemError(QStringLiteral("Cannot read file"), path, EIO);
  return data;
}

bool isFile(const QString& path) {
  struct stat st {};
  return !path.isEmpty() && ::stat(native(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

qint64 fileSize(const QString& path) {
  struct stat st {};
  // An empty file gives 0, so -1 stays distinct; folders and other non-regular files count as
  // none.
  if (path.isEmpty() || ::stat(native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

void removeFile(const QString& path) {
  if (::unlink(native(path).constData()) != 0 && errno != ENOENT) {
    throwErrno(QStringLiteral("Cannot delete file"), path);
  }
}

}  // namespace vantelo::fs
