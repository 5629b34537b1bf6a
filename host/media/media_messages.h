#pragma once

// Error texts that more than one of the media module's readers gives (the cover frame, the
// playability check).

#include <QString>

namespace vantelo::media {

inline const QString kVideoDurationInvalid = QStringLiteral("视频时长无效");

}  // namespace vantelo::media
