#pragma once

// What is at a path, without following links, and the few tree operations the backup needs.
// All functions block: call them on a worker.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vantelo::backup {

enum class EntryKind { Missing, Directory, RegularFile, Link, Other };

// lstat(2): a symbolic link is reported as Link whatever it points to.
EntryKind entryKind(const QString& path);
inline bool entryExists(const QString& path) { return entryKind(path) != EntryKind::Missing; }

// The names in a folder ("." and ".." left out), in the order the file system gives them.
QStringList listEntryNames(const QString& dir);

// The check applied to every folder the backup visits: a path that exists and is not a
// directory (a file, a link) fails with "目录不是普通文件夹，原文件保持不变" (invalid_backup).
void requireDirectoryOrMissing(const QString& path);

// Deletes a folder with everything below it (links are removed, never followed); a missing
// path is not an error.
void removeTree(const QString& path);

// Sum of the sizes of every regular file below `path` (links not followed); 0 when missing.
qint64 regularFileBytesBelow(const QString& path);

// realpath(3) of an existing path; fails with a FileSystemError.
QString realPath(const QString& path);

// rename(2) of a folder, then a flush of the parent folders so the move survives power loss.
void moveDurably(const QString& from, const QString& to);

// Deletes one file and flushes its folder; a missing file is not an error.
void removeFileDurably(const QString& path);

}  // namespace vantelo::backup
