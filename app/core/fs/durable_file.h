#pragma once

// Durable file primitives: every replacement is written to a side file, flushed, renamed into
// place and followed by a flush of the folder, so that a crash or power loss leaves either the
// old or the new content, never a truncated file. All functions block: call them on a worker.

#include <QByteArray>
#include <QString>

namespace vantelo::fs {

// Writes all of `size` bytes to `fd`, retrying short writes; fails with a FileSystemError that
// names `path`.
void writeAll(int fd, const char* data, qint64 size, const QString& path);
// Reads up to `want` bytes into `buffer`, each read(2) asking for at most `maxRead`; fewer only
// at the end of the input. Fails with a FileSystemError that names `path`.
qint64 readUpTo(int fd, char* buffer, qint64 want, qint64 maxRead, const QString& path);

// Writes `data` to `path` (created or truncated) and flushes it to disk.
void writeFileSynced(const QString& path, const QByteArray& data);
// Flushes an existing file's content to disk.
void syncFile(const QString& path);
// Flushes a folder's entries (after a rename or a new file in it).
void syncDirectory(const QString& dir);
// rename(2) followed by a flush of the target's folder (and the source's, when different).
void renameDurably(const QString& from, const QString& to);
// Gives `from` the name `to` only when nothing has that name yet (the check and the rename are
// one step, so two processes never get one name), then flushes the folder. False when `to`
// exists; `from` then stays where it was.
bool renameNoReplaceDurably(const QString& from, const QString& to);
// Writes `sidePath`, flushes it, renames it onto `target` and flushes the folder.
void replaceFileAtomically(const QString& target, const QByteArray& data, const QString& sidePath);
// Creates a folder with its parents (no error when it exists).
void createDirectories(const QString& dir);
// Reads a whole file; fails with a FileSystemError.
QByteArray readFile(const QString& path);
// True when a regular file (links followed) exists at path.
bool isFile(const QString& path);
// Size of a regular file, or -1 when there is none.
qint64 fileSize(const QString& path);
// Removes a file; a missing file is not an error.
void removeFile(const QString& path);

}  // namespace vantelo::fs
