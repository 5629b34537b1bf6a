#include "features/practice/presentation/screens/practice_slots.h"

#include <QDateTime>
#include <chrono>
#include <cmath>

#include "core/async/run_detached.h"
#include "core/logging.h"
#include "core/ports/media_player_controller.h"
#include "features/practice/domain/entities/slot_operations.h"
#include "features/practice/domain/entities/training_plan.h"
#include "features/practice/presentation/screens/practice_format.h"
#include "features/practice/presentation/view_models/practice_view_model.h"
#include "features/practice/presentation/widgets/slots_strip.h"

namespace vantelo {

namespace {

// A write whose failure this part does not report: the screen's pack copy already holds the
// change, and the next progress write stores it again.
QCoro::Task<bool> writeQuietly(std::function<QCoro::Task<void>(DancePack)> upsert, DancePack pack) {
  if (!upsert) co_return false;
  try {
    QCoro::Task<void> write = upsert(std::move(pack));
    co_await std::move(write);
  } catch (...) {
    logCaught(lcPractice, "writing the pack");
    co_return false;
  }
  co_return true;
}

}  // namespace

PracticeSlots::PracticeSlots(PracticeSlotsContext context, QObject* parent) : QObject(parent), _ctx(std::move(context)) {
  if (!_ctx.nowMs) _ctx.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
  if (!_ctx.dialogs.edit) _ctx.dialogs.edit = [](QWidget* c, SlotDialogRequest r) { return showSlotDialog(c, std::move(r)); };
  if (!_ctx.dialogs.rename) _ctx.dialogs.rename = [](QWidget* c, QString n) { return showSlotRenameDialog(c, std::move(n)); };
  if (!_ctx.dialogs.confirmDelete)
    _ctx.dialogs.confirmDelete = [](QWidget* c, QString n) { return showSlotDeleteConfirm(c, std::move(n)); };
  if (!_ctx.dialogs.longPress)
    _ctx.dialogs.longPress = [](QWidget* c, QString n) { return showSlotLongPressPanel(c, std::move(n)); };
}

void PracticeSlots::runDetached(QCoro::Task<void> task) {
  vantelo::runDetached(std::move(task), lcPractice, "slot task");
}

double PracticeSlots::currentSpeed() const {
  MediaPlayerController* primary = _ctx.primary ? _ctx.primary() : nullptr;
  return primary ? primary->speed() : _ctx.vm->session().speed;
}

std::optional<PracticeSlot> PracticeSlots::_slotById(const std::optional<QString>& id) const {
  const auto pack = _ctx.pack();
  if (!pack) return std::nullopt;
  return slotById(pack->slotList, id);
}

QWidget* PracticeSlots::_slotsStrip(QWidget* parent) {
  const auto pack = _ctx.pack();
  if (!pack) return nullptr;
  SlotsStripModel model{pack->slotList, _ctx.vm->session().slotId, _showSlotsHint, _stripScroll};
  QPointer<PracticeSlots> self(this);
  SlotsStripActions actions;
  // The strip's copies may predate later writes (a progress write stores the current speed):
  // every action works on the pack's slot of that id.
  auto fresh = [self](const PracticeSlot& s) { return self->_slotById(s.id).value_or(s); };
  actions.save = [self] { if (self) runDetached(self->_saveCurrentAbAsSlot()); };
  actions.jump = [self, fresh](const PracticeSlot& s) { if (self) runDetached(self->_jumpSlot(fresh(s))); };
  actions.longPress = [self, fresh](const PracticeSlot& s) { if (self) runDetached(self->_onSlotLongPress(fresh(s))); };
  actions.rename = [self, fresh](const PracticeSlot& s) { if (self) runDetached(self->_quickRenameSlot(fresh(s))); };
  actions.edit = [self, fresh](const PracticeSlot& s) { if (self) runDetached(self->_editSlot(fresh(s), false)); };
  actions.remove = [self, fresh](const PracticeSlot& s) { if (self) runDetached(self->_deleteSlot(fresh(s))); };
  actions.closeHint = [self] {
    if (!self) return;
    self->_showSlotsHint = false;
    self->_ctx.rebuild();
  };
  actions.scrolled = [self](int value) { if (self) self->_stripScroll = value; };
  auto* strip = new SlotsStrip(std::move(model), std::move(actions), parent);
  _strip = strip;
  return strip;
}

void PracticeSlots::refreshStrip() {
  const auto pack = _ctx.pack();
  if (!_strip || !pack) return;
  _strip->refresh(pack->slotList, _ctx.vm->session().slotId);
}

void PracticeSlots::loadSlotMarks(const PracticeSlot& slot) {
  PracticeViewModel& vm = *_ctx.vm;
  vm.setStart(slot.aMs);
  vm.setEnd(slot.bMs);
  vm.setLoop(PracticeLoopMode::ab, slotLoopEnabled(slot.aMs, slot.bMs));
}

QString PracticeSlots::uniqueNewId(const DancePack& pack) const {
  // Two slots created within one millisecond must still differ: the id names the slot in
  // lastSlotId and in training plans.
  qint64 ms = _ctx.nowMs();
  QString id = newSlotId(ms);
  while (slotById(pack.slotList, id)) id = newSlotId(++ms);
  return id;
}

QCoro::Task<void> PracticeSlots::_saveCurrentAbAsSlot() {
  if (!_ctx.vm->session().startMs) {
    _ctx.flash(QStringLiteral("请先点 A 标记起点，再点 B（可选）后保存"));
    co_return;
  }
  QCoro::Task<void> edit = _editSlot(std::nullopt, true);
  co_await std::move(edit);
}

QCoro::Task<void> PracticeSlots::_editSlot(std::optional<PracticeSlot> existing, bool forceCaptureAb) {
  QPointer<PracticeSlots> self(this);
  const auto pack = _ctx.pack();
  if (!pack) co_return;
  const SlotEditorSetup setup = slotEditorSetup(pack->slotList, existing, forceCaptureAb, currentSpeed());
  const PracticeSession& session = _ctx.vm->session();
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
  QCoro::Task<SlotDialogAnswer> shown = _ctx.dialogs.edit(_ctx.dialogContext.data(), request);
  const SlotDialogAnswer answer = co_await std::move(shown);
  if (!self) co_return;  // the screen closed while the dialog was open
  if (answer.action == SlotDialogAction::none || answer.action == SlotDialogAction::cancel) co_return;
  if (answer.action == SlotDialogAction::remove) {
    if (!existing) co_return;
    QCoro::Task<void> removal = _deleteSlot(*existing);
    co_await std::move(removal);
    co_return;
  }
  // Save, from the pack as it is now (other writes may have replaced the copy meanwhile).
  const auto current = _ctx.pack();
  if (!current) co_return;
  const PracticeSession& now = _ctx.vm->session();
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
    _ctx.setPack(next);
    _ctx.vm->setSlot(slot.id);
    _showSlotsHint = false;
    loadSlotMarks(slot);
  } else {
    next = packWithReplacedSlot(*current, slot);
    _ctx.setPack(next);
    if (now.slotId && *now.slotId == slot.id) loadSlotMarks(slot);
  }
  _ctx.rebuild();
  QCoro::Task<bool> write = writeQuietly(_ctx.upsertPack, next);
  const bool written = co_await std::move(write);
  if (!self || !written) co_return;  // gone, or the write failed (the copy keeps the slot)
  // The active slot's speed follows the players at every later progress write; its chosen
  // default speed is applied now, so that it is what the slot keeps (as a jump into it would).
  // Only after the slot is stored: the progress write behind the speed change merges over the
  // stored pack.
  if (active && slot.speed && std::abs(*slot.speed - currentSpeed()) >= 0.0001 && _ctx.setSpeed) {
    try {
      QCoro::Task<void> speed = _ctx.setSpeed(*slot.speed);
      co_await std::move(speed);
    } catch (...) {
      // The speed change reported its own failure; the slot is stored either way.
      logCaught(lcPractice, "changing the speed for a slot");
    }
    if (!self) co_return;  // closed while the speed changed
  }
  _ctx.flash((existing ? QStringLiteral("已更新「") : QStringLiteral("已存「")) + slot.name + QStringLiteral("」"));
}

QCoro::Task<void> PracticeSlots::_quickRenameSlot(PracticeSlot slot) {
  QPointer<PracticeSlots> self(this);
  if (!_ctx.pack()) co_return;
  QCoro::Task<std::optional<QString>> shown = _ctx.dialogs.rename(_ctx.dialogContext.data(), slot.name);
  const std::optional<QString> text = co_await std::move(shown);
  if (!self || !text) co_return;  // cancelled, or the screen closed
  const auto current = _ctx.pack();
  if (!current) co_return;
  const auto next = packWithRenamedSlot(*current, slot.id, *text);
  if (!next) co_return;  // an empty name changes nothing
  _ctx.setPack(*next);
  _ctx.rebuild();
  QCoro::Task<bool> write = writeQuietly(_ctx.upsertPack, *next);
  const bool written = co_await std::move(write);
  if (!self || !written) co_return;
  _ctx.flash(QStringLiteral("已重命名为「") + text->trimmed() + QStringLiteral("」"));
}

QCoro::Task<void> PracticeSlots::_deleteSlot(PracticeSlot slot) {
  QPointer<PracticeSlots> self(this);
  _ctx.cancelPreparation();
  _ctx.cancelTraining();
  const auto pack = _ctx.pack();
  if (!pack) co_return;
  if (pack->slotList.size() <= 1) {
    _ctx.flash(QStringLiteral("至少保留一段"));
    co_return;
  }
  QCoro::Task<bool> shown = _ctx.dialogs.confirmDelete(_ctx.dialogContext.data(), slot.name);
  const bool confirmed = co_await std::move(shown);
  if (!self || !confirmed) co_return;
  const auto current = _ctx.pack();
  if (!current) co_return;
  const auto deletion = deleteSlotFromPack(*current, slot.id, _ctx.vm->session().slotId);
  if (!deletion) {
    // Another change left a single slot while the confirmation was open.
    _ctx.flash(QStringLiteral("至少保留一段"));
    co_return;
  }
  _ctx.setPack(deletion->pack);
  _ctx.vm->setSlot(deletion->nextActiveId);
  if (const auto active = slotById(deletion->pack.slotList, deletion->nextActiveId)) loadSlotMarks(*active);
  _ctx.rebuild();
  QCoro::Task<bool> write = writeQuietly(_ctx.upsertPack, deletion->pack);
  const bool written = co_await std::move(write);
  if (!self || !written) co_return;
  _ctx.flash(QStringLiteral("已删除「") + slot.name + QStringLiteral("」"));
}

QCoro::Task<void> PracticeSlots::_onSlotLongPress(PracticeSlot slot) {
  QPointer<PracticeSlots> self(this);
  QCoro::Task<SlotPanelChoice> shown = _ctx.dialogs.longPress(_ctx.dialogContext.data(), slot.name);
  const SlotPanelChoice choice = co_await std::move(shown);
  if (!self) co_return;  // the screen closed while the panel was open
  std::optional<QCoro::Task<void>> next;
  switch (choice) {
    case SlotPanelChoice::edit:
      next.emplace(_editSlot(slot, false));
      break;
    case SlotPanelChoice::rename:
      next.emplace(_quickRenameSlot(slot));
      break;
    case SlotPanelChoice::remove:
      next.emplace(_deleteSlot(slot));
      break;
    case SlotPanelChoice::none:
      break;
  }
  if (next) co_await std::move(*next);
}

QCoro::Task<void> PracticeSlots::_jumpSlot(PracticeSlot slot) {
  QPointer<PracticeSlots> self(this);
  // Choosing a slot ends the training run; not while recording.
  _ctx.cancelTraining();
  if (_ctx.recordingActive && _ctx.recordingActive()) co_return;
  // The slot active until now keeps the current A, B and speed.
  QCoro::Task<void> keepBounds = _updateActiveSlotBounds(false);
  co_await std::move(keepBounds);
  if (!self) co_return;  // closed while writing
  // The chip's copy may predate that write (tapping the active chip again): use the pack's.
  const PracticeSlot target = _slotById(slot.id).value_or(slot);
  // The chosen slot becomes active with its own A, B and loop.
  _ctx.vm->setLoop(PracticeLoopMode::eightCount, false);
  _ctx.vm->setSlot(target.id);
  loadSlotMarks(target);
  _ctx.rebuild();
  // Its stored speed applies.
  if (target.speed) {
    QCoro::Task<void> speed = _ctx.setSpeed(*target.speed);
    co_await std::move(speed);
    if (!self) co_return;  // closed while the speed changed
  }
  // Playback state is left as it is.
  if (target.aMs) {
    if (MediaPlayerController* primary = _ctx.primary ? _ctx.primary() : nullptr) {
      QCoro::Task<void> seek = primary->seek(std::chrono::milliseconds(*target.aMs));
      co_await std::move(seek);
      if (!self) co_return;  // closed while seeking
    }
  }
  // The choice is stored.
  if (_ctx.persistProgress) {
    try {
      QCoro::Task<void> persist = _ctx.persistProgress(true);
      co_await std::move(persist);
    } catch (...) {
      // Not shown: the next progress write carries the same values.
      logCaught(lcPractice, "writing the progress");
    }
    if (!self) co_return;  // closed while writing
  }
  // A notice names the slot and its range.
  QString text = QStringLiteral("跳入「") + target.name + QStringLiteral("」");
  if (target.aMs && target.bMs) {
    text += QStringLiteral(" · ") + formatClock(*target.aMs) + QStringLiteral("–") + formatClock(*target.bMs);
  } else if (target.aMs) {
    text += QStringLiteral(" · A ") + formatClock(*target.aMs);
  }
  if (target.speed) text += QStringLiteral(" · ") + fmtSpeed(*target.speed);
  _ctx.flash(text);
}

QCoro::Task<void> PracticeSlots::_updateActiveSlotBounds(bool clear) {
  const auto pack = _ctx.pack();
  const PracticeSession& session = _ctx.vm->session();
  if (!pack || !session.slotId || !slotById(pack->slotList, session.slotId)) co_return;
  const DancePack next =
      packWithActiveSlotBounds(*pack, *session.slotId, session.startMs, session.endMs, currentSpeed(), clear);
  _ctx.setPack(next);
  QCoro::Task<bool> write = writeQuietly(_ctx.upsertPack, next);
  co_await std::move(write);
}

}  // namespace vantelo
