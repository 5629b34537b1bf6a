#include "features/library_backup/logical_path.h"

#include "features/library_backup/backup_constants.h"

namespace vantelo::backup {

bool isLogicalPath(const QString& path) {
  if (path.contains(u'\\') || path.contains(u':')) return false;
  const QStringList segments = path.split(u'/');
  if (segments.size() < 2) return false;
  if (!mediaFolders().contains(segments.first())) return false;
  // Empty, "." and ".." segments are exactly what POSIX normalisation would change (together
  // with leading, trailing and doubled separators, which show up as empty segments).
  for (const QString& segment : segments) {
    if (segment.isEmpty() || segment == QStringLiteral(".") || segment == QStringLiteral("..")) return false;
    for (QChar c : segment) {
      if (c.unicode() < 32 || c.unicode() == 127) return false;
    }
  }
  return true;
}

QString joinLogical(const QString& root, const QString& logicalPath) {
  if (root.endsWith(u'/')) return root + logicalPath;
  return root + u'/' + logicalPath;
}

}  // namespace vantelo::backup
