#pragma once

// The slots part of the practice workspace: saving the current A–B as a named slot, editing,
// quick renaming and deleting slots, the long-press panel, jumping to a slot, and the active slot
// following later changes of A and B. It works on the workspace it is given (session, pack,
// player, repository writes, speed) and publishes the strip's state; the strip itself is drawn
// by the practice view, which reports the taps as intents.
//
// Writes made here start from the workspace's pack copy (not from the stored pack), replace that
// copy first and then go to the repository; a failed write is not reported here (the copy
// keeps the change and the next progress write stores it).

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "features/media_library/domain/entities/dance_pack.h"
#include "features/practice/presentation/controller/practice_workspace.h"
#include "features/practice/presentation/widgets/slot_dialog.h"
#include "features/practice/presentation/widgets/slot_long_press_panel.h"

namespace vantelo {

// The dialogs the slot flows await; empty members show the real ones over the workspace's
// dialog parent.
struct PracticeSlotDialogs {
  std::function<QCoro::Task<SlotDialogAnswer>(QWidget*, SlotDialogRequest)> edit;
  std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString)> rename;
  std::function<QCoro::Task<bool>(QWidget*, QString)> confirmDelete;
  std::function<QCoro::Task<SlotPanelChoice>(QWidget*, QString)> longPress;
};

class PracticeSlots : public PracticePart {
  Q_OBJECT

 public:
  explicit PracticeSlots(PracticeWorkspace& workspace, QObject* parent = nullptr);

  // Test seams: scripted dialogs, and the wall clock that names new slots.
  void setDialogs(PracticeSlotDialogs dialogs);
  void setNowMs(std::function<qint64()> nowMs);

  std::optional<PracticeSlot> slotById(const std::optional<QString>& id) const;

  QCoro::Task<void> saveCurrentAbAsSlot();
  QCoro::Task<void> editSlot(std::optional<PracticeSlot> existing = std::nullopt, bool forceCaptureAb = false);
  QCoro::Task<void> quickRenameSlot(PracticeSlot slot);
  QCoro::Task<void> deleteSlot(PracticeSlot slot);
  QCoro::Task<void> onSlotLongPress(PracticeSlot slot);
  QCoro::Task<void> jumpSlot(PracticeSlot slot);
  QCoro::Task<void> updateActiveSlotBounds(bool clear = false);
  // The strip's hint line was closed; the strip was scrolled (kept across rebuilds).
  void closeSlotsHint();
  void setStripScroll(int offset) { _stripScroll = offset; }

  bool showSlotsHint() const { return _showSlotsHint; }
  int stripScrollOffset() const { return _stripScroll; }

  void describe(PracticeState& state) const override;

 private:
  // Sets the session's A and B to the slot's (absent marks cleared) with the A–B loop on
  // exactly when both exist and A < B (otherwise an A–B loop goes off; an eight-count loop stays).
  void loadSlotMarks(const PracticeSlot& slot);
  double currentSpeed() const;
  QString uniqueNewId(const DancePack& pack) const;
  // A write whose failure this part does not report (see above); false when it failed.
  QCoro::Task<bool> writeQuietly(DancePack pack);

  PracticeSlotDialogs _dialogs;
  std::function<qint64()> _nowMs;
  bool _showSlotsHint = true;
  int _stripScroll = 0;
};

}  // namespace vantelo
