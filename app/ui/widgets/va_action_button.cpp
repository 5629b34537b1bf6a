/*
 * Turns one stored set of options into the whole look of a push button. setSelected() and
 * setPrimary() change a flag and then run applyState(), which sets the colours, icon, checked
 * state and style sheet together. A click runs the stored action and leaves the selection to the
 * owner.
 */
#include "ui/widgets/va_action_button.h"

#include "ui/theme/vantelo_colors.h"
#include "ui/widgets/va_accessibility.h"

namespace vantelo {

// Bases are initialised before members, so the label is read before the options are moved into
// _options.
VaActionButton::VaActionButton(Options options, QWidget* parent)
    : QPushButton(options.label, parent), _options(std::move(options)) {
  markAsToggleButton(this);
  setCheckable(true);
  setAutoDefault(false);
  setCursor(Qt::PointingHandCursor);
  setMinimumSize(44, 44);
  if (!_options.tooltip.isEmpty()) setToolTip(_options.tooltip);
  setAccessibleName(_options.label);
  // The action is read from _options at each click, so setAction() takes effect without a new
  // connection.
  connect(this, &QPushButton::clicked, this, [this] {
    if (_options.action) _options.action();
  });
  applyState();
}

void VaActionButton::setSelected(bool selected) {
  _options.selected = selected;
  applyState();
}

void VaActionButton::setPrimary(bool primary) {
  _options.primary = primary;
  applyState();
}

void VaActionButton::applyState() {
  using namespace colors;
  // Primary wins over selected.
  QRgb text = ink;
  QString background = QStringLiteral("transparent");
  int radius = 10;
  int weight = 500;
  if (_options.primary) {
    text = white;
    background = css(ink);
    radius = 24;
    weight = 600;
  } else if (_options.selected) {
    text = accent;
    background = css(selectedFill);
  }
  // The empty nextCheckState() stops only the toggle of a click; setChecked() still sets the state
  // directly.
  setChecked(_options.selected);
  // A button that is both selected and primary stays checked but shows no check mark.
  _showsCheck = !_options.icon && _options.selected && !_options.primary;
  if (_options.icon) setIcon(vaIcon(*_options.icon, QColor::fromRgba(text), 18));
  else if (_showsCheck) setIcon(vaIcon(VaIcon::check, QColor::fromRgba(text), 18));
  else setIcon(QIcon());
  setStyleSheet(QStringLiteral("QPushButton { color: %1; background-color: %2; border: none; border-radius: %3px;"
                               " font-weight: %4; padding: 0px 14px; min-height: 44px; min-width: 44px; }"
                               "QPushButton:hover, QPushButton:focus { background-color: %5; }")
                    .arg(css(text), background)
                    .arg(radius)
                    .arg(weight)
                    .arg(_options.primary    ? QStringLiteral("#2E3646")
                         : _options.selected ? QStringLiteral("#B8CFEA")
                                             : css(focus)));
}

}  // namespace vantelo
