/*
 * Keeps a stack of framed pages in one widget, with modal routes and a snack bar as further
 * children above them. Changes to the stack end in showTop(), which makes the last entry current,
 * moves the focus into it, lifts the snack bar and announces the page. Going back by key runs from
 * keyPressEvent() through maybePop() and its guard to remove(), unless a modal route is open. The
 * snack bar is a single reused widget: a new message overwrites the old text, action and timer.
 */
#include "ui/widgets/navigator.h"

#include <QChildEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>

#include "core/logging.h"
#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/desktop_window_frame.h"
#include "ui/widgets/modal_route.h"

namespace vantelo {

Navigator::Navigator(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("vaNavigator"));
  _stack = new QStackedLayout(this);
  _stack->setContentsMargins(0, 0, 0, 0);
  _snackBar = new SnackBar(this);
}

Navigator::~Navigator() = default;

Navigator* Navigator::of(const QWidget* widget) {
  for (QWidget* w = const_cast<QWidget*>(widget); w; w = w->parentWidget()) {
    if (auto* nav = qobject_cast<Navigator*>(w)) return nav;
  }
  return nullptr;
}

// Drops the existing pages without asking their guards. The list is emptied before push(), so the
// new page lands at index 0, the position that maybePop() and remove() leave alone.
void Navigator::setRoot(QWidget* page) {
  for (auto& entry : _pages) {
    if (entry.frame) {
      _stack->removeWidget(entry.frame);
      entry.frame->deleteLater();
    }
  }
  _pages.clear();
  push(page);
}

void Navigator::push(QWidget* page) {
  auto* frame = new DesktopWindowFrame(page);
  _pages.push_back({page, frame});
  _stack->addWidget(frame);
  showTop();
}

void Navigator::replaceTop(QWidget* page) {
  if (_pages.empty()) {
    push(page);
    return;
  }
  // A copy, because pop_back() destroys the entry while its frame is still needed below.
  Entry old = _pages.back();
  _pages.pop_back();
  // The new page is shown before the old frame leaves the stack, so the page underneath does not
  // become current in between. With a single page this replaces the root.
  push(page);
  if (old.frame) {
    _stack->removeWidget(old.frame);
    old.frame->deleteLater();
  }
}

bool Navigator::maybePop() {
  if (_pages.size() <= 1) return false;
  QWidget* top = _pages.back().page;
  // PopGuard is not a QObject, so dynamic_cast finds it; pages without one can always be left.
  if (auto* guard = dynamic_cast<PopGuard*>(top); guard && !guard->mayPop()) return false;
  remove(top);
  return true;
}

void Navigator::remove(QWidget* page) {
  // Starts at 1, so the root is never removed; passing the root or an unknown page does nothing.
  for (size_t i = 1; i < _pages.size(); ++i) {
    if (_pages[i].page == page) {
      QPointer<QWidget> frame = _pages[i].frame;
      _pages.erase(_pages.begin() + long(i));
      if (frame) {
        _stack->removeWidget(frame);
        // Hidden at once; deleted from the event loop so a page can pop itself from its own slot.
        frame->hide();
        frame->deleteLater();
      }
      // Also runs when the removed page was below the top, in which case topPageChanged repeats
      // the current page.
      showTop();
      return;
    }
  }
}

QWidget* Navigator::topPage() const { return _pages.empty() ? nullptr : _pages.back().page.data(); }

ModalRoute* Navigator::topRoute() const {
  const QObjectList& kids = children();
  // Later children are stacked higher and raise() moves a widget to the end of the list, so
  // searching backwards finds the topmost route first. Closed routes awaiting deletion are
  // skipped.
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    if (auto* route = qobject_cast<ModalRoute*>(*it); route && !route->isClosed()) return route;
  }
  return nullptr;
}

void Navigator::showTop() {
  if (_pages.empty()) return;
  Entry& top = _pages.back();
  if (top.frame) {
    _stack->setCurrentWidget(top.frame);
    // Focus already inside the page stays on its control.
    if (top.page && !top.page->isAncestorOf(focusWidget())) top.page->setFocus(Qt::OtherFocusReason);
  }
  _snackBar->raise();
  Q_EMIT topPageChanged(top.page);
}

void Navigator::showSnackBar(const QString& text, int durationMs) { _snackBar->showMessage(text, durationMs); }

void Navigator::showSnackBar(const QString& text, int durationMs, const QString& action, std::function<void()> run) {
  _snackBar->showMessage(text, durationMs, action, std::move(run));
}

void Navigator::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _snackBar->reposition();
}

void Navigator::keyPressEvent(QKeyEvent* event) {
  // Escape and Alt+Left go back, as the back button of the page does.
  if (event->key() == Qt::Key_Escape || (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier)) {
    // With a route open the key is consumed but no page is popped, so a page cannot vanish beneath
    // its dialog.
    if (!topRoute()) maybePop();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void Navigator::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  // Snack bars float above pages and modal routes alike.
  if (event->added() && _snackBar && event->child() != _snackBar) {
    // Deferred because a new child may raise itself after this event, as ModalRoute does in its
    // constructor. Using the bar as context cancels the call if it is deleted.
    QTimer::singleShot(0, _snackBar, [bar = _snackBar] { bar->raise(); });
  }
}

SnackBar::SnackBar(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_StyledBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setThemeKind(this, "snackBar");
  setAccessibleName(QStringLiteral("snackBar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 16, 12);
  _label = new QLabel(this);
  _label->setWordWrap(true);
  row->addWidget(_label, 1);
  _action = new QPushButton(this);
  _action->setObjectName(QStringLiteral("snackBarAction"));
  _action->setCursor(Qt::PointingHandCursor);
  _action->hide();
  row->addWidget(_action);
  _close = new QPushButton(QStringLiteral("✕"), this);
  _close->setObjectName(QStringLiteral("snackBarClose"));
  _close->setToolTip(QStringLiteral("关闭"));
  _close->setCursor(Qt::PointingHandCursor);
  _close->hide();
  row->addWidget(_close);
  connect(_action, &QPushButton::clicked, this, &SnackBar::triggerAction);
  connect(_close, &QPushButton::clicked, this, &SnackBar::dismiss);
  _timer = new QTimer(this);
  _timer->setSingleShot(true);
  connect(_timer, &QTimer::timeout, this, &SnackBar::dismiss);
  hide();
}

void SnackBar::showMessage(const QString& text, int durationMs) { showMessage(text, durationMs, QString(), {}); }

void SnackBar::showMessage(const QString& text, int durationMs, const QString& action, std::function<void()> run) {
  // A trace of what the window told the user (vantelo.shell.debug), for reading a run back.
  qCDebug(lcShell).noquote() << "snack bar:" << text << (action.isEmpty() ? QString() : u'[' + action + u']');
  _label->setText(text);
  const bool withAction = !action.isEmpty();
  // Without a label there is no button to press, so `run` is dropped and an earlier message's
  // action is cleared.
  _run = withAction ? std::move(run) : std::function<void()>();
  _action->setText(action);
  _action->setVisible(withAction);
  _close->setVisible(durationMs <= 0);
  // A plain message lets clicks through to the page under it; buttons need the clicks.
  setAttribute(Qt::WA_TransparentForMouseEvents, !withAction && durationMs > 0);
  reposition();
  show();
  raise();
  if (durationMs > 0) {
    // Restarts a running timer, so a replacing message gets its full duration.
    _timer->start(durationMs);
  } else {
    // Otherwise the timer of an earlier message would hide this persistent one.
    _timer->stop();
  }
}

QString SnackBar::actionText() const { return isVisible() && _action->isVisible() ? _action->text() : QString(); }

bool SnackBar::persistent() const { return isVisible() && !_timer->isActive(); }

void SnackBar::triggerAction() {
  // Taken out before dismiss(), which clears _run. Hiding first also lets the action show a new
  // message that stays visible.
  std::function<void()> run = std::move(_run);
  dismiss();
  if (run) run();
}

void SnackBar::dismiss() {
  _timer->stop();
  _run = {};
  hide();
}

QString SnackBar::text() const { return isVisible() ? _label->text() : QString(); }

void SnackBar::reposition() {
  QWidget* host = parentWidget();
  if (!host) return;
  // Leaves 16 pixels on each side of the host, up to 640 wide. A host 1000 wide allows 640; with a
  // size hint of 400 the bar is 400 wide at x = 300. A host 300 wide allows 268, which overrides
  // the 280 minimum and puts the bar at x = 16.
  const int width = std::min(640, host->width() - 32);
  _label->setMaximumWidth(width - 32);
  adjustSize();
  const int w = std::min(width, std::max(sizeHint().width(), 280));
  // The label wraps, so the height depends on the chosen width; the size hint serves when the
  // layout reports no such height.
  const int h = heightForWidth(w) > 0 ? heightForWidth(w) : sizeHint().height();
  setGeometry((host->width() - w) / 2, host->height() - h - 24, w, h);
}

void showSnackBar(const QWidget* context, const QString& text, int durationMs) {
  if (Navigator* nav = Navigator::of(context)) nav->showSnackBar(text, durationMs);
}

bool showSnackBar(const QWidget* context, const QString& text, int durationMs, const QString& action,
                  std::function<void()> run) {
  Navigator* nav = Navigator::of(context);
  if (!nav) return false;
  nav->showSnackBar(text, durationMs, action, std::move(run));
  return true;
}

}  // namespace vantelo
