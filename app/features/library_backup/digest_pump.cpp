#include "features/library_backup/digest_pump.h"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/logging.h"
#include "features/library_backup/sha256_digest.h"

namespace vantelo::backup {

namespace {
constexpr qint64 kBufferSize = 1 << 20;
}

// One thread that hashes the buffers handed to it, one at a time, in order.
struct DigestPump::Helper {
  std::mutex mutex;
  std::condition_variable cv;
  Sha256Digest* digest = nullptr;
  const char* data = nullptr;
  qint64 size = 0;
  bool pending = false;
  bool stop = false;
  std::exception_ptr error;
  std::thread thread;

  Helper() : thread([this] { run(); }) {}
  ~Helper() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    cv.notify_all();
    thread.join();
  }

  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      cv.wait(lock, [this] { return pending || stop; });
      if (stop) return;
      Sha256Digest* d = digest;
      const char* p = data;
      const qint64 n = size;
      lock.unlock();
      std::exception_ptr failure;
      try {
        d->update(p, static_cast<std::size_t>(n));
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (failure && !error) error = failure;
      pending = false;
      cv.notify_all();
    }
  }

  void submit(Sha256Digest* d, const char* p, qint64 n) {
    std::lock_guard lock(mutex);
    digest = d;
    data = p;
    size = n;
    pending = true;
    cv.notify_all();
  }

  void wait() {
    std::unique_lock lock(mutex);
    cv.wait(lock, [this] { return !pending; });
    if (error) {
      std::exception_ptr e = error;
      error = nullptr;
      std::rethrow_exception(e);
    }
  }
};

DigestPump::DigestPump() : _helper(std::make_unique<Helper>()) {}
DigestPump::~DigestPump() = default;

void writeAll(int fd, const char* data, qint64 size, const QString& path) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
    if (n < 0) {
      if (errno == EINTR) continue;
      throwErrno(QStringLiteral("Cannot write file"), path);
    }
    data += n;
    size -= n;
  }
}

namespace {

// Fills up to `want` bytes with reads of at most `maxRead`; returns fewer only at the end of input.
qint64 fill(int in, char* buffer, qint64 want, qint64 maxRead, const QString& path) {
  qint64 got = 0;
  while (got < want) {
    const qint64 ask = std::min(want - got, maxRead);
    const ssize_t n = ::read(in, buffer + got, static_cast<size_t>(ask));
    if (n < 0) {
      if (errno == EINTR) continue;
      throwErrno(QStringLiteral("Cannot read file"), path);
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

}  // namespace

PumpResult DigestPump::pump(int in, qint64 limit, int out, const QString& inPath, const QString& outPath,
                            qint64 maxRead) {
  std::vector<char> buffers[2] = {std::vector<char>(kBufferSize), std::vector<char>(kBufferSize)};
  Sha256Digest digest;
  PumpResult result;
  bool hashing = false;
  // The helper must be idle before this frame's buffers or digest go away.
  struct Drain {
    Helper* helper;
    bool* hashing;
    ~Drain() {
      if (*hashing) {
        try {
          helper->wait();
        } catch (...) {
          logCaught(lcBackup, "waiting for the digest helper");
        }
      }
    }
  } drain{_helper.get(), &hashing};

  int current = 0;
  qint64 n = fill(in, buffers[current].data(), std::min(kBufferSize, limit), maxRead, inPath);
  while (n > 0) {
    result.bytes += n;
    _helper->submit(&digest, buffers[current].data(), n);
    hashing = true;
    if (out >= 0) writeAll(out, buffers[current].data(), n, outPath);
    // Read the next chunk into the other buffer while this one is still being hashed.
    const int next = 1 - current;
    const qint64 want = std::min(kBufferSize, limit - result.bytes);
    const qint64 m = want > 0 ? fill(in, buffers[next].data(), want, maxRead, inPath) : 0;
    hashing = false;
    _helper->wait();
    current = next;
    n = m;
  }
  result.sha256 = digest.finishHex();
  return result;
}

}  // namespace vantelo::backup
