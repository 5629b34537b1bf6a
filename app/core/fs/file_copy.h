#pragma once

#include <QString>
#include <functional>

namespace vantelo::fs {

// Copies a file's content with the kernel (a reflink where the file system offers one, else
// copy_file_range, else sendfile), never through user memory. The target is created or
// truncated; with `sync` its content is flushed to disk before returning. `progress`, when set,
// is called with the bytes copied so far. Blocks: call it on a worker.
void copyFile(const QString& source, const QString& target, bool sync = true,
              const std::function<void(qint64)>& progress = {});

// Copies to `target` + ".partial" (or `sidePath` when given), flushes, renames onto `target`
// and flushes the folder: the target holds the complete copy or nothing new.
void copyFileAtomically(const QString& source, const QString& target, const QString& sidePath = {});

}  // namespace vantelo::fs
