/*
 * Forwards the single steps to the file system helpers and builds two replace operations from
 * them. Both fill a side file first and then rename it onto the target, calling the virtual steps
 * so that an override also takes effect inside them.
 */
#include "infrastructure/storage/atomic_file_ops.h"

#include "core/fs/durable_file.h"
#include "core/fs/file_copy.h"
#include "core/logging.h"

namespace vantelo {

void AtomicFileOps::createDirectories(const QString& dir) { fs::createDirectories(dir); }

bool AtomicFileOps::exists(const QString& path) { return fs::isFile(path); }

void AtomicFileOps::writeSynced(const QString& path, const QByteArray& data) { fs::writeFileSynced(path, data); }

void AtomicFileOps::copySynced(const QString& from, const QString& to) { fs::copyFile(from, to, true); }

void AtomicFileOps::renameDurably(const QString& from, const QString& to) { fs::renameDurably(from, to); }

void AtomicFileOps::remove(const QString& path) { fs::removeFile(path); }

// The side path belongs on the same volume as the target, because a rename cannot replace a file
// atomically across volumes.
void AtomicFileOps::copyDurably(const QString& from, const QString& to, const QString& side) {
  try {
    copySynced(from, side);
    renameDurably(side, to);
  } catch (...) {
    // The clean-up has its own try, so a failed removal is only logged and the rethrow below still
    // carries the original error.
    try {
      remove(side);
    } catch (...) {
      logCaught(lcStorage, "removing the side file after a failed write");
    }
    throw;
  }
}

void AtomicFileOps::writeDurably(const QString& to, const QByteArray& data, const QString& side) {
  try {
    writeSynced(side, data);
    renameDurably(side, to);
  } catch (...) {
    try {
      remove(side);
    } catch (...) {
      logCaught(lcStorage, "removing the side file after a failed write");
    }
    throw;
  }
}

std::shared_ptr<AtomicFileOps> AtomicFileOps::real() {
  // Created once, on first use; the class has no fields, so callers on several threads can share
  // it.
  static const std::shared_ptr<AtomicFileOps> ops = std::make_shared<AtomicFileOps>();
  return ops;
}

}  // namespace vantelo
