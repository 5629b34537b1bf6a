// The entry point of the media module (see media_module_api.h).

#include "core/ports/camera_component.h"
#include "core/ports/media_player_factory.h"
#include "ffmpeg_camera_factory.h"
#include "media/media_channels.h"
#include "media_module/media_module_api.h"
#include "mpv_video_player_factory.h"
#include "pitch_preserving_playback.h"

namespace vantelo {
namespace {

VideoPlayerComponentFactory* modulePlayerFactory() {
  static MpvVideoPlayerFactory factory;  // lives as long as the process, like every player
  return &factory;
}

CameraComponentFactory* moduleCameraFactory() {
  static camera::FfmpegCameraFactory factory;  // lives as long as the process, like every camera
  return &factory;
}

const MediaModuleApi moduleApi{
    kMediaModuleApiVersion,       &modulePlayerFactory, &media::handleBeatsCall,
    &media::handleThumbnailsCall, &moduleCameraFactory,
};

}  // namespace
}  // namespace vantelo

extern "C" __attribute__((visibility("default"))) const vantelo::MediaModuleApi* vantelo_media_module_api() {
  // Every player this module creates keeps its pitch at changed rates.
  vantelo::installPitchPreservingPlayback();
  return &vantelo::moduleApi;
}
