/*
 * Covers a host widget with a barrier, places a content box on it and passes the closing value to
 * a waiting coroutine. Barrier presses and Escape go through maybeDismiss(), which asks the veto
 * before calling closeWith(); that completes the shared completion object, hides the route and
 * queues its deletion. The event filter makes the route follow its host's size, and
 * layoutContent() recomputes the box when the size, the limits or the content's layout change.
 */
#include "ui/widgets/modal_route.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>

#include "ui/theme/vantelo_theme.h"

namespace vantelo {

namespace {
// The first control inside `root` that takes the keyboard focus by Tab.
QWidget* firstFocusable(QWidget* root) {
  for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
    if (root->isAncestorOf(w) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->isHidden()) return w;
    // The focus chain is a ring through the whole window, so the walk ends at the first widget
    // outside `root`.
    if (!root->isAncestorOf(w)) break;
  }
  return nullptr;
}
}  // namespace

ModalRoute::ModalRoute(QWidget* host, QWidget* content, Placement placement, bool barrierDismissible)
    : QWidget(host),
      _host(host),
      _content(content),
      _placement(placement),
      _barrierDismissible(barrierDismissible),
      _completion(std::make_shared<RouteCompletion>()) {
  setAttribute(Qt::WA_StyledBackground);
  setThemeKind(this, "barrier");
  setFocusPolicy(Qt::StrongFocus);
  // Read before the focus moves below; closeWith() returns the focus to this widget if it still
  // exists.
  _previousFocus = QApplication::focusWidget();
  _content->setParent(this);
  _content->installEventFilter(this);
  if (host) {
    host->installEventFilter(this);
    setGeometry(host->rect());
  }
  show();
  raise();
  layoutContent();
  // Move the keyboard focus into the route: its first focusable control, else the route itself.
  QWidget* first = firstFocusable(_content);
  if (first) first->setFocus(Qt::PopupFocusReason);
  else setFocus(Qt::PopupFocusReason);
  QTimer::singleShot(0, this, [this] {
    if (!isClosed() && !_content->isAncestorOf(QApplication::focusWidget())) {
      if (QWidget* w = firstFocusable(_content)) w->setFocus(Qt::PopupFocusReason);
    }
  });
}

// Releases a waiting flow with an empty value if the route is destroyed while open; after
// closeWith() this changes nothing, as the first value wins.
ModalRoute::~ModalRoute() { _completion->complete({}); }

void ModalRoute::setMaxContentWidth(int width) {
  _maxContentWidth = width;
  layoutContent();
}

void ModalRoute::setMaxHeightFactor(double factor) {
  _maxHeightFactor = factor;
  layoutContent();
}

void ModalRoute::closeWith(QVariant value) {
  if (isClosed()) return;
  // Completing first makes isClosed() true before hide() and the focus change, so a nested attempt
  // to close returns early.
  _completion->complete(std::move(value));
  hide();
  if (_previousFocus) _previousFocus->setFocus(Qt::PopupFocusReason);
  // Deleted after the awaiting flow has resumed (both are queued, in this order), so the flow
  // can still read the route's fields when it resumes.
  QTimer::singleShot(0, this, [this] { deleteLater(); });
}

bool ModalRoute::maybeDismiss() {
  if (isClosed()) return false;
  if (_willPop && !_willPop()) return false;
  closeWith({});
  return true;
}

ModalRoute* ModalRoute::of(const QWidget* widget) {
  for (QWidget* w = const_cast<QWidget*>(widget); w; w = w->parentWidget()) {
    if (auto* route = qobject_cast<ModalRoute*>(w)) return route;
  }
  return nullptr;
}

void ModalRoute::mousePressEvent(QMouseEvent* event) {
  // Only presses on the barrier reach here; the content takes its own.
  if (!_content->geometry().contains(event->position().toPoint()) && _barrierDismissible) maybeDismiss();
  // Accepted even when the barrier does not dismiss, so the press does not travel on to the host.
  event->accept();
}

void ModalRoute::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (_barrierDismissible) maybeDismiss();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ModalRoute::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutContent();
}

bool ModalRoute::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _host && event->type() == QEvent::Resize) {
    setGeometry(_host->rect());
  } else if (watched == _content && event->type() == QEvent::LayoutRequest) {
    // The filter sees the request before the content handles it, so measuring waits until the
    // content has updated its own layout.
    QTimer::singleShot(0, this, [this] { layoutContent(); });
  }
  return QWidget::eventFilter(watched, event);
}

bool ModalRoute::focusNextPrevChild(bool next) {
  // Keep Tab inside the route: the page below is not reachable while it is shown.
  QWidget* current = QApplication::focusWidget();
  QWidget* candidate = current;
  for (int guard = 0; guard < 500; ++guard) {
    candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
    if (!candidate || candidate == current) break;
    if (_content->isAncestorOf(candidate) && candidate->isVisibleTo(this) && candidate->isEnabled() &&
        (candidate->focusPolicy() & Qt::TabFocus)) {
      candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  // Tab counts as handled even when no other control qualifies, which leaves the focus where it
  // is.
  return true;
}

void ModalRoute::layoutContent() {
  const QRect area = rect();
  if (area.isEmpty()) return;
  const int margin = _placement == Placement::centred ? 24 : 0;
  int width = area.width() - 2 * margin;
  if (_maxContentWidth > 0) width = std::min(width, _maxContentWidth);
  // Keeps at least 200 pixels, or the full area when that is narrower, even against the margins: a
  // centred route 220 wide gives 220 - 48 = 172, raised to 200.
  width = std::max(width, std::min(area.width(), 200));
  int maxHeight = area.height() - 2 * margin;
  if (_maxHeightFactor > 0) maxHeight = std::min(maxHeight, int(area.height() * _maxHeightFactor));
  int height = _content->hasHeightForWidth() ? _content->heightForWidth(width) : _content->sizeHint().height();
  // The lower bound is capped at maxHeight because std::clamp needs low <= high; content with a
  // taller minimum gets maxHeight.
  height = std::clamp(height, std::min(_content->minimumSizeHint().height(), maxHeight), maxHeight);
  height = std::min(height, maxHeight);
  if (_placement == Placement::centred) {
    _content->setGeometry(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2, width,
                          height);
  } else {
    // QRect::bottom() is y + height - 1, hence the 1: in an area 600 high, content 250 high starts
    // at 350 and ends flush with the edge.
    _content->setGeometry(area.x() + (area.width() - width) / 2, area.bottom() + 1 - height, width, height);
  }
}

}  // namespace vantelo
