#pragma once

// The writer both index files go through. Writes of one store run strictly one after another in
// call order; each replaces the file atomically and durably and keeps the version it replaced as
// file + ".previous":
//   1. the new text goes to file + ".pending" and is flushed to disk;
//   2. the current file (when there is one) is copied to a side file and flushed;
//   3. ".pending" is renamed onto the file and the folder is flushed;
//   4. the side copy is renamed onto file + ".previous" and the folder is flushed.
// A crash at any moment leaves the file with either its old or its new content, and a
// ".previous" (when present) that is a complete earlier version. A failed write removes its side
// files, so the file and its ".previous" stay exactly as they were, and the error reaches the
// caller of that write only; later writes run normally.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

#include "core/async/serial_queue.h"
#include "core/json/json_io.h"
#include "infrastructure/storage/atomic_file_ops.h"

namespace vantelo {

class AtomicJsonStore {
 public:
  explicit AtomicJsonStore(std::shared_ptr<AtomicFileOps> ops = AtomicFileOps::real());
  AtomicJsonStore(const AtomicJsonStore&) = delete;
  AtomicJsonStore& operator=(const AtomicJsonStore&) = delete;

  // Encodes `list` (compact JSON) at the moment of the call, then queues the write.
  QCoro::Task<void> write(const QString& file, const Json& list);
  // Queues the write of text that is already encoded.
  QCoro::Task<void> writeText(const QString& file, QByteArray text);
  // Queues a write whose text `encode` produces on the worker. `encode` must hold a snapshot of
  // immutable values taken at the call (so the written content is that of the call, as with
  // write) and must be safe to run on another thread; large indexes are encoded off the UI thread.
  QCoro::Task<void> writeSnapshot(const QString& file, std::function<QByteArray()> encode);

  static QString pendingPath(const QString& file) { return file + QStringLiteral(".pending"); }
  static QString previousPath(const QString& file) { return file + QStringLiteral(".previous"); }
  // Where the copy of the replaced version is made before it becomes ".previous".
  static QString previousSidePath(const QString& file) { return file + QStringLiteral(".previous.partial"); }

 private:
  static QCoro::Task<void> _queuedWrite(SerialQueue* chain, std::shared_ptr<AtomicFileOps> ops, QString file,
                                        std::function<QByteArray()> encode);

  std::shared_ptr<AtomicFileOps> _ops;
  SerialQueue _chain;
};

// The blocking write step itself (runs on a worker); exposed for the crash-test writer.
void writeJsonFileAtomically(AtomicFileOps& ops, const QString& file, const QByteArray& text);

}  // namespace vantelo
