#pragma once

// The library root as a boundary: every file the library writes, moves or deletes must lie
// inside it, and the ids of records, which become parts of file names, must not leave a folder.

#include <QString>
#include <QStringList>

namespace vantelo {

// The library's media folders below the root, in the order a backup visits them.
const QStringList& libraryMediaFolders();

// The path as the kernel would reach it: made absolute, with "." and ".." applied and every
// symbolic link of the part that exists followed (a dangling link is followed to its target
// too); the part that does not exist is appended as written, normalised. Empty when a link
// cannot be read or links loop (where the path leads is then unknown).
QString resolvedPath(const QString& path);

// True when `path` reaches a place strictly inside `root` (both resolved; the root itself is
// not inside).
bool liesInsideRoot(const QString& root, const QString& path);

// Fails with a FileSystemError naming `path` unless it lies inside `root`. Called before every
// write, move or delete the library makes.
void requireInsideRoot(const QString& root, const QString& path);

// True when `path` lies inside one of the media folders of `root`: the only files a delete may
// remove.
bool liesInMediaFolder(const QString& root, const QString& path);

// A record id that may name a file or be part of one: not empty, at most kMaxRecordIdLength
// characters, no "/" or "\", not "." or "..", no control character (NUL included).
inline constexpr int kMaxRecordIdLength = 128;
bool isSafeRecordId(const QString& id);
// Fails with a FormatError naming `what` unless isSafeRecordId(id); returns the id.
QString requireSafeRecordId(const QString& id, const char* what);

}  // namespace vantelo
