#pragma once

// Drives a real application on an X server of its own: synthetic keys and clicks (xdotool,
// through the XTEST extension), window lookup, screenshots, and finding controls on a
// screenshot by their theme colours. Shared by the end-to-end suites of the program.

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace vantelo::e2e {

// Calls `done` every 200 ms until it answers true or the time is up; answers its last answer.
bool poll(const std::function<bool()>& done, int timeoutMs = 20000);

// A private X server (Xvfb picks a free display number itself), so that windows of other
// programs on a shared test display never receive this test's input.
class XServer {
 public:
  XServer() = default;
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // Starts a screen of `size`; answers whether it is ready.
  bool start(QSize size = QSize(1920, 1080));
  QString display() const { return _display; }
  // The environment of programs shown on this server (DISPLAY set, no platform override).
  QProcessEnvironment environment() const;

  // Runs xdotool; answers its standard output (trimmed), or nullopt when it failed.
  std::optional<QString> xdotool(const QStringList& args, int timeoutMs = 10000) const;
  void click(QPoint at, int button = 1) const;
  void key(const QString& keys) const;
  void typeText(const QString& text) const;
  // Ids of the visible windows of a process.
  QStringList windowsOf(qint64 pid) const;
  QRect windowGeometry(const QString& id) const;
  // Gives a window the keyboard (no window manager runs here) and keeps the pointer over it.
  void focusWindow(const QString& id) const;
  // A picture of the whole screen (null when the grab failed), by the grab helper program.
  QImage grabScreen() const;
  // Saves the `area` of the screen as an image file (ffmpeg's x11grab); false when it failed.
  bool saveScreenshot(const QString& path, QRect area) const;

 private:
  QProcess _server;
  QString _display;
};

// Bounding boxes of the connected areas of exactly `colour` inside `region` that are at least
// `minWidth` wide and `minHeight` high: the fills of buttons, cards and covers (text drawn on a
// fill leaves holes in it but does not split it), not the strokes of text.
std::vector<QRect> solidBoxes(const QImage& image, QRect region, QRgb colour, int minWidth, int minHeight = 12);

// One running application process on the server.
class AppProcess {
 public:
  AppProcess(const XServer& server, QString program, QString home);
  ~AppProcess();
  // Starts the program with HOME set to the home folder; answers when its main window is shown.
  bool start(const QStringList& arguments = {});
  QRect geometry() const { return _geometry; }
  // The main window's id now: the toolkit makes the native window anew when the first video
  // picture (an OpenGL surface) joins it, so the id seen at start may be gone.
  QString windowId() const;
  // The visible windows of the process now.
  QStringList windows() const;
  // Waits for a window of the process, not among `before`, of a dialog's size (a file dialog),
  // gives it the keyboard and answers its id.
  std::optional<QString> waitForDialog(const QStringList& before, int timeoutMs = 20000) const;
  // Quits with the desktop's quit key and waits for the exit; answers the exit code (-1: it
  // did not end by itself in time, or it crashed).
  int quit(int timeoutMs = 30000);
  // Waits for the program to end by itself; the exit code as for quit().
  int waitForExit(int timeoutMs = 30000);
  // Asks the program to end (SIGTERM) and waits; answers whether it ended in time.
  bool terminate(int timeoutMs = 10000);
  // The exit code of a program that has ended.
  int exitCode() const { return _process.exitCode(); }
  bool running() const { return _process.state() != QProcess::NotRunning; }
  QString output();

 private:
  const XServer& _server;
  QString _program;
  QString _home;
  QProcess _process;
  QRect _geometry;
  mutable QString _window;
};

}  // namespace vantelo::e2e
