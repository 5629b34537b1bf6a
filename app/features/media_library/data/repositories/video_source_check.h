#pragma once

// The check a file picked as a video passes before the library copies it in (import, relocating
// the main video, adding an angle): nothing is copied and the library stays as it was when it
// fails.

#include <QString>
#include <qcoro/qcorotask.h>

#include "core/ports/video_probe.h"

namespace vantelo {

// The text of a picked file that is no readable video.
inline constexpr const char* kUnreadableVideoMessage = "暂时无法读取视频，请重新选择。原文件和练习记录仍保留。";

// Fails with StateError "源视频不存在：" + path when nothing is there (a dangling link too), and
// with StateError kUnreadableVideoMessage when the path is not a regular file after its links
// are followed (a folder, a device, a FIFO, a socket), is empty, or — when `probe` is set — cannot
// be played. The file checks run on a worker; the probe's reason goes to the log.
QCoro::Task<void> checkVideoSource(QString path, VideoProbe probe);

}  // namespace vantelo
