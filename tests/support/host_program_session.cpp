/*
 * Runs the built program on its own X server and steers its window with xdotool. startServer() has
 * to come before startProgram(), which launches the program against the server held in `x`;
 * saveScreenshot() then grabs from that same server.
 */
#include "support/host_program_session.h"

#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include "support/test_support.h"

namespace vantelo::test {

QString HostProgramSession::missing() {
  // Stops at the first thing lacking: with both xdotool and ffmpeg absent, only xdotool is named.
  for (const char* tool : {"xdotool", "Xvfb", "ffmpeg"}) {
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
      return QStringLiteral("needs ") + QString::fromLatin1(tool);
    }
  }
  if (!QFile::exists(program())) return QStringLiteral("the vantelo program is not built");
  return {};
}

QString HostProgramSession::program() { return binDir() + QStringLiteral("/host/vantelo"); }

bool HostProgramSession::startServer() { return x.start(QSize(kWidth, kHeight)); }

bool HostProgramSession::startProgram(const QString& home) {
  // The process object is created once and kept, so a later call starts the same one again and its
  // `home` argument has no effect.
  if (!app) app = std::make_unique<e2e::AppProcess>(x, program(), home);
  if (!app->start()) return false;
  x.xdotool({QStringLiteral("windowmove"), app->windowId(), QStringLiteral("0"), QStringLiteral("0")});
  x.xdotool({QStringLiteral("windowsize"), app->windowId(), QString::number(kWidth), QString::number(kHeight)});
  QTest::qWait(1500);
  // Keys go to the window under the pointer: keep it over the window's top edge.
  x.xdotool({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("20"), QStringLiteral("click"),
             QStringLiteral("1")});
  QTest::qWait(300);
  return true;
}

bool HostProgramSession::saveScreenshot(const QString& path) const {
  return x.saveScreenshot(path, QRect(0, 0, kWidth, kHeight));
}

}  // namespace vantelo::test
