#include "core/fs/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "core/errors.h"

namespace vantelo::fs {

LockedFile::~LockedFile() {
  if (_fd >= 0) ::close(_fd);
}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
  if (this != &other) {
    if (_fd >= 0) ::close(_fd);
    _fd = other._fd;
    other._fd = -1;
  }
  return *this;
}

void LockedFile::close(const QString& path) {
  if (_fd < 0) return;
  const int fd = _fd;
  _fd = -1;
  if (::close(fd) != 0) throwErrno(QStringLiteral("Cannot close file"), path);
}

namespace {

bool samePlace(int fd, const QByteArray& native) {
  struct stat open {};
  struct stat named {};
  if (::fstat(fd, &open) != 0 || ::lstat(native.constData(), &named) != 0) return false;
  return open.st_nlink > 0 && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Tries the lock a few times, a millisecond apart: a clean-up keeps it only for the moment it
// takes to remove the file. False when another holder keeps it longer.
bool lockSoon(int fd) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    ::usleep(1000);
  }
  return false;
}

}  // namespace

LockedFile openLockedForWriting(const QString& path, int flags) {
  const QByteArray native = QFile::encodeName(path);
  for (;;) {
    LockedFile file(::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644));
    if (!file.held()) throwErrno(QStringLiteral("Cannot create file"), path);
    // Not had: another holder keeps the file, which protects it from the clean-up just as well
    // (a caller that locked its file before handing it to a copy; waiting for the lock would
    // wait for ourselves).
    lockSoon(file.fd());
    // A clean-up may have taken the lock between the open and the lock and removed the file:
    // writing on would fill a file without a name.
    if (!samePlace(file.fd(), native)) continue;
    if (::ftruncate(file.fd(), 0) != 0) throwErrno(QStringLiteral("Cannot create file"), path);
    return file;
  }
}

LockedFile lockIfIdle(const QString& path, bool folder) {
  const QByteArray native = QFile::encodeName(path);
  const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (folder ? O_DIRECTORY : 0);
  LockedFile file(::open(native.constData(), flags));
  if (!file.held()) return {};
  if (::flock(file.fd(), LOCK_EX | LOCK_NB) != 0) return {};
  // The writer may have renamed the file away, or another one taken its name, before the lock.
  if (!samePlace(file.fd(), native)) return {};
  return file;
}

bool removeIfIdle(const QString& path) {
  const LockedFile lock = lockIfIdle(path);
  if (!lock.held()) return false;
  // Removed while the lock is held: a writer that opens the name now waits for the lock and
  // then sees that its file has no name, and creates a new one.
  return ::unlink(QFile::encodeName(path).constData()) == 0;
}

}  // namespace vantelo::fs
