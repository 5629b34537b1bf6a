/*
 * Connects the user's intents for camera angles, the progress matrix and annotations to the
 * controller's parts that carry them out. Operations that return a task are started detached, with
 * a short label for the practice log category, so the signal handler does not wait for them.
 * Setting the strip's scroll offset is a plain call and finishes inside the handler.
 */
#include "features/practice/presentation/screens/practice_angles_intents.h"

#include "core/async/run_detached.h"
#include "core/logging.h"
#include "features/practice/presentation/controller/practice_angles.h"
#include "features/practice/presentation/controller/practice_annotations_part.h"
#include "features/practice/presentation/controller/practice_controller.h"
#include "features/practice/presentation/controller/practice_progress.h"
#include "features/practice/presentation/screens/practice_intents.h"

namespace vantelo {

// Call it once per pair of intents and controller: a second call would connect the lambdas again
// and run each operation twice per intent. The part is the context object of its connections, so
// Qt drops them when the part is destroyed.
void wireAnglesAndNotesIntents(PracticeIntents& intents, PracticeController& controller) {
  PracticeIntents* in = &intents;
  auto run = [](QCoro::Task<void> task, const char* what) { runDetached(std::move(task), lcPractice, what); };
  PracticeAngles* angles = controller.anglesPart();
  QObject::connect(in, &PracticeIntents::angleChosen, angles, [angles, run](std::optional<QString> id) {
    run(angles->switchAngle(std::move(id)), "angle switch");
  });
  QObject::connect(in, &PracticeIntents::angleAddPressed, angles,
                   [angles, run](QString label) { run(angles->pickAngle(std::move(label)), "adding an angle"); });
  QObject::connect(in, &PracticeIntents::anglesScrolled, angles,
                   [angles](int offset) { angles->setStripScroll(offset); });
  PracticeProgress* progress = controller.progressPart();
  QObject::connect(in, &PracticeIntents::progressMatrixPressed, progress,
                   [progress, run] { run(progress->openProgressMatrix(), "progress matrix"); });
  PracticeAnnotations* notes = controller.annotationsPart();
  QObject::connect(in, &PracticeIntents::annotationsPressed, notes,
                   [notes, run] { run(notes->openAnnotationSheet(), "annotation sheet"); });
}

}  // namespace vantelo
