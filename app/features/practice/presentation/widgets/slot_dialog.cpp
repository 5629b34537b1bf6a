/*
 * Gathers the user's input for editing, renaming and deleting a practice slot, and changes no slot
 * itself. Each show function builds its content, wraps it in a VaDialog whose buttons carry a
 * result value, and awaits that value. The editor's buttons carry a SlotDialogAction as an int,
 * while the other two dialogs use true and false. A button value says just which button was
 * pressed, so the typed text and the choices are read from the content widgets after the await,
 * behind a QPointer.
 */
#include "features/practice/presentation/widgets/slot_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "features/practice/domain/entities/slot_operations.h"
#include "features/practice/domain/entities/training_plan.h"
#include "features/practice/presentation/screens/practice_format.h"
#include "features/practice/presentation/widgets/slots_strip.h"
#include "ui/theme/vantelo_colors.h"
#include "ui/widgets/va_dialog.h"

namespace vantelo {

namespace {

// The dynamic property on the context widget that holds the chip row's scroll position. Reading
// and writing both go through this constant, so they cannot drift apart.
const char* const kChipScrollKey = "practice-list-0";
// The speed row is 36 high; its chips are compact enough that all seven fit the content width.
constexpr int kChipRowHeight = 36;
constexpr int kChipHeight = 32;

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color:%1;").arg(colors::css(colors::inkSecondary)));
  return label;
}

// Focuses `field` once the dialog is on screen: two turns of the event loop, after the route
// has moved the focus to its first control.
void focusSoon(QLineEdit* field) {
  // `field` is also the context object of both timers, so a callback is dropped if the field is
  // deleted before its turn. Selecting the text lets typing replace the old name at once.
  QTimer::singleShot(0, field, [field] {
    QTimer::singleShot(0, field, [field] {
      field->setFocus(Qt::OtherFocusReason);
      field->selectAll();
    });
  });
}

}  // namespace

// Tests whether a mark is present, not its value: a mark at 0 ms is shown as a clock time, not as
// a dash.
QString slotMarkText(std::optional<qint64> ms) { return ms ? formatClock(*ms) : QStringLiteral("—"); }

// Builds the editor's content from the request. _speed is set before the chips are made because it
// decides which one starts checked.
SlotDialog::SlotDialog(const SlotDialogRequest& request, QWidget* parent) : QWidget(parent), _speed(request.speed) {
  setObjectName(QStringLiteral("slot_dialog"));
  setMinimumWidth(360);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 4, 24, 8);
  column->setSpacing(10);
  column->addWidget(secondaryLabel(request.isNew ? QStringLiteral("把当前 A/B 存下来，之后点段名即可跳入。")
                                                 : QStringLiteral("可改名称、默认速度，或用当前 A/B 覆盖。"),
                                   this));

  auto* nameCaption = new QLabel(QStringLiteral("练习段名称"), this);
  _name = new QLineEdit(request.name, this);
  _name->setObjectName(QStringLiteral("slot_name_field"));
  _name->setPlaceholderText(QStringLiteral("副歌 / 难点1 …"));
  _name->setAccessibleName(QStringLiteral("练习段名称"));
  nameCaption->setBuddy(_name);
  column->addWidget(nameCaption);
  column->addWidget(_name);

  column->addWidget(new QLabel(QStringLiteral("默认速度（跳入时应用，可选）"), this));
  _chipRow = new QScrollArea(this);
  _chipRow->setObjectName(QStringLiteral("slot_speed_chips"));
  _chipRow->setFrameShape(QFrame::NoFrame);
  _chipRow->setFixedHeight(kChipRowHeight);
  _chipRow->setWidgetResizable(true);
  // It still scrolls (wheel, focus) when a large font makes the chips wider than the dialog;
  // a bar would not fit in the row.
  _chipRow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _chipRow->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Has no parent until setWidget passes it to the scroll area, after the chips are in place.
  auto* chipBox = new QWidget;
  // The row lies on the dialog's surface (the theme clears a scroll body's background).
  chipBox->setProperty("vaKind", QStringLiteral("scrollBody"));
  auto* chips = new QHBoxLayout(chipBox);
  // Centres the chips in the row: (36 - 32) / 2 leaves 2 pixels above and below.
  chips->setContentsMargins(1, (kChipRowHeight - kChipHeight) / 2, 1, (kChipRowHeight - kChipHeight) / 2);
  chips->setSpacing(6);
  _group = new QButtonGroup(this);
  // Exclusivity keeps at most one chip checked, but that is just the look. The value that is
  // answered is _speed, which choose sets.
  _group->setExclusive(true);
  // The helper captures by reference, which is fine as it runs only inside this constructor. The
  // click handler outlives it and therefore copies `value`.
  auto addChip = [&](const QString& label, std::optional<double> value, bool checked) {
    auto* chip = new QPushButton(label, chipBox);
    chip->setCheckable(true);
    chip->setChecked(checked);
    applyChipLook(chip, kChipHeight);
    _group->addButton(chip);
    // `clicked` fires on a user's press, not on setChecked or when the group unchecks another
    // chip, so building the row does not overwrite _speed.
    connect(chip, &QPushButton::clicked, this, [this, value] { choose(value); });
    chips->addWidget(chip);
    _chips.append(chip);
  };
  // "不指定" starts checked only when the request has no speed. A speed that matches no preset leaves
  // all chips unchecked, yet answer still returns it until a chip is clicked.
  addChip(QStringLiteral("不指定"), std::nullopt, !_speed);
  for (double preset : kSlotSpeedPresets) {
    addChip(fmtSpeed(preset), preset, _speed && sameSpeed(*_speed, preset));
  }
  chips->addStretch();
  _chipRow->setWidget(chipBox);
  column->addWidget(_chipRow);

  const QString sessionMarks = QStringLiteral("A ") + slotMarkText(request.sessionStartMs) + QStringLiteral(" · B ") +
                               slotMarkText(request.sessionEndMs);
  // Only the absence of both marks counts as unset. With A at 65000 ms and no B, the line still
  // reads "A 01:05 · B —".
  const bool noSessionMarks = !request.sessionStartMs && !request.sessionEndMs;
  // The capture line wins if both flags are set, and with neither flag no A/B lines are added. The
  // widgets of the branch not taken stay null, so users of their getters have to check.
  if (request.showCaptureLine) {
    _captureLine = new QLabel(
        noSessionMarks ? QStringLiteral("当前未设 A/B") : QStringLiteral("将保存 ") + sessionMarks, this);
    _captureLine->setObjectName(QStringLiteral("slot_capture_line"));
    column->addWidget(_captureLine);
  } else if (request.showOverwrite) {
    // Starts unchecked, so the answer asks for an overwrite only after the user ticks it.
    _overwrite = new QCheckBox(QStringLiteral("用当前 A/B 覆盖本段"), this);
    _overwrite->setObjectName(QStringLiteral("slot_overwrite"));
    column->addWidget(_overwrite);
    auto* subtitle = secondaryLabel(noSessionMarks ? QStringLiteral("当前未设 A/B") : sessionMarks, this);
    subtitle->setObjectName(QStringLiteral("slot_overwrite_subtitle"));
    subtitle->setContentsMargins(24, 0, 0, 0);
    column->addWidget(subtitle);
    // The stored line depends on a stored A; B is added only when it exists too.
    if (request.storedStartMs) {
      QString stored = QStringLiteral("本段已存 A ") + formatClock(*request.storedStartMs);
      if (request.storedEndMs) stored += QStringLiteral(" – B ") + formatClock(*request.storedEndMs);
      _storedLine = secondaryLabel(stored, this);
      _storedLine->setObjectName(QStringLiteral("slot_stored_line"));
      column->addWidget(_storedLine);
    }
  }
}

void SlotDialog::choose(std::optional<double> speed) { _speed = speed; }

// Takes a snapshot of the fields at the moment of the call. The name is neither trimmed nor
// checked, so an empty one is passed on as it is. Without the checkbox, `overwrite` is false.
SlotDialogAnswer SlotDialog::answer(SlotDialogAction action) const {
  SlotDialogAnswer a;
  a.action = action;
  a.nameText = _name->text();
  a.speed = _speed;
  a.overwrite = _overwrite && _overwrite->isChecked();
  return a;
}

// Frames the editor with its buttons, restores the chip row's scroll position, then waits for a
// button or a dismissal and turns it into an answer.
QCoro::Task<SlotDialogAnswer> showSlotDialog(QWidget* context, SlotDialogRequest request) {
  auto* content = new SlotDialog(request);
  QList<QPushButton*> actions;
  // A new slot has nothing to delete, so the button appears only when editing an existing one.
  if (!request.isNew)
    actions.append(VaDialog::actionButton(QStringLiteral("删除"), int(SlotDialogAction::remove), "textWarning"));
  actions.append(VaDialog::actionButton(QStringLiteral("取消"), int(SlotDialogAction::cancel)));
  auto* save = VaDialog::actionButton(request.isNew ? QStringLiteral("保存练习段") : QStringLiteral("保存"),
                                      int(SlotDialogAction::save), "filled");
  save->setObjectName(QStringLiteral("slot_save"));
  actions.append(save);
  // Enter in the name field saves, as the filled button does.
  QObject::connect(content->nameField(), &QLineEdit::returnPressed, save, &QPushButton::click);
  auto* dialog = new VaDialog(request.isNew ? QStringLiteral("存成练习段") : QStringLiteral("编辑练习段"), content,
                              actions, 520);
  dialog->setObjectName(QStringLiteral("slot_edit_dialog"));
  // The chip row keeps its scroll position while the screen lives.
  QPointer<QWidget> memory(context);
  // Without a context or a stored value this is 0, the start of the row, because an invalid
  // QVariant converts to 0.
  const int remembered = context ? context->property(kChipScrollKey).toInt() : 0;
  QScrollBar* bar = content->chipRow()->horizontalScrollBar();
  // A scroll bar clamps its value to its current range, and the range is known only once the row
  // is laid out. Setting the value a turn later keeps the remembered position from being cut
  // short.
  QTimer::singleShot(0, bar, [bar, remembered] { bar->setValue(remembered); });
  QObject::connect(bar, &QScrollBar::valueChanged, bar, [memory](int value) {
    if (memory) memory->setProperty(kChipScrollKey, value);
  });
  focusSoon(content->nameField());
  // The answer is read from the content before the route (and with it the content) goes away:
  // the route deletes its content only after the awaiting flow has resumed.
  QPointer<SlotDialog> guard(content);
  SlotDialogAnswer snapshot;
  // The dialog task is made before it is awaited: no temporaries with destructors inside co_await.
  QCoro::Task<QVariant> shown = showVaDialog(context, dialog);
  const QVariant result = co_await std::move(shown);
  // An invalid result means that no button was pressed; the default answer then carries the action
  // `none`.
  if (!result.isValid()) co_return SlotDialogAnswer{};
  const auto action = static_cast<SlotDialogAction>(result.toInt());
  // The fields are filled in for cancel and remove as well, so the action has to be looked at
  // before the rest. Should the content be gone already, only the action is answered and the other
  // fields keep their defaults.
  if (guard) snapshot = guard->answer(action);
  else snapshot.action = action;
  co_return snapshot;
}

// Confirming gives back the text as typed, even if it is empty. An empty string is therefore
// different from no value, which stands for cancelling.
QCoro::Task<std::optional<QString>> showSlotRenameDialog(QWidget* context, QString name) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 4, 24, 8);
  auto* field = new QLineEdit(name, content);
  field->setObjectName(QStringLiteral("slot_rename_field"));
  field->setPlaceholderText(QStringLiteral("副歌 / 难点1 …"));
  field->setAccessibleName(QStringLiteral("练习段名称"));
  column->addWidget(field);
  auto* ok = VaDialog::actionButton(QStringLiteral("确定"), true, "filled");
  ok->setObjectName(QStringLiteral("slot_rename_ok"));
  // Enter clicks the button instead of closing the dialog itself, so both ways give the same
  // result value.
  QObject::connect(field, &QLineEdit::returnPressed, ok, &QPushButton::click);
  auto* dialog = new VaDialog(QStringLiteral("重命名练习段"), content,
                              {VaDialog::actionButton(QStringLiteral("取消"), false), ok}, 520);
  dialog->setObjectName(QStringLiteral("slot_rename_dialog"));
  focusSoon(field);
  QPointer<QLineEdit> guard(field);
  QCoro::Task<QVariant> shown = showVaDialog(context, dialog);
  const QVariant result = co_await std::move(shown);
  // A dismissed dialog gives an invalid QVariant, which converts to false and so counts as
  // cancelling.
  if (!result.toBool() || !guard) co_return std::nullopt;
  co_return guard->text();
}

// Asks only; carrying out the deletion is left to the caller, who receives the choice.
QCoro::Task<bool> showSlotDeleteConfirm(QWidget* context, QString name) {
  auto* text = new QLabel(QStringLiteral("确定删除「") + name + QStringLiteral("」？"));
  text->setWordWrap(true);
  text->setContentsMargins(24, 4, 24, 8);
  auto* remove = VaDialog::actionButton(QStringLiteral("删除"), true, "textWarning");
  remove->setObjectName(QStringLiteral("slot_delete_confirm"));
  auto* dialog = new VaDialog(QStringLiteral("删除练习段"), text,
                              {VaDialog::actionButton(QStringLiteral("取消"), false), remove}, 520);
  dialog->setObjectName(QStringLiteral("slot_delete_dialog"));
  QCoro::Task<QVariant> shown = showVaDialog(context, dialog);
  const QVariant result = co_await std::move(shown);
  // Cancelling and dismissing both come out as false, so nothing but the delete button can
  // confirm.
  co_return result.toBool();
}

}  // namespace vantelo
