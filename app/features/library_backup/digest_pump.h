#pragma once

// Streams bytes from one file descriptor, hashing them with SHA-256 and optionally writing
// them to another. The calling thread reads; two threads of the pump hash and write, so the
// three overlap. Memory use is four 1 MiB buffers whatever the file size. Blocks: call on a
// worker.

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace vantelo::backup {

struct PumpResult {
  qint64 bytes = 0;  // bytes read before the limit or the end of input
  QString sha256;    // digest of exactly those bytes
};

class DigestPump {
 public:
  DigestPump();
  ~DigestPump();
  DigestPump(const DigestPump&) = delete;
  DigestPump& operator=(const DigestPump&) = delete;

  // Reads from `in` until `limit` bytes were read or the input ends, each read(2) asking for
  // at most `maxRead` bytes; writes every byte to `out` unless `out` is -1. `inPath` and
  // `outPath` name the files in errors (FileSystemError).
  PumpResult pump(int in, qint64 limit, int out, const QString& inPath, const QString& outPath,
                  qint64 maxRead = kDefaultRead);

  static constexpr qint64 kDefaultRead = 1 << 20;

  // Told the size of every chunk read, on the calling thread, as the pump goes (progress).
  void onRead(std::function<void(qint64 bytes)> advanced) { _advanced = std::move(advanced); }

 private:
  std::function<void(qint64)> _advanced;
  struct Helper;
  std::unique_ptr<Helper> _helper;
};


}  // namespace vantelo::backup
