/*
 * Settles where an export will really be written before the folders for it exist. It climbs from
 * the target's folder to the nearest reachable one, resolves links there, then appends the names
 * collected on the way.
 */
#include "features/library_backup/export_target.h"

#include <sys/stat.h>

#include <QFile>
#include <QStringList>

#include "core/fs/paths.h"
#include "features/library_backup/backup_failure.h"
#include "features/library_backup/fs_probe.h"

namespace vantelo::backup {

QString resolveExportTarget(const QString& target) {
  const QString absolute = path::absolute(target);
  QString folder = path::dirname(absolute);
  QStringList missing;
  for (;;) {
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) == 0) break;
    // Nothing reachable here; a link in its place points nowhere.
    if (entryKind(folder) == EntryKind::Link) fail("invalid_target", QStringLiteral("目标目录链接失效，未修改文件"));
    // Prepending keeps the names in path order. With /mnt/link pointing to /data and a/b missing,
    // /mnt/link/a/b/x collects b, then a, and gives /data/a/b/x.
    missing.prepend(path::basename(folder));
    const QString up = path::dirname(folder);
    // The top folder is its own parent, which ends the climb.
    if (up == folder) break;
    folder = up;
  }
  QString resolved = realPath(folder);
  for (const QString& name : missing) resolved = path::join(resolved, name);
  return path::normalize(path::join(resolved, path::basename(absolute)));
}

}  // namespace vantelo::backup
