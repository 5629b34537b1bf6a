/*
 * Builds the small menu a long press opens and turns the clicked entry into a `SlotPanelChoice`.
 * Each entry closes the surrounding modal route with its choice as an int, and
 * `showSlotLongPressPanel` awaits that route and casts the int back. The enum's numeric value is
 * thus the whole message between the widget and the waiting coroutine.
 */
#include "features/practice/presentation/widgets/slot_long_press_panel.h"

#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

#include "ui/theme/vantelo_colors.h"
#include "ui/widgets/modal_route.h"
#include "ui/widgets/va_icons.h"
#include "ui/widgets/va_panel.h"

namespace vantelo {

namespace {

QPushButton* row(QWidget* parent, const QString& text, std::optional<VaIcon> icon, QRgb color, SlotPanelChoice choice) {
  auto* button = new QPushButton(text, parent);
  if (icon) {
    button->setIcon(vaIcon(*icon, QColor::fromRgba(color)));
  } else if (choice != SlotPanelChoice::none) {
    // An empty icon of the same size: the entries' texts start at one line.
    QPixmap blank(20, 20);
    blank.fill(Qt::transparent);
    button->setIcon(QIcon(blank));
  }
  button->setFlat(true);
  button->setAutoDefault(false);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:10px 16px;color:%1;border:none;}"
                                       "QPushButton:hover,QPushButton:focus{background:%2;}")
                            .arg(colors::css(color), colors::css(colors::focus)));
  // The route is looked up at the click, because the button is built before its panel sits in a
  // route. Without a route the click does nothing.
  QObject::connect(button, &QPushButton::clicked, button, [button, choice] {
    if (ModalRoute* route = ModalRoute::of(button)) route->closeWith(int(choice));
  });
  return button;
}

}  // namespace

SlotLongPressPanel::SlotLongPressPanel(const QString& slotName, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("slot_long_press_panel"));
  setMinimumWidth(320);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 12, 8, 12);
  column->setSpacing(2);
  _edit = row(this, QStringLiteral("编辑「") + slotName + QStringLiteral("」"), VaIcon::rename, colors::ink,
              SlotPanelChoice::edit);
  // No icon but a real choice: `row` gives it the blank one. Cancel passes `none` and so gets no
  // placeholder, which would push its centred text aside.
  _rename = row(this, QStringLiteral("重命名"), std::nullopt, colors::ink, SlotPanelChoice::rename);
  _delete = row(this, QStringLiteral("删除"), VaIcon::remove, colors::error, SlotPanelChoice::remove);
  _cancel = row(this, QStringLiteral("取消"), std::nullopt, colors::ink, SlotPanelChoice::none);
  // The replacement looks for the exact text `text-align:left;` in the sheet `row` sets; if that
  // spelling changes, cancel silently stays left-aligned.
  _cancel->setStyleSheet(
      _cancel->styleSheet().replace(QStringLiteral("text-align:left;"), QStringLiteral("text-align:center;")));
  column->addWidget(_edit);
  column->addWidget(_rename);
  column->addWidget(_delete);
  column->addWidget(_cancel);
}

QCoro::Task<SlotPanelChoice> showSlotLongPressPanel(QWidget* context, QString slotName) {
  // The panel task is made before it is awaited: no temporaries with destructors inside co_await.
  std::function<QWidget*()> builder = [slotName] { return new SlotLongPressPanel(slotName); };
  QCoro::Task<QVariant> shown = showVaPanel(std::move(builder), context);
  const QVariant result = co_await std::move(shown);
  // A dismissal without a value ends here. Cancel takes the next line instead: its int 0 is a
  // valid result and casts back to `none`.
  if (!result.isValid()) co_return SlotPanelChoice::none;
  co_return static_cast<SlotPanelChoice>(result.toInt());
}

}  // namespace vantelo
