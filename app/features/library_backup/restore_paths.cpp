/*
 * Derives the paths a restore uses beside the library folder, all from one prefix in its parent
 * folder.
 */
#include "features/library_backup/restore_paths.h"

#include "core/fs/paths.h"
#include "features/library_backup/sha256_digest.h"

namespace vantelo::backup {

RestorePaths::RestorePaths(const QString& root)
    : _root(root), _parent(path::dirname(root)), _base(path::basename(root)) {
  // The hash of the folder name gives libraries in the same parent different prefixes and the same
  // library the same journal path each time.
  _prefix = path::join(_parent, QStringLiteral(".vantelo-restore-") + Sha256Digest::hexOf(_base.toUtf8()).left(12));
}

QString RestorePaths::journal() const { return _prefix + QStringLiteral(".journal.json"); }
QString RestorePaths::journalPending() const { return journal() + QStringLiteral(".pending"); }
// The token sets the folders of one restore apart from those of another.
QString RestorePaths::stage(const QString& token) const { return _prefix + u'-' + token + QStringLiteral(".stage"); }
QString RestorePaths::previous(const QString& token) const {
  return _prefix + u'-' + token + QStringLiteral(".previous");
}

}  // namespace vantelo::backup
