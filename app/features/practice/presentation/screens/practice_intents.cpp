/*
 * Connects the signals of PracticeIntents to the controller and its speed, slots and training
 * parts, then lets four further wiring functions connect the compare, angle, beat and follow
 * signals. A view emits a signal, a small lambda here receives it, and the matching operation
 * runs. Operations that return a coroutine task are started through runDetached and not awaited,
 * while plain ones are called directly.
 */
#include "features/practice/presentation/screens/practice_intents.h"

#include "features/practice/presentation/controller/practice_controller.h"
#include "features/practice/presentation/controller/practice_slots.h"
#include "features/practice/presentation/controller/practice_speed.h"
#include "core/async/run_detached.h"
#include "core/logging.h"
#include "features/practice/presentation/controller/practice_training.h"
#include "features/practice/presentation/screens/practice_compare_wiring.h"
#include "features/practice/presentation/screens/practice_follow_wiring.h"
#include "features/practice/presentation/screens/practice_angles_intents.h"
#include "features/practice/presentation/screens/practice_beats_wiring.h"

namespace vantelo {

// Meant to run once for a pair of intents and controller: the connections are ordinary ones, so a
// second call would add a second set and each press would start its operation twice.
void wirePracticeIntents(PracticeIntents& intents, PracticeController& controller) {
  PracticeIntents* in = &intents;
  PracticeController* c = &controller;
  // The label goes to runDetached along with the practice log category. `run` captures nothing, so
  // the lambdas below can copy it freely.
  auto run = [](QCoro::Task<void> task, const char* what) { runDetached(std::move(task), lcPractice, what); };

  // Retry and choose video both go through bootstrap and differ only in the argument: retry uses
  // its default, choose video passes true.
  QObject::connect(in, &PracticeIntents::retryPressed, c, [c, run] { run(c->bootstrap(), "retry"); });
  QObject::connect(in, &PracticeIntents::chooseVideoPressed, c, [c, run] { run(c->bootstrap(true), "choose video"); });
  QObject::connect(in, &PracticeIntents::leavePressed, c, [c, run] { run(c->leavePractice(), "leave"); });

  QObject::connect(in, &PracticeIntents::playPressed, c, [c, run] { run(c->togglePlay(), "play"); });
  QObject::connect(in, &PracticeIntents::frameStepped, c, [c, run](int d) { run(c->stepFrame(d), "frame step"); });
  QObject::connect(in, &PracticeIntents::scrubStarted, c, [c] { c->beginScrub(); });
  // Preview moves are dropped while a recording is active. The check is made on every move, so a
  // recording that starts in mid-drag stops the previews too. Start and end of the scrub are
  // passed on without this check.
  QObject::connect(in, &PracticeIntents::scrubMoved, c, [c](qint64 ms) {
    if (!c->recordingActive()) c->previewScrub(ms);
  });
  QObject::connect(in, &PracticeIntents::scrubEnded, c, [c, run](qint64 ms) { run(c->endScrub(ms), "scrub"); });

  // The part, not the controller, is the context object here, so these connections end with the
  // part that the lambdas point to.
  PracticeSpeed* speed = c->speedPart();
  QObject::connect(in, &PracticeIntents::speedStepped, speed,
                   [speed, run](int d) { run(speed->step(d), "speed step"); });
  QObject::connect(in, &PracticeIntents::speedPercentChosen, speed,
                   [speed, run](int percent) { run(speed->applyPercent(percent), "speed"); });
  QObject::connect(in, &PracticeIntents::normalSpeedChosen, speed,
                   [speed, run] { run(speed->normalSpeed(), "normal speed"); });

  QObject::connect(in, &PracticeIntents::markAPressed, c, [c, run] { run(c->markA(), "mark A"); });
  QObject::connect(in, &PracticeIntents::markBPressed, c, [c, run] { run(c->markB(), "mark B"); });
  QObject::connect(in, &PracticeIntents::clearAbPressed, c, [c, run] { run(c->clearAb(), "clear A/B"); });
  QObject::connect(in, &PracticeIntents::editRangePressed, c, [c, run] { run(c->editLoopRange(), "loop range"); });
  QObject::connect(in, &PracticeIntents::loopSwitchClicked, c,
                   [c, run](bool on) { run(c->setLoopSwitch(on), "loop switch"); });
  QObject::connect(in, &PracticeIntents::preparationChosen, c,
                   [c, run](int seconds) { run(c->setPreparationSeconds(seconds), "preparation time"); });

  QObject::connect(in, &PracticeIntents::mirrorToggled, c, [c] { c->toggleMirror(); });
  QObject::connect(in, &PracticeIntents::soundToggled, c, [c, run] { run(c->toggleSound(), "sound"); });
  QObject::connect(in, &PracticeIntents::chromeToggled, c, [c] { c->toggleChrome(); });
  QObject::connect(in, &PracticeIntents::fullscreenToggled, c, [c] { c->toggleFullscreen(); });
  // An empty optional is passed on as it is, so saveVideoFocus also receives the case of no focus.
  QObject::connect(in, &PracticeIntents::focusChanged, c,
                   [c, run](std::optional<VideoFocus> focus) { run(c->saveVideoFocus(focus), "zoom focus"); });

  // The strip's copies may predate later writes (a progress write stores the current speed):
  // every slot action works on the pack's slot of that id.
  PracticeSlots* strip = c->slotsPart();
  // Looks the slot up by id at the moment of the press. When the pack no longer has that id, the
  // strip's own copy is used, so the operation still gets a slot to work on.
  auto fresh = [strip](const PracticeSlot& s) { return strip->slotById(s.id).value_or(s); };
  QObject::connect(in, &PracticeIntents::slotSavePressed, strip,
                   [strip, run] { run(strip->saveCurrentAbAsSlot(), "save slot"); });
  // The slot is resolved before the task is created, so the operation starts from the values at
  // the time of the press.
  QObject::connect(in, &PracticeIntents::slotJumpPressed, strip,
                   [strip, fresh, run](PracticeSlot s) { run(strip->jumpSlot(fresh(s)), "jump to slot"); });
  QObject::connect(in, &PracticeIntents::slotLongPressed, strip,
                   [strip, fresh, run](PracticeSlot s) { run(strip->onSlotLongPress(fresh(s)), "slot panel"); });
  QObject::connect(in, &PracticeIntents::slotRenamePressed, strip,
                   [strip, fresh, run](PracticeSlot s) { run(strip->quickRenameSlot(fresh(s)), "rename slot"); });
  QObject::connect(in, &PracticeIntents::slotEditPressed, strip,
                   [strip, fresh, run](PracticeSlot s) { run(strip->editSlot(fresh(s), false), "edit slot"); });
  QObject::connect(in, &PracticeIntents::slotRemovePressed, strip,
                   [strip, fresh, run](PracticeSlot s) { run(strip->deleteSlot(fresh(s)), "delete slot"); });
  QObject::connect(in, &PracticeIntents::slotsHintClosed, strip, [strip] { strip->closeSlotsHint(); });
  QObject::connect(in, &PracticeIntents::slotsScrolled, strip, [strip](int offset) { strip->setStripScroll(offset); });

  PracticeTraining* training = c->trainingPart();
  QObject::connect(in, &PracticeIntents::trainingPressed, training,
                   [training, run] { run(training->configureTraining(), "training"); });

  // These take the same two objects and add connections for their own signals. A new signal in
  // PracticeIntents does nothing until one of these functions, or this one, connects it.
  wireCompareIntents(intents, controller);
  wireAnglesAndNotesIntents(intents, controller);
  wirePracticeBeatsIntents(intents, controller);
  wireFollowIntents(intents, controller);
}

}  // namespace vantelo
