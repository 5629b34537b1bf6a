#pragma once

#include <QString>
#include <exception>
#include <functional>

#include "core/fs/file_lock.h"

namespace vantelo::fs {

// Thrown by a copy's `progress` callback to stop the copy (the dancer cancelled it). The copy
// ends at its next step; what it wrote is left to the caller to remove.
class CopyCancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "copy cancelled"; }
};

// Copies a file's content with the kernel (a reflink where the file system offers one, else
// copy_file_range, else sendfile), never through user memory. The target is created or
// truncated, and held under an exclusive lock while it is written (file_lock.h); with `sync` its content is flushed to disk before returning. `progress`, when set,
// is called with the bytes copied so far. Blocks: call it on a worker.
void copyFile(const QString& source, const QString& target, bool sync = true,
              const std::function<void(qint64)>& progress = {});

// The same into `target`, a file its caller has open for writing and holds (openLockedForWriting),
// named `targetName` in errors: the content goes to that very file even when its name moves
// while it is written (a restore carries a partial copy into the restored library). Truncated
// first.
void copyFileInto(const QString& source, const LockedFile& target, const QString& targetName, bool sync = true,
                  const std::function<void(qint64)>& progress = {});

// Copies to `target` + ".partial" (or `sidePath` when given), flushes, renames onto `target`
// and flushes the folder: the target holds the complete copy or nothing new. The side file is
// locked (file_lock.h) from its creation on, and the returned lock is still held on the file
// now named `target`: a caller that must record the file (an index write) keeps it until the
// record is written, so that a clean-up never takes the new file for an orphan.
LockedFile copyFileAtomically(const QString& source, const QString& target, const QString& sidePath = {});

}  // namespace vantelo::fs
