#pragma once

// The dialogs of the practice slots: the slot editor ("存成练习段" / "编辑练习段") with its name,
// default-speed chips and A/B lines, the quick rename dialog and the delete confirmation.
// Each is a VaDialog shown over the screen and awaited by the flow that opened it.

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace vantelo {

// What the editor shows.
struct SlotDialogRequest {
  bool isNew = true;
  QString name;
  std::optional<double> speed;  // already snapped to a matching preset
  // The "将保存 A … · B …" line (a new slot, or saving the current A–B into an existing one).
  bool showCaptureLine = true;
  // The "用当前 A/B 覆盖本段" checkbox (an existing slot opened without capturing).
  bool showOverwrite = false;
  std::optional<qint64> sessionStartMs;
  std::optional<qint64> sessionEndMs;
  // The existing slot's stored marks.
  std::optional<qint64> storedStartMs;
  std::optional<qint64> storedEndMs;
};

enum class SlotDialogAction { none, cancel, save, remove };

struct SlotDialogAnswer {
  SlotDialogAction action = SlotDialogAction::none;
  QString nameText;             // the field's text as typed
  std::optional<double> speed;  // none: "不指定"
  bool overwrite = false;       // the overwrite checkbox
};

// "A 01:05 · B —" style mark text (minutes:seconds, "—" for an absent mark).
QString slotMarkText(std::optional<qint64> ms);

// The editor's content: name field, speed chips, A/B lines. The action buttons belong to the
// dialog frame (see showSlotDialog).
class SlotDialog : public QWidget {
  Q_OBJECT

 public:
  explicit SlotDialog(const SlotDialogRequest& request, QWidget* parent = nullptr);

  QLineEdit* nameField() const { return _name; }
  // Chip 0 is "不指定", then one chip per preset in order.
  QList<QPushButton*> speedChips() const { return _chips; }
  QScrollArea* chipRow() const { return _chipRow; }
  QCheckBox* overwriteBox() const { return _overwrite; }
  QLabel* captureLine() const { return _captureLine; }
  QLabel* storedLine() const { return _storedLine; }
  std::optional<double> chosenSpeed() const { return _speed; }
  SlotDialogAnswer answer(SlotDialogAction action) const;

 private:
  void choose(std::optional<double> speed);

  QLineEdit* _name;
  QScrollArea* _chipRow;
  QList<QPushButton*> _chips;
  QButtonGroup* _group;
  QCheckBox* _overwrite = nullptr;
  QLabel* _captureLine = nullptr;
  QLabel* _storedLine = nullptr;
  std::optional<double> _speed;
};

// Shows the editor over `context` (width 520) and awaits the answer; `none` when dismissed.
// The chip row's scroll position is kept on `context` under "practice-list-0".
QCoro::Task<SlotDialogAnswer> showSlotDialog(QWidget* context, SlotDialogRequest request);

// "重命名练习段": the entered text when confirmed ("确定"), nothing otherwise.
QCoro::Task<std::optional<QString>> showSlotRenameDialog(QWidget* context, QString name);

// "删除练习段": true only when "删除" was chosen.
QCoro::Task<bool> showSlotDeleteConfirm(QWidget* context, QString name);

}  // namespace vantelo
