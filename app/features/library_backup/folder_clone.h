#pragma once

#include <QString>

namespace vantelo::backup {

// Copies everything inside `source` into the existing folder `target` without following links:
// a link is recreated with the same target, a folder is created and cloned recursively, a
// regular file is copied by the kernel (not flushed: the caller flushes the file system once).
// Other entries (sockets, fifos) are skipped. Blocks.
void cloneFolderContents(const QString& source, const QString& target);

// Flushes the file system that holds `path` to disk (syncfs).
void syncFileSystem(const QString& path);

}  // namespace vantelo::backup
