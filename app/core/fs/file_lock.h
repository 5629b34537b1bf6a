#pragma once

// Exclusive flock(2) locks on files being written, so that a clean-up run by another process
// (or by the next start) can tell a side file that is still being written from one that a
// killed writer left behind: the kernel drops a dead process's locks, and only an unlocked side
// file is removed. All functions block only as documented; call them on a worker.

#include <QString>

namespace vantelo::fs {

// An open file (or folder) held under an exclusive lock; the lock ends when the object goes.
class LockedFile {
 public:
  LockedFile() = default;
  explicit LockedFile(int fd) : _fd(fd) {}
  ~LockedFile();
  LockedFile(LockedFile&& other) noexcept : _fd(other._fd) { other._fd = -1; }
  LockedFile& operator=(LockedFile&& other) noexcept;
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  int fd() const { return _fd; }
  bool held() const { return _fd >= 0; }
  // Closes the file, reporting a failing close (a delayed write error) as a FileSystemError.
  void close(const QString& path);

 private:
  int _fd = -1;
};

// Opens `path` for writing (created with `flags` added to O_WRONLY | O_CREAT, for example
// O_EXCL), takes its exclusive lock and truncates it. A clean-up holds a lock only for the
// moment it takes to remove the file: a file that a clean-up removed meanwhile is opened again,
// so the file written is always the one `path` names. When another holder keeps the lock longer
// (a caller that locked the file itself before handing it on), the file is written without
// this object's lock: that holder protects it already, and waiting would never end. Fails with
// a FileSystemError.
LockedFile openLockedForWriting(const QString& path, int flags = 0);

// Opens `path` (a file, or with `folder` a folder; links are not followed) and takes its
// exclusive lock without waiting. Not held when the path is missing, when another process
// holds the lock, or when the path changed while it was locked.
LockedFile lockIfIdle(const QString& path, bool folder = false);

// Removes the file at `path` when nobody holds its lock; true when it was removed.
bool removeIfIdle(const QString& path);

}  // namespace vantelo::fs
