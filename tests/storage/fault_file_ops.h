#pragma once

// File operations that fail on demand: the n-th call of a chosen step throws the error a full
// disk or a broken device would give. Used to check what a failed write leaves behind.

#include <QStringList>
#include <atomic>
#include <cerrno>
#include <mutex>

#include "core/errors.h"
#include "infrastructure/storage/atomic_file_ops.h"

namespace vantelo::test {

enum class FaultStep { None, CreateDirectories, WriteSynced, CopySynced, RenamePending, RenamePrevious };

class FaultFileOps : public AtomicFileOps {
 public:
  // Fails the nth call of `step` from now (1 = the next one) with errno `error`, once.
  void failOn(FaultStep step, int error, int nth = 1) {
    _error = error;
    _countdown = nth;
    _step = step;
  }
  int calls(FaultStep step) const { return _calls[static_cast<int>(step)].load(); }
  // Every successful step so far, as "step name" + " " + file names relative to `base`.
  QStringList journal(const QString& base) const {
    std::lock_guard<std::mutex> lock(_mutex);
    QStringList out;
    for (QString line : _journal) out.append(line.replace(base + u'/', QString()));
    return out;
  }

  void createDirectories(const QString& dir) override {
    hit(FaultStep::CreateDirectories, dir);
    AtomicFileOps::createDirectories(dir);
  }
  void writeSynced(const QString& path, const QByteArray& data) override {
    if (shouldFail(FaultStep::WriteSynced)) {
      // A full disk: part of the data reaches the file, then the write fails.
      AtomicFileOps::writeSynced(path, data.left(data.size() / 2));
      throwFault(path);
    }
    count(FaultStep::WriteSynced);
    AtomicFileOps::writeSynced(path, data);
    record(QStringLiteral("writeSynced ") + path);
  }
  void copySynced(const QString& from, const QString& to) override {
    hit(FaultStep::CopySynced, to);
    AtomicFileOps::copySynced(from, to);
    record(QStringLiteral("copySynced ") + from + QStringLiteral(" -> ") + to);
  }
  void renameDurably(const QString& from, const QString& to) override {
    hit(to.endsWith(QStringLiteral(".previous")) ? FaultStep::RenamePrevious : FaultStep::RenamePending, from);
    AtomicFileOps::renameDurably(from, to);
    record(QStringLiteral("renameDurably ") + from + QStringLiteral(" -> ") + to);
  }

 private:
  void count(FaultStep step) { ++_calls[static_cast<int>(step)]; }
  void record(const QString& line) {
    std::lock_guard<std::mutex> lock(_mutex);
    _journal.append(line);
  }
  bool shouldFail(FaultStep step) {
    if (_step != step) return false;
    if (--_countdown > 0) return false;
    _step = FaultStep::None;
    return true;
  }
  [[noreturn]] void throwFault(const QString& path) {
    throw FileSystemError(QStringLiteral("Injected failure"), path, _error);
  }
  void hit(FaultStep step, const QString& path) {
    if (shouldFail(step)) throwFault(path);
    count(step);
  }

  std::atomic<FaultStep> _step{FaultStep::None};
  std::atomic<int> _error{0};
  std::atomic<int> _countdown{0};
  std::atomic<int> _calls[6] = {};
  mutable std::mutex _mutex;
  QStringList _journal;
};

}  // namespace vantelo::test
