#pragma once

// Checks every backup operation makes of the library root before it reads or writes.

#include <QString>

namespace vantelo::backup {

// The root must be a directory, or missing when `allowMissing`: else
// "目录不是普通文件夹，原文件保持不变" (invalid_backup) or "练习库目录不存在" (missing_library).
void checkRoot(const QString& root, bool allowMissing = false);

// Refuses while a take save is unfinished (an entry in recording_recovery) or a restore journal
// exists: "仍有待恢复的录像，请先完成录像保存" / "仍有待恢复的目录操作，请重新打开App完成恢复".
void checkNoRecoveryPending(const QString& root);

}  // namespace vantelo::backup
