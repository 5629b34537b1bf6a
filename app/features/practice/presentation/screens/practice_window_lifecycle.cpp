/*
 * Combines the application state with the window's visibility into one background flag.
 * Application signals and filtered window events both lead to update(), which recomputes the flag
 * from current values and reports only a change.
 */
#include "features/practice/presentation/screens/practice_window_lifecycle.h"

#include <QEvent>
#include <QGuiApplication>

namespace vantelo {

PracticeWindowLifecycle::PracticeWindowLifecycle(QWidget* screen, Report report)
    : QObject(screen), _screen(screen), _report(std::move(report)) {
  // Needed beside the event filter, since the application state can change without a window event.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { update(); });
}

PracticeWindowLifecycle::~PracticeWindowLifecycle() {
  if (_window) _window->removeEventFilter(this);
}

void PracticeWindowLifecycle::attach() {
  QWidget* window = _screen ? _screen->window() : nullptr;
  // Also covers a repeated call for the same window, which leaves the filter as it is.
  if (window == _window) return;
  if (_window) _window->removeEventFilter(this);
  _window = window;
  if (_window) _window->installEventFilter(this);
  update();
}

bool PracticeWindowLifecycle::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _window) {
    switch (event->type()) {
      case QEvent::WindowStateChange:
      case QEvent::Show:
      case QEvent::Hide:
        update();
        break;
      default:
        break;
    }
  }
  // The filter only observes: the base returns false, so the window still gets its event.
  return QObject::eventFilter(watched, event);
}

void PracticeWindowLifecycle::update() {
  const Qt::ApplicationState app = QGuiApplication::applicationState();
  const bool appAway = app == Qt::ApplicationHidden || app == Qt::ApplicationSuspended;
  // Before the window was attached and shown once, there is nothing to be behind.
  const bool windowAway = _window && (!_window->isVisible() || _window->isMinimized());
  const bool background = appAway || windowAway;
  if (background == _background) return;
  // Stored before reporting, so background() already gives the new value inside the callback.
  _background = background;
  if (_report) _report(background ? Qt::ApplicationHidden : Qt::ApplicationActive);
}

}  // namespace vantelo
