/*
 * Builds the strip once from a model, and turns clicks, long presses, menu entries and scrolling
 * into calls of the callbacks in `SlotsStripActions`, where an empty callback is skipped. The
 * constructor finds the active slot first, since the header menu exists only for it, then adds the
 * header, the optional hint and the chip row. `SlotChip` separates a click from a long press with
 * a timer shared by its event handlers. Afterwards `refresh` can change labels and the checked
 * chip in place, but only while the ids match those recorded at construction.
 */
#include "features/practice/presentation/widgets/slots_strip.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "features/practice/domain/entities/training_plan.h"
#include "ui/theme/vantelo_colors.h"
#include "ui/widgets/va_buttons.h"
#include "ui/widgets/va_icons.h"

namespace vantelo {

namespace {

constexpr int kLongPressMs = 500;
// The chip row is 48 high; a chip takes 36 of it and stays clear of the row's edges.
constexpr int kChipRowHeight = 48;
constexpr int kChipHeight = 36;

}  // namespace

SlotChip::SlotChip(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  // Checkable only so that the checked look can be shown. `nextCheckState` is empty, so a click
  // never toggles the chip; the selection moves through `setChecked` alone.
  setCheckable(true);
  setAutoDefault(false);
  setCursor(Qt::PointingHandCursor);
  _hold.setSingleShot(true);
  _hold.setInterval(kLongPressMs);
  connect(&_hold, &QTimer::timeout, this, [this] {
    // Set before the signal goes out, so the release that follows knows the press is used up.
    // Lifting the button's down state here shows the user that the hold has registered while the
    // finger is still on it.
    _longFired = true;
    setDown(false);
    Q_EMIT longPressed();
  });
}

// Only the left button arms the timer, and clearing `_longFired` here keeps a flag left by an
// earlier press from swallowing this click. The base class still gets the event, so a short press
// stays an ordinary button press.
void SlotChip::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    _longFired = false;
    _hold.start();
  }
  QPushButton::mousePressEvent(event);
}

void SlotChip::mouseReleaseEvent(QMouseEvent* event) {
  // Stopped before the flag is tested: a release after 300 ms must not be followed by a long press
  // at 500 ms.
  _hold.stop();
  if (_longFired) {
    // The press already counted as a long press: no click follows it.
    _longFired = false;
    setDown(false);
    event->accept();
    return;
  }
  QPushButton::mouseReleaseEvent(event);
}

// The platform's context-menu request counts as a long press at once. The timer is stopped so that
// a hold still running does not report a second one.
void SlotChip::contextMenuEvent(QContextMenuEvent* event) {
  _hold.stop();
  event->accept();
  Q_EMIT longPressed();
}

// Call it after `setCheckable`: a plain button leaves at the early return and gets no check mark.
// For a checkable chip the icon is set once from the current state and then follows `toggled`, so
// later `setChecked` calls keep it right.
void applyChipLook(QPushButton* chip, int height) {
  // The theme's 44 px minimum size for buttons would not fit a chip row: chips set their own.
  const QColor surface = QColor::fromRgba(colors::surface);
  const QColor accent = QColor::fromRgba(colors::accent);
  // Hover and focus: the accent at low opacity over the chip's surface.
  const QColor hover = QColor::fromRgbF(surface.redF() * 0.85 + accent.redF() * 0.15,
                                        surface.greenF() * 0.85 + accent.greenF() * 0.15,
                                        surface.blueF() * 0.85 + accent.blueF() * 0.15);
  // The checked rule stands last on purpose: the state rules weigh the same, so the later one wins
  // and a checked chip keeps its selected fill under the pointer or with focus.
  chip->setStyleSheet(QStringLiteral("QPushButton{min-height:0px;min-width:0px;border:none;border-radius:9px;"
                                     "padding:0px 9px;background:%1;color:%2;}"
                                     "QPushButton:hover,QPushButton:focus{background:%3;}"
                                     "QPushButton:checked{background:%4;}")
                          .arg(colors::css(colors::surface), colors::css(colors::ink), hover.name(),
                               colors::css(colors::selectedFill)));
  chip->setFixedHeight(height);
  // Never narrower than its label: a row too narrow for its chips scrolls instead.
  chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  chip->setAutoDefault(false);
  chip->setCursor(Qt::PointingHandCursor);
  if (!chip->isCheckable()) return;
  const QIcon check = vaIcon(VaIcon::check, accent, 16);
  auto showState = [chip, check](bool checked) { chip->setIcon(checked ? check : QIcon()); };
  showState(chip->isChecked());
  QObject::connect(chip, &QPushButton::toggled, chip, showState);
}

// A count of 3 gives "练过标记 · 3"; zero or less gives the bare text.
QString progressButtonLabel(int markCount) {
  return markCount > 0 ? QStringLiteral("练过标记 · ") + QString::number(markCount) : QStringLiteral("练过标记");
}

QString slotChipLabel(const PracticeSlot& slot) {
  return slot.speed ? slot.name + QStringLiteral(" ") + fmtSpeed(*slot.speed) : slot.name;
}

SlotsStrip::SlotsStrip(SlotsStripModel model, SlotsStripActions actions, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("slots_strip"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(4);

  // Stays empty when there is no active id or no slot carries it; the header then has no menu
  // button and `_menu` remains null.
  std::optional<PracticeSlot> active;
  if (model.activeId) {
    for (const PracticeSlot& s : model.slots) {
      if (s.id == *model.activeId) {
        active = s;
        break;
      }
    }
  }

  // The label row with the active slot's menu.
  auto* header = new QHBoxLayout;
  header->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(QStringLiteral("练习段"), this);
  label->setStyleSheet(QStringLiteral("font-weight:600;"));
  header->addWidget(label);
  _progress = makeTextButton(progressButtonLabel(model.progressMarkCount), this);
  _progress->setObjectName(QStringLiteral("slots_progress"));
  _progress->setAutoDefault(false);
  connect(_progress, &QPushButton::clicked, this, [a = actions.openProgress] {
    if (a) a();
  });
  header->addWidget(_progress);
  if (active) {
    _menu = makeIconButton(VaIcon::more, QStringLiteral("管理当前练习段"), this);
    _menu->setObjectName(QStringLiteral("slots_menu"));
    _menu->setPopupMode(QToolButton::InstantPopup);
    // The three dots already say "menu": no extra drop-down arrow under them.
    _menu->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;width:0px;}"));
    // The button is the menu's parent because `setMenu` does not take ownership; this way both go
    // together.
    auto* menu = new QMenu(_menu);
    // The menu handlers each keep their own copy of the slot, as `active` and `model` are gone
    // once the constructor returns.
    const PracticeSlot slot = *active;
    menu->addAction(QStringLiteral("重命名"), this, [a = actions.rename, slot] {
      if (a) a(slot);
    });
    menu->addAction(QStringLiteral("编辑"), this, [a = actions.edit, slot] {
      if (a) a(slot);
    });
    // Qt menus draw every entry in one colour: the red "删除" is a widget entry of its own. It is
    // still an action of the menu (keyboard, accessibility); its button triggers it.
    auto* remove = new QWidgetAction(menu);
    remove->setText(QStringLiteral("删除"));
    remove->setObjectName(QStringLiteral("slots_menu_delete"));
    auto* removeButton = new QPushButton(QStringLiteral("删除"), menu);
    removeButton->setObjectName(QStringLiteral("slots_menu_delete_button"));
    removeButton->setFlat(true);
    removeButton->setAutoDefault(false);
    // Focus has to stay with the menu, or the arrow keys would stop moving between its entries.
    removeButton->setFocusPolicy(Qt::NoFocus);
    removeButton->setStyleSheet(
        QStringLiteral("QPushButton{min-height:0px;min-width:0px;text-align:left;border:none;"
                       "border-radius:0px;padding:4px 24px 4px 17px;color:%1;background:transparent;}"
                       "QPushButton:hover,QPushButton[menuActive=\"true\"]{background:%2;}")
            .arg(colors::css(colors::error), colors::css(colors::focus)));
    remove->setDefaultWidget(removeButton);
    // A click on the button goes through the action, so mouse and keyboard both end in the one
    // `triggered` handler below.
    connect(removeButton, &QPushButton::clicked, remove, &QAction::trigger);
    // Reached with the arrow keys, the entry is highlighted like the others.
    connect(menu, &QMenu::hovered, removeButton, [removeButton, remove](QAction* current) {
      const bool active = current == remove;
      // `hovered` comes for each entry passed, so the restyling is skipped unless the highlight
      // really changes. An unset property reads as false.
      if (removeButton->property("menuActive").toBool() == active) return;
      removeButton->setProperty("menuActive", active);
      // A style sheet does not look at a changed property again by itself; unpolish and polish
      // make the `menuActive` rule take effect.
      removeButton->style()->unpolish(removeButton);
      removeButton->style()->polish(removeButton);
    });
    // A highlight left from the last time the menu was open is cleared before it shows again.
    connect(menu, &QMenu::aboutToShow, removeButton, [removeButton] {
      removeButton->setProperty("menuActive", false);
      removeButton->style()->unpolish(removeButton);
      removeButton->style()->polish(removeButton);
    });
    connect(remove, &QAction::triggered, this, [a = actions.remove, slot, menu] {
      // A click on an embedded widget does not close a menu as a normal entry does. It is closed
      // before the callback, so whatever that opens does not appear beneath it.
      menu->close();
      if (a) a(slot);
    });
    menu->addAction(remove);
    _menu->setMenu(menu);
    header->addWidget(_menu);
  }
  header->addStretch();
  column->addLayout(header);

  // The hint below it.
  if (model.showHint) {
    auto* hintRow = new QHBoxLayout;
    hintRow->setContentsMargins(0, 0, 0, 0);
    _hint = new QLabel(QStringLiteral("标记 A/B 后保存；点段名恢复进度与速度。"), this);
    _hint->setObjectName(QStringLiteral("slots_hint"));
    _hint->setWordWrap(true);
    _hint->setStyleSheet(QStringLiteral("color:%1;").arg(colors::css(colors::inkSecondary)));
    _hintClose = makeIconButton(VaIcon::close, QStringLiteral("关闭提示"), this);
    _hintClose->setObjectName(QStringLiteral("slots_hint_close"));
    _hintClose->setIconSize(QSize(14, 14));
    connect(_hintClose, &QToolButton::clicked, this, [a = actions.closeHint] {
      if (a) a();
    });
    hintRow->addWidget(_hint, 1);
    hintRow->addWidget(_hintClose);
    column->addLayout(hintRow);
  }

  // The chip row, 48 high, scrolling sideways.
  _row = new QScrollArea(this);
  _row->setObjectName(QStringLiteral("practice-list-2"));
  _row->setFrameShape(QFrame::NoFrame);
  _row->setFixedHeight(kChipRowHeight);
  // Lets the box fill a wide row, while its chips' fixed widths keep it from shrinking below their
  // sum, which is what makes the row scroll.
  _row->setWidgetResizable(true);
  _row->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* box = new QWidget;
  box->setProperty("vaKind", QStringLiteral("scrollBody"));
  auto* chips = new QHBoxLayout(box);
  // (48 - 36) / 2 leaves 6 px above and below each chip.
  const int edge = (kChipRowHeight - kChipHeight) / 2;
  chips->setContentsMargins(1, edge, 1, edge);
  chips->setSpacing(8);
  _save = new QPushButton(vaIcon(VaIcon::bookmarkAdd, QColor::fromRgba(colors::ink), 18),
                          QStringLiteral("把当前 A/B 存成一段"), box);
  _save->setObjectName(QStringLiteral("slots_save_chip"));
  applyChipLook(_save, kChipHeight);
  connect(_save, &QPushButton::clicked, this, [a = actions.save] {
    if (a) a();
  });
  chips->addWidget(_save);
  for (const PracticeSlot& slot : model.slots) {
    auto* chip = new SlotChip(slotChipLabel(slot), box);
    chip->setObjectName(QStringLiteral("slot_chip_") + slot.id);
    chip->setChecked(model.activeId && *model.activeId == slot.id);
    applyChipLook(chip, kChipHeight);
    connect(chip, &QPushButton::clicked, this, [a = actions.jump, slot] {
      if (a) a(slot);
    });
    connect(chip, &SlotChip::longPressed, this, [a = actions.longPress, slot] {
      if (a) a(slot);
    });
    chips->addWidget(chip);
    _chips.append(chip);
    // `_ids` and `_chips` grow together: index i means the same slot in both, and `refresh` relies
    // on it.
    _ids.append(slot.id);
  }
  chips->addStretch();
  _row->setWidget(box);
  QScrollBar* bar = _row->horizontalScrollBar();
  // Copied out as an int because the timer runs after the constructor, when `model` no longer
  // exists.
  const int offset = model.scrollOffset;
  // The range is known only after the first layout pass.
  QTimer::singleShot(0, bar, [bar, offset] { bar->setValue(offset); });
  // Connected before the timer fires, so a restored offset other than zero is reported through
  // `scrolled` as well. The bar limits it to its range, so the reported value can be smaller than
  // the stored one.
  connect(bar, &QScrollBar::valueChanged, this, [a = actions.scrolled](int value) {
    if (a) a(value);
  });
  column->addWidget(_row);
}

// The ids are all compared before anything is changed, so a false result leaves the strip as it
// was. Two swapped slots count as a changed list; two empty lists match.
bool SlotsStrip::refresh(const QList<PracticeSlot>& slots, const std::optional<QString>& activeId) {
  if (slots.size() != _ids.size()) return false;
  for (qsizetype i = 0; i < slots.size(); ++i) {
    if (slots[i].id != _ids[i]) return false;
  }
  for (qsizetype i = 0; i < slots.size(); ++i) {
    const QString label = slotChipLabel(slots[i]);
    // Setting only what differs spares the row a new layout when nothing changed. With no active
    // id every chip ends up unchecked.
    if (_chips[i]->text() != label) _chips[i]->setText(label);
    const bool active = activeId && *activeId == slots[i].id;
    if (_chips[i]->isChecked() != active) _chips[i]->setChecked(active);
  }
  return true;
}

}  // namespace vantelo
