/*
 * Builds the whole row once, in the constructor, from a snapshot of the model; nothing updates it
 * later, so a changed angle list, selection or busy flag needs a new strip. Taps leave through
 * copies of the owner's callbacks, and an empty callback makes its button do nothing. The scroll
 * position makes a round trip: it is reported while the row moves and comes back as the next
 * model's offset.
 */
#include "features/practice/presentation/widgets/angles_strip.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>

#include "ui/widgets/va_action_button.h"

namespace vantelo {

namespace {
constexpr int kRowHeight = 34;
}  // namespace

AnglesStrip::AnglesStrip(AnglesStripModel model, AnglesStripActions actions, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("angles_strip"));
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  _row = new QScrollArea(this);
  _row->setObjectName(QStringLiteral("practice-list-1"));
  _row->setFrameShape(QFrame::NoFrame);
  _row->setWidgetResizable(true);
  _row->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  _row->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // 48 in all: 34 for the buttons and 14 more for the horizontal bar, because the vertical one is
  // switched off.
  _row->setFixedHeight(kRowHeight + 14);
  auto* content = new QWidget;
  content->setProperty("vaKind", QStringLiteral("scrollBody"));
  auto* buttons = new QHBoxLayout(content);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(8);
  // Captures by reference, which holds only because it is called inside this constructor. The
  // order of the calls is the order of `_buttons`.
  const auto add = [&](const QString& label, bool selected, std::function<void()> action, const QString& name) {
    auto* button = new VaActionButton({.label = label, .action = std::move(action), .selected = selected}, content);
    button->setObjectName(name);
    button->setFixedHeight(kRowHeight);
    button->setEnabled(!model.busy);
    buttons->addWidget(button);
    _buttons.append(button);
  };
  const auto choose = actions.choose;
  add(
      QStringLiteral("正面"), !model.activeAngleId,
      [choose] {
        if (choose) choose(std::nullopt);
      },
      QStringLiteral("angle_front"));
  for (const PackAngle& angle : model.angles) {
    // Copied because the click handler outlives `model`, which ends with the constructor.
    const QString id = angle.id;
    add(
        angle.label, model.activeAngleId && *model.activeAngleId == id,
        [choose, id] {
          if (choose) choose(id);
        },
        QStringLiteral("angle_") + id);
  }
  const auto addAngle = actions.add;
  add(
      QStringLiteral("+侧"), false,
      [addAngle] {
        if (addAngle) addAngle(QStringLiteral("侧"));
      },
      QStringLiteral("angle_add_side"));
  add(
      QStringLiteral("+背"), false,
      [addAngle] {
        if (addAngle) addAngle(QStringLiteral("背"));
      },
      QStringLiteral("angle_add_back"));
  buttons->addStretch();
  _row->setWidget(content);
  outer->addWidget(_row);
  QScrollBar* bar = _row->horizontalScrollBar();
  const int offset = model.scrollOffset;
  // The remembered place is applied once the row knows its width.
  connect(bar, &QScrollBar::rangeChanged, this, [bar, offset](int, int max) {
    // With an offset of 300, a first range of 0 to 120 is skipped and a later one reaching 400
    // applies it. A row that has already moved is left alone.
    if (offset > 0 && offset <= max && bar->value() == 0) bar->setValue(offset);
  });
  if (actions.scrolled) connect(bar, &QScrollBar::valueChanged, this, actions.scrolled);
}

}  // namespace vantelo
