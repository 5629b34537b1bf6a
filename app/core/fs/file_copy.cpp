#include "core/fs/file_copy.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <exception>
#include <cerrno>
#include <system_error>
#include <thread>

#include "core/errors.h"
#include "core/fs/durable_file.h"
#include "core/fs/file_lock.h"

namespace vantelo::fs {

namespace {

struct FdGuard {
  int fd = -1;
  ~FdGuard() {
    if (fd >= 0) ::close(fd);
  }
};

// A copy that stopped: errors of writing (a full disk, a quota, a read-only or too small file
// system) are the target's, the library's file; the others (reading, a vanished source) the
// source's. Naming the source for a full disk would blame the dancer's video.
[[noreturn]] void throwCopyErrno(const QString& source, const QString& target) {
  const int err = errno;
  if (err == ENOSPC || err == EDQUOT || err == EFBIG || err == EROFS) {
    throw FileSystemError(QStringLiteral("Cannot write file"), target, err);
  }
  throw FileSystemError(QStringLiteral("Cannot copy file"), source, err);
}

// Step of the durable copies: each step's writeback starts as soon as it is copied.
constexpr qint64 kWritebackStep = qint64(32) << 20;

// Falls back through the kernel's copy mechanisms; returns false only when none applies and
// the caller must use plain reads and writes.
// With `startWriteback`, the copy goes in 32 MiB steps and each step's writeback to disk is
// started at once (sync_file_range, no waiting), so the disk writes while the next step copies
// and the final fsync has little left to wait for: a durable copy then takes about as long as
// a plain one.
bool kernelCopy(int in, int out, qint64 size, const QString& source, const QString& target,
                const std::function<void(qint64)>& progress, bool startWriteback) {
  qint64 done = 0;
  bool useSendfile = false;
  const qint64 step = startWriteback ? kWritebackStep : qint64(1) << 30;
  while (done < size) {
    const size_t chunk = static_cast<size_t>(std::min<qint64>(size - done, step));
    ssize_t n;
    if (!useSendfile) {
      n = ::copy_file_range(in, nullptr, out, nullptr, chunk, 0);
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
        useSendfile = true;
        continue;
      }
    } else {
      n = ::sendfile(out, in, nullptr, chunk);
      if (n < 0 && (errno == EINVAL || errno == ENOSYS)) return false;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      throwCopyErrno(source, target);
    }
    if (n == 0) break;  // the source shrank while copying
    // Only a hint: a file system without it simply writes back later.
    if (startWriteback) ::sync_file_range(out, done, n, SYNC_FILE_RANGE_WRITE);
    done += n;
    if (progress) progress(done);
  }
  return true;
}

// Copies the byte range [from, to) of `in` to the same offsets of `out` with copy_file_range,
// starting each step's writeback at once. Adds what it copied to `copied`. Returns 0 when the
// whole range was copied, -1 when the source ended early (it shrank), or the errno that stopped
// it. Never throws, so it can run on a thread of its own.
int copyRangeWithWriteback(int in, int out, qint64 from, qint64 to, std::atomic<qint64>& copied,
                           const std::function<void()>& afterStep, const std::atomic<bool>* stop = nullptr) {
  loff_t inOffset = from;
  loff_t outOffset = from;
  while (outOffset < to) {
    if (stop && stop->load()) return ECANCELED;
    const loff_t start = outOffset;
    const size_t chunk = static_cast<size_t>(std::min<qint64>(to - outOffset, kWritebackStep));
    const ssize_t n = ::copy_file_range(in, &inOffset, out, &outOffset, chunk, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return -1;
    ::sync_file_range(out, start, n, SYNC_FILE_RANGE_WRITE);
    copied += n;
    if (afterStep) afterStep();
  }
  return 0;
}

// A durable copy of a large file as two streams, the first half on the calling thread and the
// second half on a thread of its own. One stream is bound by the kernel's copying speed; with
// two, more of the disk's write speed is used (a 1 GiB durable copy, old and new way taking
// turns: 3 % to 17 % faster, depending on the machine's load). Returns false, with `out` emptied again, when the
// two-stream copy does not apply (copy_file_range unsupported here, or the source changed size
// while it was copied): the caller then copies the plain way.
bool twoStreamCopy(int in, int out, qint64 size, const QString& source, const QString& target,
                   const std::function<void(qint64)>& progress) {
  const qint64 half = (size / 2) / kWritebackStep * kWritebackStep;
  if (half == 0) return false;
  std::atomic<qint64> copied{0};
  std::atomic<bool> stop{false};
  int secondResult = 0;
  std::thread second;
  try {
    second = std::thread([&]() { secondResult = copyRangeWithWriteback(in, out, half, size, copied, {}, &stop); });
  } catch (const std::system_error&) {
    return false;  // no thread to be had: one stream does the whole copy
  }
  // The callback may throw (a cancelled copy): the exception waits until the second stream has
  // stopped too, since a thread still running must not outlive this frame.
  std::exception_ptr stopped;
  const std::function<void()> report = progress ? std::function<void()>([&]() {
    try {
      progress(copied.load());
    } catch (...) {
      stopped = std::current_exception();
      stop = true;
    }
  })
                                                : std::function<void()>();
  const int firstResult = copyRangeWithWriteback(in, out, 0, half, copied, report, &stop);
  second.join();
  if (stopped) std::rethrow_exception(stopped);
  for (const int result : {firstResult, secondResult}) {
    if (result == 0 || result == -1 || result == EXDEV || result == ENOSYS || result == EOPNOTSUPP ||
        result == EINVAL) {
      continue;
    }
    errno = result;
    throwCopyErrno(source, target);
  }
  if (firstResult == 0 && secondResult == 0) {
    if (progress) progress(size);
    return true;
  }
  if (::ftruncate(out, 0) != 0) throwErrno(QStringLiteral("Cannot copy file"), target);
  return false;
}

void plainCopy(int in, int out, const QString& source, const QString& target,
               const std::function<void(qint64)>& progress) {
  std::vector<char> buffer(1 << 20);
  qint64 done = 0;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throwErrno(QStringLiteral("Cannot read file"), source);
    }
    if (n == 0) break;
    ssize_t off = 0;
    while (off < n) {
      const ssize_t w = ::write(out, buffer.data() + off, static_cast<size_t>(n - off));
      if (w < 0) {
        if (errno == EINTR) continue;
        throwErrno(QStringLiteral("Cannot write file"), target);
      }
      off += w;
    }
    done += n;
    if (progress) progress(done);
  }
}

}  // namespace

namespace {

// The copy itself: the target is created or truncated under its exclusive lock, which the
// returned file still holds (content flushed when `sync`).
// Copies `source` into the open file `out` (named `target` in messages), truncated first.
void copyInto(const QString& source, int out, const QString& target, bool sync,
              const std::function<void(qint64)>& progress) {
  FdGuard in{::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) throwErrno(QStringLiteral("Cannot open file"), source);
  struct stat st {};
  if (::fstat(in.fd, &st) != 0) throwErrno(QStringLiteral("Cannot read file"), source);
  if (!S_ISREG(st.st_mode)) throw FileSystemError(QStringLiteral("Not a regular file"), source, EINVAL);
  if (::ftruncate(out, 0) != 0 || ::lseek(out, 0, SEEK_SET) < 0) throwErrno(QStringLiteral("Cannot copy file"), target);

  // A reflink shares the blocks: instant on file systems that support it.
  if (::ioctl(out, FICLONE, in.fd) == 0) {
    if (progress) progress(st.st_size);
  } else if (sync && st.st_size >= 2 * kWritebackStep &&
             twoStreamCopy(in.fd, out, st.st_size, source, target, progress)) {
    // Copied as two streams.
  } else if (!kernelCopy(in.fd, out, st.st_size, source, target, progress, sync)) {
    if (::lseek(in.fd, 0, SEEK_SET) < 0 || ::ftruncate(out, 0) != 0 || ::lseek(out, 0, SEEK_SET) < 0) {
      throwErrno(QStringLiteral("Cannot copy file"), target);
    }
    plainCopy(in.fd, out, source, target, progress);
  }
  if (sync && ::fsync(out) != 0) throwErrno(QStringLiteral("Cannot flush file"), target);
}

LockedFile copyLocked(const QString& source, const QString& target, bool sync,
                      const std::function<void(qint64)>& progress) {
  // Checked before the target is created: a missing source leaves no empty target behind.
  {
    FdGuard in{::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) throwErrno(QStringLiteral("Cannot open file"), source);
    struct stat st {};
    if (::fstat(in.fd, &st) != 0) throwErrno(QStringLiteral("Cannot read file"), source);
    if (!S_ISREG(st.st_mode)) throw FileSystemError(QStringLiteral("Not a regular file"), source, EINVAL);
  }
  // Locked while it is written: a clean-up of interrupted work removes only unlocked copies.
  LockedFile out = openLockedForWriting(target);
  copyInto(source, out.fd(), target, sync, progress);
  return out;
}

}  // namespace

void copyFile(const QString& source, const QString& target, bool sync, const std::function<void(qint64)>& progress) {
  LockedFile out = copyLocked(source, target, sync, progress);
  out.close(target);
}

void copyFileInto(const QString& source, const LockedFile& target, const QString& targetName, bool sync,
                  const std::function<void(qint64)>& progress) {
  if (!target.held()) throw FileSystemError(QStringLiteral("Cannot copy file"), targetName, EBADF);
  copyInto(source, target.fd(), targetName, sync, progress);
}

LockedFile copyFileAtomically(const QString& source, const QString& target, const QString& sidePath) {
  const QString side = sidePath.isEmpty() ? target + QStringLiteral(".partial") : sidePath;
  try {
    LockedFile copy = copyLocked(source, side, true, {});
    renameDurably(side, target);
    return copy;
  } catch (...) {
    ::unlink(QFile::encodeName(side).constData());
    throw;
  }
}

}  // namespace vantelo::fs
