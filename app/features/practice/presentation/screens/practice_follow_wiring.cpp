/*
 * Connects the follow-related signals of PracticeIntents to the controller's follow part. Each
 * slot either calls the part directly or, when the call returns a coroutine task, hands that task
 * to runDetached with the practice log category and a short label. The caller gets no result back.
 */
#include "features/practice/presentation/screens/practice_follow_wiring.h"

#include "core/async/run_detached.h"
#include "core/logging.h"
#include "features/practice/presentation/controller/practice_controller.h"
#include "features/practice/presentation/controller/practice_follow.h"
#include "features/practice/presentation/screens/practice_intents.h"

namespace vantelo {

void wireFollowIntents(PracticeIntents& intents, PracticeController& controller) {
  PracticeIntents* in = &intents;
  PracticeFollow* follow = controller.followPart();
  // Without a follow part there is no receiver, so these signals stay unconnected and emitting
  // them has no effect.
  if (!follow) return;
  auto run = [](QCoro::Task<void> task, const char* what) { runDetached(std::move(task), lcPractice, what); };
  // `follow` is also the connection's context object: Qt drops the connection when it is
  // destroyed, so the captured raw pointer is not used afterwards.
  QObject::connect(in, &PracticeIntents::followRecordToggled, follow,
                   [follow, run] { run(follow->toggleFollowRecord(), "follow recording"); });
  QObject::connect(in, &PracticeIntents::selfieMirrorToggled, follow, [follow] { follow->toggleSelfieMirror(); });
  QObject::connect(in, &PracticeIntents::takeHistoryPressed, follow,
                   [follow, run] { run(follow->showTakeHistory(), "take history"); });
  QObject::connect(in, &PracticeIntents::followReviewPressed, follow,
                   [follow, run] { run(follow->reviewLastFollow(), "follow review"); });
  QObject::connect(in, &PracticeIntents::followCamReady, follow,
                   [follow](std::shared_ptr<FollowCamHandle> handle) { follow->onFollowCamReady(std::move(handle)); });
  QObject::connect(in, &PracticeIntents::followCamWithdrawn, follow, [follow] { follow->onFollowCamWithdrawn(); });
  QObject::connect(in, &PracticeIntents::followCameraFailed, follow, [follow, run](const QString& message) {
    run(follow->onFollowCameraFatal(message), "camera failure");
  });
}

}  // namespace vantelo
