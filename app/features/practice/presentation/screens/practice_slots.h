#pragma once

// The practice slots of the practice screen: saving the current A–B as a named slot, editing,
// quick renaming and deleting slots, the long-press panel, jumping to a slot, and the active slot
// following later changes of A and B. The screen owns one and hands it what it works with
// (session, pack, player, repository writes and its own operations) through the context below,
// so the behaviour can be driven alone with fakes.
//
// Writes made here start from the screen's pack copy (not from the stored pack), replace that
// copy first and then go to the repository; a failed write is not reported here (the copy
// keeps the change and the next progress write stores it).

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "features/media_library/domain/entities/dance_pack.h"
#include "features/practice/presentation/widgets/slot_dialog.h"
#include "features/practice/presentation/widgets/slot_long_press_panel.h"

namespace vantelo {

class MediaPlayerController;
class PracticeViewModel;
class SlotsStrip;

// The dialogs the slot flows await; empty members show the real ones.
struct PracticeSlotDialogs {
  std::function<QCoro::Task<SlotDialogAnswer>(QWidget*, SlotDialogRequest)> edit;
  std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString)> rename;
  std::function<QCoro::Task<bool>(QWidget*, QString)> confirmDelete;
  std::function<QCoro::Task<SlotPanelChoice>(QWidget*, QString)> longPress;
};

struct PracticeSlotsContext {
  PracticeViewModel* vm = nullptr;
  std::function<MediaPlayerController*()> primary;
  // The screen's pack copy and its replacement.
  std::function<std::optional<DancePack>()> pack;
  std::function<void(const DancePack&)> setPack;
  std::function<QCoro::Task<void>(DancePack)> upsertPack;
  std::function<bool()> recordingActive;
  std::function<void()> cancelPreparation;
  std::function<void()> cancelTraining;
  std::function<QCoro::Task<void>(double)> setSpeed;
  std::function<QCoro::Task<void>(bool force)> persistProgress;
  std::function<void(const QString&)> flash;
  // One rebuild of the screen after a change of session or pack.
  std::function<void()> rebuild;
  // Milliseconds since the epoch, for new slot ids.
  std::function<qint64()> nowMs;
  // Where dialogs and panels are shown (the screen).
  QPointer<QWidget> dialogContext;
  PracticeSlotDialogs dialogs;
};

class PracticeSlots : public QObject {
  Q_OBJECT

 public:
  explicit PracticeSlots(PracticeSlotsContext context, QObject* parent = nullptr);

  // The slots strip for the control area (nothing without a pack).
  QWidget* _slotsStrip(QWidget* parent);
  // Keeps the shown strip's chip labels in step with the pack between rebuilds (on every
  // _uiTick): progress writes store the active slot's current speed.
  void refreshStrip();
  std::optional<PracticeSlot> _slotById(const std::optional<QString>& id) const;

  QCoro::Task<void> _saveCurrentAbAsSlot();
  QCoro::Task<void> _editSlot(std::optional<PracticeSlot> existing = std::nullopt, bool forceCaptureAb = false);
  QCoro::Task<void> _quickRenameSlot(PracticeSlot slot);
  QCoro::Task<void> _deleteSlot(PracticeSlot slot);
  QCoro::Task<void> _onSlotLongPress(PracticeSlot slot);
  QCoro::Task<void> _jumpSlot(PracticeSlot slot);
  QCoro::Task<void> _updateActiveSlotBounds(bool clear = false);

  bool showSlotsHint() const { return _showSlotsHint; }
  int stripScrollOffset() const { return _stripScroll; }

 private:
  // Sets the session's A and B to the slot's (absent marks cleared) with the A–B loop on
  // exactly when both exist and A < B (otherwise an A–B loop goes off; an eight-count loop stays).
  void loadSlotMarks(const PracticeSlot& slot);
  double currentSpeed() const;
  QString uniqueNewId(const DancePack& pack) const;
  static void runDetached(QCoro::Task<void> task);

  PracticeSlotsContext _ctx;
  QPointer<SlotsStrip> _strip;
  bool _showSlotsHint = true;
  int _stripScroll = 0;
};

}  // namespace vantelo
