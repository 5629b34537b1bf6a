#pragma once

// The real `vantelo` program on an X server of its own, as the host end-to-end suites drive it:
// a 1280 × 860 screen with the program's window placed at its origin at that size (no window
// manager runs), so that screenshots and pointer positions are window coordinates.

#include <QString>
#include <memory>

#include "support/x_driver.h"

namespace vantelo::test {

class HostProgramSession {
 public:
  static constexpr int kWidth = 1280, kHeight = 860;

  // What this machine lacks to run the program (xdotool, Xvfb, ffmpeg, the built program);
  // empty when nothing.
  static QString missing();
  // The built program.
  static QString program();

  // Starts the X server; false when it could not.
  bool startServer();
  // Starts the program with HOME `home`, places its window, waits for its first frames and
  // clicks its top edge so it has the keyboard; false when no window appeared.
  bool startProgram(const QString& home);
  // Saves the window's picture; false when the grab failed.
  bool saveScreenshot(const QString& path) const;

  e2e::XServer x;
  std::unique_ptr<e2e::AppProcess> app;
};

}  // namespace vantelo::test
