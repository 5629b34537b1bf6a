#include "features/practice/presentation/controller/practice_slots.h"

#include <QDateTime>
#include <chrono>
#include <cmath>

#include "core/errors.h"
#include "core/ports/media_player_controller.h"
#include "core/async/run_detached.h"
#include "core/logging.h"
#include "features/practice/domain/entities/slot_operations.h"
#include "features/practice/domain/entities/training_plan.h"
#include "features/practice/presentation/controller/practice_state.h"
#include "features/practice/presentation/screens/practice_format.h"
#include "features/practice/presentation/view_models/practice_view_model.h"

namespace vantelo {

PracticeSlots::PracticeSlots(PracticeWorkspace& workspace, QObject* parent) : PracticePart(workspace, parent) {
  setDialogs({});
  setNowMs({});
}

void PracticeSlots::setDialogs(PracticeSlotDialogs dialogs) {
  _dialogs = std::move(dialogs);
  if (!_dialogs.edit) _dialogs.edit = [](QWidget* c, SlotDialogRequest r) { return showSlotDialog(c, std::move(r)); };
  if (!_dialogs.rename) _dialogs.rename = [](QWidget* c, QString n) { return showSlotRenameDialog(c, std::move(n)); };
  if (!_dialogs.confirmDelete)
    _dialogs.confirmDelete = [](QWidget* c, QString n) { return showSlotDeleteConfirm(c, std::move(n)); };
  if (!_dialogs.longPress)
    _dialogs.longPress = [](QWidget* c, QString n) { return showSlotLongPressPanel(c, std::move(n)); };
}

void PracticeSlots::setNowMs(std::function<qint64()> nowMs) {
  _nowMs = nowMs ? std::move(nowMs) : [] { return QDateTime::currentMSecsSinceEpoch(); };
}

QCoro::Task<bool> PracticeSlots::writeQuietly(DancePack pack) {
  if (!workspace().canWritePack()) co_return false;
  try {
    QCoro::Task<void> write = workspace().writePack(std::move(pack));
    co_await std::move(write);
  } catch (...) {
    logCaught(lcPractice, "writing the slot");
    co_return false;
  }
  co_return true;
}

double PracticeSlots::currentSpeed() const {
  MediaPlayerController* primary = workspace().primary();
  return primary ? primary->speed() : workspace().session().speed;
}

std::optional<PracticeSlot> PracticeSlots::slotById(const std::optional<QString>& id) const {
  const auto& pack = workspace().pack();
  if (!pack) return std::nullopt;
  return vantelo::slotById(pack->slots, id);
}

void PracticeSlots::closeSlotsHint() {
  _showSlotsHint = false;
  workspace().requestRebuild();
}

void PracticeSlots::describe(PracticeState& state) const {
  const auto& pack = workspace().pack();
  state.slotStrip.slots = pack ? pack->slots : QList<PracticeSlot>{};
  state.slotStrip.activeSlotId = workspace().session().slotId;
  state.slotStrip.showSlotsHint = _showSlotsHint;
  state.slotStrip.stripScroll = _stripScroll;
}

void PracticeSlots::loadSlotMarks(const PracticeSlot& slot) {
  PracticeViewModel& vm = workspace().viewModel();
  vm.setStart(slot.aMs);
  vm.setEnd(slot.bMs);
  vm.setLoop(PracticeLoopMode::ab, slotLoopEnabled(slot.aMs, slot.bMs));
}

QString PracticeSlots::uniqueNewId(const DancePack& pack) const {
  // Two slots created within one millisecond must still differ: the id names the slot in
  // lastSlotId and in training plans.
  qint64 ms = _nowMs();
  QString id = newSlotId(ms);
  while (vantelo::slotById(pack.slots, id)) id = newSlotId(++ms);
  return id;
}

QCoro::Task<void> PracticeSlots::saveCurrentAbAsSlot() {
  if (!workspace().session().startMs) {
    workspace().flash(QStringLiteral("请先点 A 标记起点，再点 B（可选）后保存"));
    co_return;
  }
  QCoro::Task<void> edit = editSlot(std::nullopt, true);
  co_await std::move(edit);
}

QCoro::Task<void> PracticeSlots::editSlot(std::optional<PracticeSlot> existing, bool forceCaptureAb) {
  QPointer<PracticeSlots> self(this);
  const auto pack = workspace().pack();
  if (!pack) co_return;
  const SlotEditorSetup setup = slotEditorSetup(pack->slots, existing, forceCaptureAb, currentSpeed());
  const PracticeSession& session = workspace().session();
  SlotDialogRequest request;
  request.isNew = setup.isNew;
  request.name = setup.name;
  request.speed = setup.speed;
  request.showCaptureLine = setup.isNew || forceCaptureAb;
  request.showOverwrite = !setup.isNew && !forceCaptureAb;
  request.sessionStartMs = session.startMs;
  request.sessionEndMs = session.endMs;
  if (existing) {
    request.storedStartMs = existing->aMs;
    request.storedEndMs = existing->bMs;
  }
  // Tasks are made before they are awaited: no temporaries with destructors inside co_await.
  QCoro::Task<SlotDialogAnswer> shown = _dialogs.edit(workspace().dialogParent(), request);
  const SlotDialogAnswer answer = co_await std::move(shown);
  if (!self) co_return;  // the workspace closed while the dialog was open
  if (answer.action == SlotDialogAction::none || answer.action == SlotDialogAction::cancel) co_return;
  if (answer.action == SlotDialogAction::remove) {
    if (!existing) co_return;
    QCoro::Task<void> removal = deleteSlot(*existing);
    co_await std::move(removal);
    co_return;
  }
  // Save, from the pack as it is now (other writes may have replaced the copy meanwhile).
  const auto current = workspace().pack();
  if (!current) co_return;
  const PracticeSession& now = workspace().session();
  SlotEditorResult result;
  result.existing = existing;
  result.newId = uniqueNewId(*current);
  result.nameText = answer.nameText;
  result.captureAb = setup.captureAb || answer.overwrite;
  result.sessionStartMs = now.startMs;
  result.sessionEndMs = now.endMs;
  result.chosenSpeed = answer.speed;
  result.currentSpeed = currentSpeed();
  const PracticeSlot slot = slotFromEditor(result);
  // The slot being practised: a new slot becomes it, an edited one may already be it.
  const bool active = !existing || (now.slotId && *now.slotId == slot.id);
  DancePack next;
  if (!existing) {
    next = packWithNewSlot(*current, slot);
    workspace().replacePack(next);
    workspace().viewModel().setSlot(slot.id);
    _showSlotsHint = false;
    loadSlotMarks(slot);
  } else {
    next = packWithReplacedSlot(*current, slot);
    workspace().replacePack(next);
    if (now.slotId && *now.slotId == slot.id) loadSlotMarks(slot);
  }
  workspace().requestRebuild();
  QCoro::Task<bool> write = writeQuietly(next);
  const bool written = co_await std::move(write);
  if (!self || !written) co_return;  // gone, or the write failed (the copy keeps the slot)
  // The active slot's speed follows the players at every later progress write; its chosen
  // default speed is applied now, so that it is what the slot keeps (as a jump into it would).
  // Only after the slot is stored: the progress write behind the speed change merges over the
  // stored pack.
  if (active && slot.speed && std::abs(*slot.speed - currentSpeed()) >= 0.0001 && workspace().primary()) {
    try {
      QCoro::Task<void> speed = workspace().setSpeed(*slot.speed);
      co_await std::move(speed);
    } catch (...) {
      // The speed change reported its own failure; the slot is stored either way.
    }
    if (!self) co_return;  // closed while the speed changed
  }
  workspace().flash((existing ? QStringLiteral("已更新「") : QStringLiteral("已存「")) + slot.name +
                    QStringLiteral("」"));
}

QCoro::Task<void> PracticeSlots::quickRenameSlot(PracticeSlot slot) {
  QPointer<PracticeSlots> self(this);
  if (!workspace().pack()) co_return;
  QCoro::Task<std::optional<QString>> shown = _dialogs.rename(workspace().dialogParent(), slot.name);
  const std::optional<QString> text = co_await std::move(shown);
  if (!self || !text) co_return;  // cancelled, or the workspace closed
  const auto current = workspace().pack();
  if (!current) co_return;
  const auto next = packWithRenamedSlot(*current, slot.id, *text);
  if (!next) co_return;  // an empty name changes nothing
  workspace().replacePack(*next);
  workspace().requestRebuild();
  QCoro::Task<bool> write = writeQuietly(*next);
  const bool written = co_await std::move(write);
  if (!self || !written) co_return;
  workspace().flash(QStringLiteral("已重命名为「") + text->trimmed() + QStringLiteral("」"));
}

QCoro::Task<void> PracticeSlots::deleteSlot(PracticeSlot slot) {
  QPointer<PracticeSlots> self(this);
  workspace().cancelPreparation();
  workspace().cancelTraining();
  const auto pack = workspace().pack();
  if (!pack) co_return;
  if (pack->slots.size() <= 1) {
    workspace().flash(QStringLiteral("至少保留一段"));
    co_return;
  }
  QCoro::Task<bool> shown = _dialogs.confirmDelete(workspace().dialogParent(), slot.name);
  const bool confirmed = co_await std::move(shown);
  if (!self || !confirmed) co_return;
  const auto current = workspace().pack();
  if (!current) co_return;
  const auto deletion = deleteSlotFromPack(*current, slot.id, workspace().session().slotId);
  if (!deletion) {
    // Another change left a single slot while the confirmation was open.
    workspace().flash(QStringLiteral("至少保留一段"));
    co_return;
  }
  workspace().replacePack(deletion->pack);
  workspace().viewModel().setSlot(deletion->nextActiveId);
  if (const auto active = vantelo::slotById(deletion->pack.slots, deletion->nextActiveId)) loadSlotMarks(*active);
  workspace().requestRebuild();
  QCoro::Task<bool> write = writeQuietly(deletion->pack);
  const bool written = co_await std::move(write);
  if (!self || !written) co_return;
  workspace().flash(QStringLiteral("已删除「") + slot.name + QStringLiteral("」"));
}

QCoro::Task<void> PracticeSlots::onSlotLongPress(PracticeSlot slot) {
  QPointer<PracticeSlots> self(this);
  QCoro::Task<SlotPanelChoice> shown = _dialogs.longPress(workspace().dialogParent(), slot.name);
  const SlotPanelChoice choice = co_await std::move(shown);
  if (!self) co_return;  // the workspace closed while the panel was open
  std::optional<QCoro::Task<void>> next;
  switch (choice) {
    case SlotPanelChoice::edit:
      next.emplace(editSlot(slot, false));
      break;
    case SlotPanelChoice::rename:
      next.emplace(quickRenameSlot(slot));
      break;
    case SlotPanelChoice::remove:
      next.emplace(deleteSlot(slot));
      break;
    case SlotPanelChoice::none:
      break;
  }
  if (next) co_await std::move(*next);
}

QCoro::Task<void> PracticeSlots::jumpSlot(PracticeSlot slot) {
  QPointer<PracticeSlots> self(this);
  workspace().cancelTraining();
  if (workspace().recordingActive()) co_return;
  // The slot active until now keeps the current A, B and speed.
  QCoro::Task<void> keepBounds = updateActiveSlotBounds(false);
  co_await std::move(keepBounds);
  if (!self) co_return;  // closed while writing
  // The chip's copy may predate that write (tapping the active chip again): use the pack's.
  const PracticeSlot target = slotById(slot.id).value_or(slot);
  workspace().viewModel().setLoop(PracticeLoopMode::eightCount, false);
  workspace().viewModel().setSlot(target.id);
  loadSlotMarks(target);
  workspace().requestRebuild();
  if (target.speed) {
    QCoro::Task<void> speed = workspace().setSpeed(*target.speed);
    co_await std::move(speed);
    if (!self) co_return;  // closed while the speed changed
  }
  // Playback state is left as it is.
  if (target.aMs) {
    if (MediaPlayerController* primary = workspace().primary()) {
      QCoro::Task<void> seek = primary->seek(std::chrono::milliseconds(*target.aMs));
      co_await std::move(seek);
      if (!self) co_return;  // closed while seeking
    }
  }
  try {
    QCoro::Task<void> persist = workspace().persistProgress(true);
    co_await std::move(persist);
  } catch (...) {
    // Not shown: the next progress write carries the same values.
    logCaught(lcPractice, "the progress write after a jump");
  }
  if (!self) co_return;  // closed while writing
  QString text = QStringLiteral("跳入「") + target.name + QStringLiteral("」");
  if (target.aMs && target.bMs) {
    text += QStringLiteral(" · ") + formatClock(*target.aMs) + QStringLiteral("–") + formatClock(*target.bMs);
  } else if (target.aMs) {
    text += QStringLiteral(" · A ") + formatClock(*target.aMs);
  }
  if (target.speed) text += QStringLiteral(" · ") + fmtSpeed(*target.speed);
  workspace().flash(text);
}

QCoro::Task<void> PracticeSlots::updateActiveSlotBounds(bool clear) {
  const auto pack = workspace().pack();
  const PracticeSession& session = workspace().session();
  if (!pack || !session.slotId || !vantelo::slotById(pack->slots, session.slotId)) co_return;
  const DancePack next = packWithActiveSlotBounds(*pack, *session.slotId, session.startMs, session.endMs,
                                                  currentSpeed(), clear);
  workspace().replacePack(next);
  QCoro::Task<bool> write = writeQuietly(next);
  co_await std::move(write);
}

}  // namespace vantelo
