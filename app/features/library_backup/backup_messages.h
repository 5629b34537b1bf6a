#pragma once

// Error texts of the library backup that several checks raise (archive reading, the current
// indexes, the inventory, the row mapping, the restore).

#include <QString>

namespace vantelo::backup {

inline const QString kIndexTooLarge = QStringLiteral("索引超过大小限制");
inline const QString kIndexNotRegularFile = QStringLiteral("练习库索引不是普通文件");
inline const QString kIndexNotRowArray = QStringLiteral("索引必须为记录数组");
inline const QString kIndexBadIds = QStringLiteral("索引存在重复或无效ID");
inline const QString kAngleIndexInvalid = QStringLiteral("机位索引无效");
inline const QString kBackupIndexCorrupt = QStringLiteral("备份索引损坏");
inline const QString kBackupPathInvalid = QStringLiteral("备份包含无效或越界路径");
inline const QString kTargetConflict = QStringLiteral("目标路径与当前库文件冲突，未覆盖原库");
inline const QString kNotAPlainFolder = QStringLiteral("目录不是普通文件夹，原文件保持不变");
inline const QString kLibraryChangedDuringBackup = QStringLiteral("素材在备份期间发生变化，请停止录制后重试");

}  // namespace vantelo::backup
