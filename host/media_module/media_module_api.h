#pragma once

// The media module: the mpv video player, the camera and the FFmpeg work of the "vantelo/beats" and
// "vantelo/thumbnails" channels, built as one shared object that the program opens when it first
// needs one of them (or on a worker shortly after start-up). Loading libmpv, the FFmpeg libraries
// and their dependencies takes longer than the rest of start-up, and the library screen needs
// none of them.
//
// The module is linked against the application library the program has already loaded, so both
// share one copy of the application's code and state (the worker pool, error types, ports).

#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

namespace vantelo {

class CameraComponentFactory;
class VideoPlayerComponentFactory;

// Bumped whenever a member below changes, so a stale module left beside a newer program is
// refused instead of called with the wrong layout.
inline constexpr int kMediaModuleApiVersion = 2;

struct MediaModuleApi {
  int version;
  // The module's mpv player factory (pitch-preserving playback installed); lives as long as
  // the process.
  VideoPlayerComponentFactory* (*playerFactory)();
  // The channel handlers, with the arguments, replies and errors of their channels.
  QCoro::Task<QVariant> (*beatsCall)(QString method, QVariant arguments);
  QCoro::Task<QVariant> (*thumbnailsCall)(QString method, QVariant arguments);
  // The module's camera factory (FFmpeg capture devices, H.264 MP4 recording); lives as long
  // as the process.
  CameraComponentFactory* (*cameraFactory)();
};

// The module's one exported symbol.
inline constexpr const char* kMediaModuleEntry = "vantelo_media_module_api";
using MediaModuleEntry = const MediaModuleApi* (*)();

}  // namespace vantelo
