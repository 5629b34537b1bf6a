#pragma once

// Library-relative media paths as the backup stores them ("pack_videos/pack_1.mp4"): portable
// between machines, user names and library folders.

#include <QString>
#include <QStringList>

namespace vantelo::backup {

// True when `path` has at least two "/"-separated segments, starts with one of the three media
// folder names, contains no "\" or ":", is unchanged by POSIX normalisation, and every segment
// is non-empty, neither "." nor "..", and free of control characters (below 32, and 127).
bool isLogicalPath(const QString& path);

// The path's segments joined onto `root`.
QString joinLogical(const QString& root, const QString& logicalPath);

// Ordering of paths by UTF-16 code units, as the manifest's file list is sorted.
inline bool utf16Less(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; }

// Key under which two paths collide on a case-insensitive file system.
inline QString caseKey(const QString& path) { return path.toLower(); }

}  // namespace vantelo::backup
