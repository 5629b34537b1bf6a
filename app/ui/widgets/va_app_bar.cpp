/*
 * Lays out a fixed-height row of a back button and a heading that takes the remaining width.
 */
#include "ui/widgets/va_app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/va_accessibility.h"
#include "ui/widgets/va_buttons.h"

namespace vantelo {

VaAppBar::VaAppBar(const QString& title, QWidget* parent) : QFrame(parent) {
  setThemeKind(this, "appBar");
  setFixedHeight(60);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 16, 0);
  row->setSpacing(4);
  _back = makeIconButton(VaIcon::back, QStringLiteral("返回"), this);
  connect(_back, &QToolButton::clicked, this, [this] {
    // Looked up at each click, since the bar can be built before it is placed under a navigator;
    // without one the click does nothing.
    if (Navigator* nav = Navigator::of(this)) nav->maybePop();
  });
  row->addWidget(_back);
  _title = new HeadingLabel(title, this);
  setTextRole(_title, "appBarTitle");
  _title->setAccessibleName(title);
  row->addWidget(_title, 1);
}

}  // namespace vantelo
