#pragma once

// Error texts of the tempo analysis shared by the application, the host's audio extraction and
// the command-line tool.

#include <QString>

namespace vantelo {

inline const QString kBeatVideoNotFound = QStringLiteral("找不到视频文件");

}  // namespace vantelo
