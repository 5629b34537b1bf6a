#include "infrastructure/storage/atomic_json_store.h"

#include "core/async/worker.h"
#include "core/fs/paths.h"
#include "core/logging.h"

namespace vantelo {

namespace {

// Best-effort clean-up of side files after a failure; the original error is what matters.
void removeQuietly(AtomicFileOps& ops, const QString& path) {
  try {
    ops.remove(path);
  } catch (...) {
    logCaught(lcStorage, "removing a side file after a failed write");
  }
}

}  // namespace

void writeJsonFileAtomically(AtomicFileOps& ops, const QString& file, const QByteArray& text) {
  const QString pending = AtomicJsonStore::pendingPath(file);
  const QString previousSide = AtomicJsonStore::previousSidePath(file);
  ops.createDirectories(path::dirname(file));
  bool keepPrevious = false;
  try {
    ops.writeSynced(pending, text);
    if (ops.exists(file)) {
      ops.copySynced(file, previousSide);
      keepPrevious = true;
    }
    ops.renameDurably(pending, file);
  } catch (...) {
    removeQuietly(ops, pending);
    removeQuietly(ops, previousSide);
    throw;
  }
  if (!keepPrevious) return;
  try {
    ops.renameDurably(previousSide, AtomicJsonStore::previousPath(file));
  } catch (...) {
    // The file itself holds the new content; only the rotation of ".previous" failed.
    removeQuietly(ops, previousSide);
    throw;
  }
}

AtomicJsonStore::AtomicJsonStore(std::shared_ptr<AtomicFileOps> ops) : _ops(std::move(ops)) {}

QCoro::Task<void> AtomicJsonStore::write(const QString& file, const Json& list) {
  // Not a coroutine itself: the list is encoded before anything is queued.
  const std::string encoded = dumpJson(list);
  return writeText(file, QByteArray(encoded.data(), static_cast<qsizetype>(encoded.size())));
}

QCoro::Task<void> AtomicJsonStore::writeText(const QString& file, QByteArray text) {
  return _queuedWrite(&_chain, _ops, file, [text]() { return text; });
}

QCoro::Task<void> AtomicJsonStore::writeSnapshot(const QString& file, std::function<QByteArray()> encode) {
  return _queuedWrite(&_chain, _ops, file, std::move(encode));
}

QCoro::Task<void> AtomicJsonStore::_queuedWrite(SerialQueue* chain, std::shared_ptr<AtomicFileOps> ops, QString file,
                                                std::function<QByteArray()> encode) {
  // The turn is released when this frame ends, successfully or not, so a failed write never
  // blocks the next one.
  SerialQueue::Turn turn = co_await chain->turn();
  auto work = [ops, file, encode]() { writeJsonFileAtomically(*ops, file, encode()); };
  co_await runOnWorker(std::move(work));
}

}  // namespace vantelo
