/*
 * Shows one tab whose check mark, text colour, weight and underline follow _selected. A click runs
 * the action given at construction and does not change the selection; the owner does that through
 * setSelected(), which restyles the tab in applyState().
 */
#include "ui/widgets/va_mode_tab.h"

#include "ui/theme/vantelo_colors.h"
#include "ui/widgets/va_accessibility.h"
#include "ui/widgets/va_icons.h"

namespace vantelo {

VaModeTab::VaModeTab(QString label, bool selected, std::function<void()> action, QWidget* parent)
    : QPushButton(label, parent), _selected(selected), _action(std::move(action)) {
  markAsToggleButton(this);
  setCheckable(true);
  setAutoDefault(false);
  setCursor(Qt::PointingHandCursor);
  setMinimumSize(56, 44);
  setAccessibleName(label);
  connect(this, &QPushButton::clicked, this, [this] {
    // Calling an empty std::function would throw, so a tab without an action ignores the click.
    if (_action) _action();
  });
  applyState();
}

void VaModeTab::setSelected(bool selected) {
  _selected = selected;
  applyState();
}

void VaModeTab::applyState() {
  using namespace colors;
  setChecked(_selected);
  setIcon(_selected ? vaIcon(VaIcon::check, QColor::fromRgba(accent), 16) : QIcon());
  // The unselected tab keeps a transparent 2 px bottom border, so its label does not shift when
  // the underline appears.
  setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 0px;"
                               " border-bottom: 2px solid %1; color: %2; font-size: 13px; font-weight: %3;"
                               " padding: 0px 10px; min-width: 56px; min-height: 44px; }"
                               "QPushButton:hover, QPushButton:focus { background-color: %4; }")
                    .arg(_selected ? css(ink) : QStringLiteral("transparent"), css(_selected ? accent : inkSecondary))
                    .arg(_selected ? 600 : 400)
                    .arg(css(focus)));
}

}  // namespace vantelo
