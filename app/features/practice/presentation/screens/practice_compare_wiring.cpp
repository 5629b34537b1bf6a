/*
 * Connects the mode, comparison and ghost intents to the code that carries them out. Mode changes
 * go to the controller, while the second video, sound, offset and mirror go to the compare part,
 * and the ghost switch and its offset to the ghost part. Apart from the mirror toggle, the
 * operations are tasks started detached with a label for the log.
 */
#include "features/practice/presentation/screens/practice_compare_wiring.h"

#include "core/async/run_detached.h"
#include "core/logging.h"
#include "features/practice/presentation/controller/practice_compare.h"
#include "features/practice/presentation/controller/practice_controller.h"
#include "features/practice/presentation/controller/practice_ghost.h"
#include "features/practice/presentation/screens/practice_intents.h"

namespace vantelo {

// Without a compare part it returns early, so the mode and ghost intents are not connected here
// either. Call it once, as repeated connections would run the operations again.
void wireCompareIntents(PracticeIntents& intents, PracticeController& controller) {
  PracticeIntents* in = &intents;
  PracticeCompare* compare = controller.comparePart();
  if (!compare) return;
  auto run = [](QCoro::Task<void> task, const char* what) { runDetached(std::move(task), lcPractice, what); };
  // The controller's switch also enters and leaves follow mode around the comparison's.
  PracticeController* c = &controller;
  // The compare part is only the context that limits the connection's life; the call itself goes
  // to the controller.
  QObject::connect(in, &PracticeIntents::modeChosen, compare,
                   [c, run](PracticeMode mode) { run(c->chooseMode(mode), "mode"); });
  QObject::connect(in, &PracticeIntents::compareVideoPickPressed, compare,
                   [compare, run] { run(compare->pickCompareVideo(), "second video"); });
  QObject::connect(in, &PracticeIntents::compareClearPressed, compare,
                   [compare, run] { run(compare->clearCompareVideo(), "same clip"); });
  // The intent carries the side as a name, which is converted before the part sees it.
  QObject::connect(in, &PracticeIntents::compareListenChosen, compare, [compare, run](const QString& listen) {
    run(compare->setCompareListen(compareListenFromName(listen)), "listen");
  });
  QObject::connect(in, &PracticeIntents::compareOffsetChosen, compare,
                   [compare, run](double seconds) { run(compare->applyComparisonOffset(seconds), "offset"); });
  QObject::connect(in, &PracticeIntents::compareTakeMirrorToggled, compare, [compare] { compare->toggleTakeMirror(); });
  // The ghost part is optional: without it the comparison connections above still stand, and ghost
  // presses do nothing here.
  if (PracticeGhost* ghost = controller.ghostPart()) {
    QObject::connect(in, &PracticeIntents::ghostToggled, ghost, [ghost, run] { run(ghost->toggleGhost(), "ghost"); });
    QObject::connect(in, &PracticeIntents::ghostOffsetChosen, ghost,
                     [ghost, run](double seconds) { run(ghost->setGhostOffset(seconds), "ghost offset"); });
  }
}

}  // namespace vantelo
