#pragma once

// Error texts of playback shared by the player adapter and the host's lazily loaded media module.

#include <QString>

namespace vantelo {

inline const QString kNoVideoPlayerComponent = QStringLiteral("没有可用的视频播放组件");

}  // namespace vantelo
