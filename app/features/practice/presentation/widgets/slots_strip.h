#pragma once

// The slots strip of the practice controls: the "练习段" row with the active-slot menu, the
// dismissible hint, and a horizontally scrolling row with the save chip and one chip per slot.
// It only shows and reports; the slot controller decides what a tap or long press does.

#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/media_library/domain/entities/practice_slot.h"

class QScrollArea;
class QToolButton;
class QLabel;

namespace vantelo {

// A choice chip that reports a long press (held 500 ms, or the context-menu click of a mouse)
// instead of a click.
class SlotChip : public QPushButton {
  Q_OBJECT

 public:
  explicit SlotChip(const QString& text, QWidget* parent = nullptr);

 Q_SIGNALS:
  void longPressed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void nextCheckState() override {}

 private:
  QTimer _hold;
  bool _longFired = false;
};

struct SlotsStripModel {
  QList<PracticeSlot> slots;
  std::optional<QString> activeId;
  bool showHint = true;
  int scrollOffset = 0;
  // The pack's progress marks, counted after "练过标记" when there are any.
  int progressMarkCount = 0;
};

struct SlotsStripActions {
  std::function<void()> save;
  std::function<void(const PracticeSlot&)> jump;
  std::function<void(const PracticeSlot&)> longPress;
  // The active slot's menu.
  std::function<void(const PracticeSlot&)> rename;
  std::function<void(const PracticeSlot&)> edit;
  std::function<void(const PracticeSlot&)> remove;
  std::function<void()> closeHint;
  // The chip row's scroll position, remembered by the owner ("practice-list-2").
  std::function<void(int)> scrolled;
  // "练过标记": the progress matrix.
  std::function<void()> openProgress;
};

// The progress button's text: "练过标记", then " · " and the count when there are marks.
QString progressButtonLabel(int markCount);

// The chip text: the name, then a space and the speed text when the slot has a speed.
QString slotChipLabel(const PracticeSlot& slot);

// The theme's chip look on a push button `height` high: surface background, radius 9, no
// border; a checkable chip shows the selected fill and an accent check mark while checked.
void applyChipLook(QPushButton* chip, int height);

class SlotsStrip : public QWidget {
  Q_OBJECT

 public:
  SlotsStrip(SlotsStripModel model, SlotsStripActions actions, QWidget* parent = nullptr);

  QPushButton* saveChip() const { return _save; }
  QList<SlotChip*> chips() const { return _chips; }
  QToolButton* menuButton() const { return _menu; }
  QLabel* hint() const { return _hint; }
  QToolButton* hintClose() const { return _hintClose; }
  QScrollArea* chipRow() const { return _row; }
  QPushButton* progressButton() const { return _progress; }

  // Brings the chip labels and the selection up to date when the pack's slots are still the
  // ones shown (same ids in the same order), as after a progress write stored a new speed.
  // False when the list changed: the owner builds a new strip then.
  bool refresh(const QList<PracticeSlot>& slots, const std::optional<QString>& activeId);

 private:
  QStringList _ids;
  QPushButton* _save = nullptr;
  QList<SlotChip*> _chips;
  QToolButton* _menu = nullptr;
  QLabel* _hint = nullptr;
  QToolButton* _hintClose = nullptr;
  QScrollArea* _row = nullptr;
  QPushButton* _progress = nullptr;
};

}  // namespace vantelo
