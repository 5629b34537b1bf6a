/*
 * Stacks an optional title row, a scrolling body and an optional action bar, and reports the
 * height they need at a given width. The constructor makes the body and the bar, but the title row
 * waits for attach(), because its close button depends on whether the route can be dismissed.
 * showVaDialog() runs the sequence: find the host, create the route, attach the dialog, then wait
 * for the route's result.
 */
#include "ui/widgets/va_dialog.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/flow_row_layout.h"
#include "ui/widgets/modal_route.h"
#include "ui/widgets/va_accessibility.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/va_buttons.h"

namespace vantelo {

VaDialog::VaDialog(QString title, QWidget* content, QList<QPushButton*> actions, int maxWidth, bool showClose,
                   QWidget* parent)
    : QFrame(parent),
      _title(std::move(title)),
      _content(content),
      _actions(std::move(actions)),
      _maxWidth(maxWidth),
      _showClose(showClose) {
  setThemeKind(this, "dialog");
  setMaximumWidth(maxWidth);
  _layout = new QVBoxLayout(this);
  _layout->setContentsMargins(0, 0, 0, 0);
  _layout->setSpacing(0);

  _scroll = new QScrollArea(this);
  // Lets the body follow the viewport's width, so its content can wrap instead of needing the
  // horizontal scroll bar turned off below.
  _scroll->setWidgetResizable(true);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget;
  body->setProperty("vaKind", QStringLiteral("scrollBody"));
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(24, 8, 24, 20);
  bodyLayout->addWidget(_content);
  _scroll->setWidget(body);
  _layout->addWidget(_scroll, 1);

  if (!_actions.isEmpty()) {
    auto* bar = new QFrame(this);
    setThemeKind(bar, "dialogActions");
    auto* flow = new FlowRowLayout(bar, 8);
    flow->setContentsMargins(16, 12, 16, 12);
    for (QPushButton* button : _actions) {
      // Filled buttons in the bar use the accent instead of the theme's dark fill.
      if (button->property("vaKind").toString() == QLatin1String("filled")) setThemeKind(button, "filledAccent");
      flow->addWidget(button);
    }
    _actionBar = bar;
    _layout->addWidget(bar);
  }
}

QPushButton* VaDialog::actionButton(const QString& label, QVariant result, const char* kind) {
  auto* button = new QPushButton(label);
  setThemeKind(button, kind);
  button->setAutoDefault(false);
  button->setCursor(Qt::PointingHandCursor);
  // The route is looked up at the click because the button is made before its dialog has one. With
  // the button as context, the connection ends when the button is destroyed.
  QObject::connect(button, &QPushButton::clicked, button, [button, result] {
    if (ModalRoute* route = ModalRoute::of(button)) route->closeWith(result);
  });
  return button;
}

void VaDialog::attach(ModalRoute* route) {
  _route = route;
  // Without a route the dialog counts as dismissible, so showClose alone decides whether the close
  // button appears.
  buildTitleRow(route ? route->barrierDismissible() : true);
}

void VaDialog::buildTitleRow(bool routeDismissible) {
  // Only the first attach() builds the row; a later one replaces _route but leaves the row and its
  // close button as they are.
  if (_attached) return;
  _attached = true;
  const bool closable = _showClose && routeDismissible;
  // A null title with a close button still gets a row, where the heading's stretch keeps the
  // button at the right.
  if (_title.isNull() && !closable) return;
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(24, 16, 12, 4);
  auto* title = new HeadingLabel(_title, row);
  setTextRole(title, "dialogTitle");
  title->setWordWrap(true);
  title->setAccessibleName(_title);
  layout->addWidget(title, 1);
  if (closable) {
    _closeButton = makeIconButton(VaIcon::close, QStringLiteral("关闭面板"), row);
    connect(_closeButton, &QToolButton::clicked, this, [this] {
      if (_route) _route->maybeDismiss();
    });
    layout->addWidget(_closeButton, 0, Qt::AlignTop);
  }
  _titleRow = row;
  // The body and the bar are already in the layout, so index 0 puts the row above them.
  _layout->insertWidget(0, row);
}

int VaDialog::heightForWidth(int width) const {
  int h = 0;
  if (_titleRow) h += _titleRow->sizeHint().height();
  QWidget* body = _scroll->widget();
  // Asks the body itself rather than the scroll area, so the dialog wants room for its full
  // content and scrolls only when it gets less.
  h += body->hasHeightForWidth() ? body->heightForWidth(width) : body->sizeHint().height();
  if (_actionBar) h += _actionBar->heightForWidth(width);
  return h + 2;
}

QSize VaDialog::sizeHint() const {
  const int w = _maxWidth;
  return {w, heightForWidth(w)};
}

QCoro::Task<QVariant> showVaDialog(QWidget* context, VaDialog* dialog, bool barrierDismissible) {
  // The navigator is preferred as host; the window serves when the context is not under one.
  QWidget* host = Navigator::of(context);
  if (!host) host = context->window();
  auto* route = new ModalRoute(host, dialog, ModalRoute::Placement::centred, barrierDismissible);
  route->setMaxContentWidth(dialog->maxWidth());
  route->setMaxHeightFactor(0.9);
  dialog->attach(route);
  co_return co_await route->result();
}

}  // namespace vantelo
