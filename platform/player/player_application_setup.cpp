#include "player_application_setup.h"

#include <QCoreApplication>
#include <QDir>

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

}  // namespace vantelo
