#pragma once

// Whether the practice screen's window is in the background as a desktop means it: hidden or
// minimised (or the application hidden or suspended, on a platform that reports that). A window
// that only lost the keyboard focus — to a dialog of another program, or a window beside it —
// is still in front of the dancer, so playback and a running take go on.
//
// The watcher reports each change once: Qt::ApplicationHidden when the window goes to the
// background, Qt::ApplicationActive when it is back.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace vantelo {

class PracticeWindowLifecycle : public QObject {
  Q_OBJECT

 public:
  using Report = std::function<void(Qt::ApplicationState)>;

  // Watches the window that shows `screen` once attach() is called.
  PracticeWindowLifecycle(QWidget* screen, Report report);
  ~PracticeWindowLifecycle() override;

  // Follows the screen's current window (call when the screen is shown: it may have moved).
  void attach();
  bool background() const { return _background; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void update();

  QPointer<QWidget> _screen;
  QPointer<QWidget> _window;
  Report _report;
  bool _background = false;
};

}  // namespace vantelo
