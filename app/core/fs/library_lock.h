#pragma once

// The lock every process takes while it changes a library: the program, each vantelo-cli
// command and the restore. It is an flock(2) on a file BESIDE the library folder
// (parent/.<folder name>.lock), not inside it, because a restore renames the folder itself
// while it holds the lock. flock locks belong to an open file description, so two holders in
// one process exclude each other just as two processes do: never take it while already
// holding it (the second attempt waits for the first and ends busy).
//
// Hold it only for short spans: renaming finished media into place and writing the indexes.
// Long copies run before it is taken, into uniquely named partial files that their writer holds
// locked (fs::openLockedForWriting) until they are in place and indexed.
//
// The lock file is never deleted: removing it while another process waits on its open file
// would let two holders lock two different files.

#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/errors.h"

namespace vantelo {

// Another process held the library's lock for longer than the caller was prepared to wait.
class LibraryBusyError : public VanteloError {
 public:
  static constexpr const char* kCode = "library_busy";
  LibraryBusyError();
  QString code() const { return QString::fromLatin1(kCode); }
};

class LibraryLock {
 public:
  // Holds nothing.
  LibraryLock() = default;
  LibraryLock(LibraryLock&& other) noexcept;
  LibraryLock& operator=(LibraryLock&& other) noexcept;
  LibraryLock(const LibraryLock&) = delete;
  LibraryLock& operator=(const LibraryLock&) = delete;
  // Releases the lock when held.
  ~LibraryLock();

  bool held() const { return _fd >= 0; }
  void release();

  // The lock file of the library at `root`: beside it, "." + its folder name + ".lock".
  static QString lockPathFor(const QString& root);

  // One attempt that never waits: the lock, or nothing when another holder has it. Throws a
  // FileSystemError when the lock file cannot be created or opened. Touches the disk: call it
  // on a worker.
  static std::optional<LibraryLock> tryAcquire(const QString& root);
  // Blocks the calling thread until the lock is held, polling; throws LibraryBusyError after
  // `timeout`. For workers and command-line code only.
  static LibraryLock acquireBlocking(const QString& root, std::chrono::milliseconds timeout = defaultTimeout());
  // The same without blocking the calling thread: each attempt runs on a worker and the waits
  // between attempts are timers of the caller's event loop.
  static QCoro::Task<LibraryLock> acquire(QString root, std::chrono::milliseconds timeout = defaultTimeout());

  // How long a writer waits for the lock unless told otherwise: 10 s, or what the process set.
  static std::chrono::milliseconds defaultTimeout();
  static void setDefaultTimeout(std::chrono::milliseconds timeout);

 private:
  explicit LibraryLock(int fd) : _fd(fd) {}
  // The locked descriptor, or -1 when another holder has the lock.
  static int _tryLock(const QString& root);
  int _fd = -1;
};

}  // namespace vantelo
