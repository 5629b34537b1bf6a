#include "register_video_player.h"

#include <QCoreApplication>
#include <QDir>
#include <clocale>

#include "core/ports/media_player_factory.h"
#include "mpv_video_player_factory.h"
#include "pitch_preserving_playback.h"
#include "playback_timing_component.h"

namespace vantelo {

void prepareVideoPlayerApplication() {
  // Shared OpenGL contexts start the OpenGL driver while the application object is made (about
  // 0.1 s with a software rasterizer). Without a GPU render node the players draw in software
  // anyway (see mpvPrefersSoftwareRendering), so the contexts are asked for only when a GPU is
  // there or OpenGL rendering is forced.
  const QByteArray forced = qgetenv("VANTELO_PLAYER_RENDER");
  if (forced == "software") return;
  const bool gpu = !QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty();
  if (gpu || forced == "opengl") QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void registerVideoPlayerComponents(ChannelRegistry& channels) {
  // The application object resets the numeric locale from the environment; libmpv needs "C".
  std::setlocale(LC_NUMERIC, "C");
  installPitchPreservingPlayback();
  static MpvVideoPlayerFactory factory;  // lives as long as the process, like every player
  setVideoPlayerComponentFactory(&factory);
  registerPlaybackTimingComponent(channels);
}

}  // namespace vantelo
