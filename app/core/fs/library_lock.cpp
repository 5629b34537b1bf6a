#include "core/fs/library_lock.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <qcoro/qcorotimer.h>

#include "core/async/worker.h"
#include "core/fs/durable_file.h"
#include "core/fs/paths.h"

namespace vantelo {

namespace {

constexpr std::chrono::milliseconds kPollInterval{20};
std::atomic<qint64> defaultTimeoutMs{10000};

}  // namespace

LibraryBusyError::LibraryBusyError() : VanteloError(QStringLiteral("练习库正被另一个 Vantelo 进程使用，请稍后再试")) {}

LibraryLock::LibraryLock(LibraryLock&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}

LibraryLock& LibraryLock::operator=(LibraryLock&& other) noexcept {
  if (this != &other) {
    release();
    _fd = std::exchange(other._fd, -1);
  }
  return *this;
}

LibraryLock::~LibraryLock() { release(); }

void LibraryLock::release() {
  if (_fd < 0) return;
  // Closing the only descriptor of the open file releases the flock.
  ::close(std::exchange(_fd, -1));
}

QString LibraryLock::lockPathFor(const QString& root) {
  const QString normal = path::normalize(path::absolute(root));
  QString parent = path::dirname(normal);
  // The parent with its links resolved, so two spellings of one folder share one lock. The
  // library folder itself is not resolved: a restore renames it while the lock is held.
  const QString canonical = QFileInfo(parent).canonicalFilePath();
  if (!canonical.isEmpty()) parent = canonical;
  return path::join(parent, u'.' + path::basename(normal) + QStringLiteral(".lock"));
}

int LibraryLock::_tryLock(const QString& root) {
  const QString file = lockPathFor(root);
  fs::createDirectories(path::dirname(file));
  const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throwErrno(QStringLiteral("Cannot open the library lock"), file);
  LibraryLock lock(fd);  // closes the file on every way out but success
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return std::exchange(lock._fd, -1);
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return -1;
    throwErrno(QStringLiteral("Cannot lock the library"), file);
  }
}

std::optional<LibraryLock> LibraryLock::tryAcquire(const QString& root) {
  const int fd = _tryLock(root);
  if (fd < 0) return std::nullopt;
  return LibraryLock(fd);
}

LibraryLock LibraryLock::acquireBlocking(const QString& root, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (std::optional<LibraryLock> lock = tryAcquire(root)) return std::move(*lock);
    if (std::chrono::steady_clock::now() >= deadline) throw LibraryBusyError();
    QThread::msleep(static_cast<unsigned long>(kPollInterval.count()));
  }
}

QCoro::Task<LibraryLock> LibraryLock::acquire(QString root, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The worker hands back the descriptor (a future's value must be copyable); it is owned
    // again right here, on the caller's thread.
    auto attempt = [root]() { return _tryLock(root); };
    const int fd = co_await runOnWorker(std::move(attempt));
    if (fd >= 0) co_return LibraryLock(fd);
    if (std::chrono::steady_clock::now() >= deadline) throw LibraryBusyError();
    co_await QCoro::sleepFor(kPollInterval);
  }
}

std::chrono::milliseconds LibraryLock::defaultTimeout() { return std::chrono::milliseconds(defaultTimeoutMs.load()); }

void LibraryLock::setDefaultTimeout(std::chrono::milliseconds timeout) { defaultTimeoutMs.store(timeout.count()); }

}  // namespace vantelo
