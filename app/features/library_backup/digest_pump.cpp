#include "features/library_backup/digest_pump.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/fs/durable_file.h"
#include "features/library_backup/sha256_digest.h"

namespace vantelo::backup {

namespace {

constexpr qint64 kBufferSize = 1 << 20;
// Buffers in flight: the reader may run this far ahead of the slower of hashing and writing.
constexpr int kSlots = 4;


}  // namespace


// A ring of buffers filled by the calling thread and drained, in order, by two threads of their
// own: one hashes every buffer, one writes it out. A buffer is filled again only when both are
// done with it, so reading, hashing and writing all run at once and the pump goes at the pace of
// the slowest of the three instead of their sum.
struct DigestPump::Helper {
  enum Stage { Hash = 0, Write = 1 };

  std::mutex mutex;
  std::condition_variable cv;
  std::array<std::vector<char>, kSlots> buffers;
  std::array<qint64, kSlots> sizes{};
  // Counts of buffers filled, and hashed / written, in the current job.
  qint64 filled = 0;
  std::array<qint64, 2> drained{};
  bool jobActive = false;
  bool writing = false;
  bool stop = false;
  Sha256Digest* digest = nullptr;
  int out = -1;
  QString outPath;
  std::exception_ptr error;
  std::array<std::thread, 2> threads;

  Helper() {
    for (auto& buffer : buffers) buffer.resize(kBufferSize);
    threads[Hash] = std::thread([this] { drain(Hash); });
    threads[Write] = std::thread([this] { drain(Write); });
  }

  ~Helper() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    cv.notify_all();
    for (auto& thread : threads) thread.join();
  }

  // Whether `stage` takes part in the current job.
  bool active(Stage stage) const { return jobActive && (stage == Hash || writing); }

  void drain(Stage stage) {
    std::unique_lock lock(mutex);
    for (;;) {
      cv.wait(lock, [&] { return stop || (active(stage) && drained[stage] < filled); });
      if (stop) return;
      const qint64 index = drained[stage];
      const int slot = static_cast<int>(index % kSlots);
      const char* data = buffers[slot].data();
      const qint64 size = sizes[slot];
      Sha256Digest* d = digest;
      const int fd = out;
      const QString path = outPath;
      const bool failed = error != nullptr;
      lock.unlock();
      std::exception_ptr failure;
      // After a failure the rest is only counted off, so that the job still ends.
      if (!failed) {
        try {
          if (stage == Hash) {
            d->update(data, static_cast<std::size_t>(size));
          } else {
            fs::writeAll(fd, data, size, path);
          }
        } catch (...) {
          failure = std::current_exception();
        }
      }
      lock.lock();
      if (failure && !error) error = failure;
      drained[stage] = index + 1;
      cv.notify_all();
    }
  }

  bool caughtUp() const { return drained[Hash] == filled && (!writing || drained[Write] == filled); }
};

DigestPump::DigestPump() : _helper(std::make_unique<Helper>()) {}
DigestPump::~DigestPump() = default;

PumpResult DigestPump::pump(int in, qint64 limit, int out, const QString& inPath, const QString& outPath,
                            qint64 maxRead) {
  Helper& h = *_helper;
  Sha256Digest digest;
  {
    std::lock_guard lock(h.mutex);
    h.filled = 0;
    h.drained = {0, 0};
    h.digest = &digest;
    h.out = out;
    h.outPath = outPath;
    h.writing = out >= 0;
    h.error = nullptr;
    h.jobActive = true;
  }
  // Whatever ends this call, the drain threads must be idle before this frame's digest goes.
  struct EndJob {
    Helper& h;
    ~EndJob() {
      std::unique_lock lock(h.mutex);
      h.cv.wait(lock, [&] { return h.caughtUp(); });
      h.jobActive = false;
      h.digest = nullptr;
    }
  } endJob{h};

  PumpResult result;
  for (;;) {
    int slot = 0;
    {
      std::unique_lock lock(h.mutex);
      // The slot to fill is free once both stages are done with what it held.
      h.cv.wait(lock, [&] {
        const qint64 slowest = h.writing ? std::min(h.drained[0], h.drained[1]) : h.drained[0];
        return h.error != nullptr || h.filled - slowest < kSlots;
      });
      if (h.error) break;
      slot = static_cast<int>(h.filled % kSlots);
    }
    const qint64 want = std::min(kBufferSize, limit - result.bytes);
    const qint64 n = want > 0 ? fs::readUpTo(in, h.buffers[slot].data(), want, maxRead, inPath) : 0;
    if (n == 0) break;
    result.bytes += n;
    if (_advanced) _advanced(n);
    {
      std::lock_guard lock(h.mutex);
      h.sizes[slot] = n;
      ++h.filled;
    }
    h.cv.notify_all();
  }
  std::exception_ptr failure;
  {
    std::unique_lock lock(h.mutex);
    h.cv.wait(lock, [&] { return h.caughtUp(); });
    failure = std::exchange(h.error, nullptr);
  }
  if (failure) std::rethrow_exception(failure);
  result.sha256 = digest.finishHex();
  return result;
}

}  // namespace vantelo::backup
