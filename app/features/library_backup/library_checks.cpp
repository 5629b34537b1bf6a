/*
 * Gate checks that report by throwing, so a caller that gets past them may go on. Export and
 * restore repeat the pending check shortly before they commit, because a take save or a journal
 * may have appeared during the long copy.
 */
#include "features/library_backup/library_checks.h"

#include <QDir>

#include "core/fs/paths.h"
#include "features/library_backup/backup_constants.h"
#include "features/library_backup/backup_failure.h"
#include "features/library_backup/backup_messages.h"
#include "features/library_backup/fs_probe.h"
#include "features/library_backup/restore_paths.h"

namespace vantelo::backup {

void checkRoot(const QString& root, bool allowMissing) {
  const EntryKind kind = entryKind(root);
  if (kind == EntryKind::Missing) {
    if (!allowMissing) fail("missing_library", QStringLiteral("练习库目录不存在"));
    return;
  }
  if (kind != EntryKind::Directory) failInvalidBackup(kNotAPlainFolder);
}

void checkNoRecoveryPending(const QString& root) {
  const QString recovery = path::join(root, kRecoveryFolder);
  requireDirectoryOrMissing(recovery);
  if (entryKind(recovery) == EntryKind::Directory) {
    const QDir dir(recovery);
    // Hidden and System make dot files, sockets and broken links count as pending too; an empty
    // folder passes.
    if (!dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty()) {
      fail("recovery_pending", QStringLiteral("仍有待恢复的录像，请先完成录像保存"));
    }
  }
  // The journal's presence alone refuses, whatever phase it records.
  if (entryExists(RestorePaths(root).journal())) {
    fail("recovery_pending", QStringLiteral("仍有待恢复的目录操作，请重新打开App完成恢复"));
  }
}

}  // namespace vantelo::backup
