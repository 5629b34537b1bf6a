#pragma once

// Error texts of the practice screen that more than one of its flows shows (the open, the
// player's tick). UTF-8; make a QString with QString::fromUtf8.

namespace vantelo {

inline constexpr char kPlayerCannotOpenFile[] =
    "播放器无法打开这个文件。请确认视频已完整下载；也可以重新选择同一段舞蹈的"
    "兼容版本（MP4，H.264 视频和 AAC 音频）。";

}  // namespace vantelo
