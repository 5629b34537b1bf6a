/*
 * Starts a throwaway Xvfb display, runs a program on it and plays the user from outside by running
 * command-line tools. An XServer must have started before an AppProcess is started on it, because
 * its environment() carries the DISPLAY value into the program and into each tool. AppProcess
 * finds windows by process id and measures them through the server, and it remembers the id of the
 * main one. Waiting for windows goes through poll(), since nothing here is notified when a window
 * appears. Screenshots from grabScreen() are in the pixel format that solidBoxes() reads.
 */
#include "support/x_driver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>

namespace vantelo::e2e {

// The limit is only checked between calls, so a slow `done` can make the whole wait longer than
// timeoutMs.
bool poll(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < timeoutMs) {
    if (done()) return true;
    QThread::msleep(200);
  }
  // One last try after the deadline: it catches a change during the final sleep, and means `done`
  // runs even with a timeout of 0.
  return done();
}

XServer::~XServer() {
  if (_server.state() == QProcess::NotRunning) return;
  _server.terminate();
  if (!_server.waitForFinished(5000)) {
    _server.kill();
    _server.waitForFinished(5000);
  }
}

bool XServer::start(QSize size) {
  // Xvfb writes the number of the display it found free to the descriptor it is given.
  _server.setProcessChannelMode(QProcess::SeparateChannels);
  // Only the display number may arrive on standard output, so the server's messages are kept apart
  // and dropped.
  _server.setStandardErrorFile(QProcess::nullDevice());
  _server.start(QStringLiteral("Xvfb"),
                {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                 QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()), QStringLiteral("-nolisten"),
                 QStringLiteral("tcp")});
  if (!_server.waitForStarted(5000)) return false;
  QByteArray number;
  QElapsedTimer t;
  t.start();
  // The number may come in pieces, and only the newline proves it complete: "1" followed by "2\n"
  // is display :12, not :1.
  while (!number.contains('\n') && t.elapsed() < 15000) {
    if (!_server.waitForReadyRead(500) && _server.state() == QProcess::NotRunning) return false;
    number += _server.readAllStandardOutput();
  }
  if (!number.contains('\n')) return false;
  _display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
  // A known number does not yet prove that clients can connect, so a harmless query is repeated
  // until it succeeds.
  return poll([this] { return xdotool({QStringLiteral("getdisplaygeometry")}).has_value(); }, 10000);
}

QProcessEnvironment XServer::environment() const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), _display);
  // A platform chosen for the test process itself, or a Wayland session, would otherwise draw the
  // program's windows somewhere other than on this display.
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  return env;
}

std::optional<QString> XServer::xdotool(const QStringList& args, int timeoutMs) const {
  QProcess p;
  p.setProcessEnvironment(environment());
  p.start(QStringLiteral("xdotool"), args);
  if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    // The wait also fails when xdotool could not be started; only one that is still running after
    // the timeout has to be killed.
    if (p.state() != QProcess::NotRunning) {
      p.kill();
      p.waitForFinished(2000);
    }
    return std::nullopt;
  }
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void XServer::click(QPoint at, int button) const {
  xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
  // Gives the program time to handle the pointer's arrival before the button goes down.
  QThread::msleep(120);
  xdotool({QStringLiteral("click"), QString::number(button)});
  QThread::msleep(200);
}

void XServer::key(const QString& keys) const {
  // Several keys, separated by blanks, are pressed one after the other.
  xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")} +
          keys.split(QLatin1Char(' '), Qt::SkipEmptyParts));
  QThread::msleep(200);
}

void XServer::typeText(const QString& text) const {
  // The longer limit allows for the delay per key: 1000 characters at 25 ms already take about 25
  // s.
  xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("25"), text}, 30000);
  QThread::msleep(200);
}

QStringList XServer::windowsOf(qint64 pid) const {
  const auto out = xdotool(
      {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)});
  // A failed search and a process without visible windows look the same to the caller: an empty
  // list.
  if (!out || out->isEmpty()) return {};
  return out->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QRect XServer::windowGeometry(const QString& id) const {
  const auto out = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
  if (!out) return {};
  int x = 0, y = 0, w = 0, h = 0;
  for (const QString& line : out->split(QLatin1Char('\n'))) {
    const QString value = line.section(QLatin1Char('='), 1);
    if (line.startsWith(QLatin1String("X="))) x = value.toInt();
    if (line.startsWith(QLatin1String("Y="))) y = value.toInt();
    if (line.startsWith(QLatin1String("WIDTH="))) w = value.toInt();
    if (line.startsWith(QLatin1String("HEIGHT="))) h = value.toInt();
  }
  return {x, y, w, h};
}

void XServer::focusWindow(const QString& id) const {
  const QRect g = windowGeometry(id);
  // A window that has vanished yields a null rectangle of width 0; the pointer then stays where it
  // is.
  if (g.width() > 0) {
    xdotool({QStringLiteral("mousemove"), QString::number(g.center().x()), QString::number(g.top() + 12)});
  }
  xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}, 5000);
  QThread::msleep(150);
}

QImage XServer::grabScreen() const {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("screen.png"));
  QProcess p;
  p.setProcessEnvironment(environment());
  p.start(qEnvironmentVariable("VANTELO_E2E_GRAB"), {path});
  if (!p.waitForFinished(20000) || p.exitCode() != 0) return {};
  // The picture is loaded before `dir` removes its file, and converted to 32 bits per pixel
  // because solidBoxes() reads each row as QRgb values.
  return QImage(path).convertToFormat(QImage::Format_RGB32);
}

bool XServer::saveScreenshot(const QString& path, QRect area) const {
  QProcess p;
  p.setProcessEnvironment(environment());
  p.start(QStringLiteral("ffmpeg"),
          {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
           QStringLiteral("-f"), QStringLiteral("x11grab"), QStringLiteral("-video_size"),
           QStringLiteral("%1x%2").arg(area.width()).arg(area.height()), QStringLiteral("-i"),
           QStringLiteral("%1+%2,%3").arg(_display).arg(area.x()).arg(area.y()), QStringLiteral("-frames:v"),
           QStringLiteral("1"), path});
  if (!p.waitForFinished(20000)) {
    p.kill();
    p.waitForFinished(2000);
    return false;
  }
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The image must have 32-bit pixels, as grabScreen() delivers. Boxes come in the order in which a
// row-by-row scan first meets their areas.
std::vector<QRect> solidBoxes(const QImage& image, QRect region, QRgb colour, int minWidth, int minHeight) {
  // Clipping keeps every pixel read inside the image; a null image leaves an empty region and so
  // no boxes.
  region = region.intersected(image.rect());
  std::vector<QRect> boxes;
  if (region.isEmpty()) return boxes;
  // Alpha is masked out on both sides, so 0xFF336699 and 0x00336699 count as the same colour.
  const QRgb wanted = colour & 0xFFFFFF;
  const int w = region.width();
  const int h = region.height();
  auto matches = [&](int x, int y) {
    return (reinterpret_cast<const QRgb*>(image.constScanLine(region.top() + y))[region.left() + x] & 0xFFFFFF) ==
           wanted;
  };
  std::vector<char> seen(size_t(w) * size_t(h), 0);
  // An explicit stack instead of recursion, as one area can cover a whole 1920x1080 screen, about
  // two million pixels.
  std::vector<QPoint> stack;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (seen[size_t(y) * w + x] || !matches(x, y)) continue;
      // Flood fill of one connected area (4-neighbourhood).
      int left = x, right = x, top = y, bottom = y;
      seen[size_t(y) * w + x] = 1;
      stack.push_back({x, y});
      while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
        const QPoint next[] = {{p.x() + 1, p.y()}, {p.x() - 1, p.y()}, {p.x(), p.y() + 1}, {p.x(), p.y() - 1}};
        for (const QPoint& n : next) {
          if (n.x() < 0 || n.y() < 0 || n.x() >= w || n.y() >= h) continue;
          char& mark = seen[size_t(n.y()) * w + n.x()];
          if (mark || !matches(n.x(), n.y())) continue;
          // Marked when pushed, not when popped, so that no pixel enters the stack twice through
          // different neighbours.
          mark = 1;
          stack.push_back(n);
        }
      }
      // Moves the box from region to image coordinates. Both corners are inclusive: with the
      // region at x 100, left 3 and right 7 become 103 to 107, a width of 5.
      const QRect box(QPoint(left, top) + region.topLeft(), QPoint(right, bottom) + region.topLeft());
      if (box.width() >= minWidth && box.height() >= minHeight) boxes.push_back(box);
    }
  }
  return boxes;
}

// Keeps a reference to the server, which must therefore outlive this object.
AppProcess::AppProcess(const XServer& server, QString program, QString home)
    : _server(server), _program(std::move(program)), _home(std::move(home)) {}

AppProcess::~AppProcess() {
  if (_process.state() != QProcess::NotRunning) {
    _process.kill();
    _process.waitForFinished(5000);
  }
}

bool AppProcess::start(const QStringList& arguments) {
  QProcessEnvironment env = _server.environment();
  env.insert(QStringLiteral("HOME"), _home);
  for (const char* name :
       {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR", "XDG_STATE_HOME"}) {
    // isolateHome() sets these for the test process and they would be inherited; without them the
    // program falls back to folders under its own HOME.
    env.remove(QString::fromLatin1(name));
  }
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  _process.setProcessEnvironment(env);
  _process.setProcessChannelMode(QProcess::MergedChannels);
  _process.start(_program, arguments);
  if (!_process.waitForStarted(10000)) return false;
  _window.clear();
  const bool shown = poll(
      [this] {
        const QStringList ids = _server.windowsOf(_process.processId());
        for (const QString& id : ids) {
          const QRect g = _server.windowGeometry(id);
          // The size keeps small windows from being taken for the main one. The geometry is stored
          // only here, so geometry() does not follow later moves or resizes.
          if (g.width() >= 400 && g.height() >= 300) {
            _window = id;
            _geometry = g;
            return true;
          }
        }
        return false;
      },
      30000);
  if (!shown) return false;
  _server.focusWindow(_window);
  return true;
}

// Keeps the remembered id while that window is visible, otherwise adopts the largest visible one.
// With no window to measure, the old id is returned unchanged.
QString AppProcess::windowId() const {
  const QStringList ids = windows();
  if (ids.contains(_window)) return _window;
  int largest = 0;
  for (const QString& id : ids) {
    const QRect g = _server.windowGeometry(id);
    if (g.width() * g.height() > largest) {
      largest = g.width() * g.height();
      _window = id;
    }
  }
  return _window;
}

QStringList AppProcess::windows() const { return _server.windowsOf(_process.processId()); }

std::optional<QString> AppProcess::waitForDialog(const QStringList& before, int timeoutMs) const {
  QString dialog;
  const bool shown = poll(
      [&] {
        for (const QString& id : windows()) {
          // Asks for the main window afresh in each round: if it was recreated after `before` was
          // taken, its new id is missing from that list and would pass for the dialog.
          if (id == windowId() || before.contains(id)) continue;
          const QRect g = _server.windowGeometry(id);
          // A file dialog, not a tooltip or a popup list.
          if (g.width() >= 300 && g.height() >= 200) {
            dialog = id;
            return true;
          }
        }
        return false;
      },
      timeoutMs);
  if (!shown) return std::nullopt;
  QThread::msleep(400);  // its first frame and its initial focus
  _server.focusWindow(dialog);
  return dialog;
}

int AppProcess::quit(int timeoutMs) {
  // The shortcut goes to whichever window has the keyboard, so the main one must get it first.
  _server.focusWindow(windowId());
  _server.key(QStringLiteral("ctrl+q"));
  return waitForExit(timeoutMs);
}

int AppProcess::waitForExit(int timeoutMs) {
  if (!_process.waitForFinished(timeoutMs)) return -1;
  return _process.exitStatus() == QProcess::NormalExit ? _process.exitCode() : -1;
}

bool AppProcess::terminate(int timeoutMs) {
  // waitForFinished() answers false for a process that is not running, so one that has already
  // ended is handled here.
  if (_process.state() == QProcess::NotRunning) return true;
  _process.terminate();
  return _process.waitForFinished(timeoutMs);
}

// Reading empties the buffer: each call returns only what arrived since the last one, with
// standard output and errors mixed.
QString AppProcess::output() { return QString::fromUtf8(_process.readAll()); }

}  // namespace vantelo::e2e
