/*
 * Swaps the widget shown in the practice layout between the plain practice stage and a follow
 * stage that holds it beside the selfie picture. place() decides which one is due, builds the
 * follow stage when it is lacking or the camera epoch has changed, and refreshes it. release()
 * undoes the build and hands the practice stage back to its owner. Camera events reach
 * PracticeIntents through callbacks that share a flag with this host, so a released picture can be
 * silenced.
 */
#include "features/practice/presentation/widgets/practice_follow_stage.h"

#include <QEvent>

#include "core/ports/camera_component.h"
#include "features/practice/presentation/controller/practice_state.h"
#include "features/practice/presentation/screens/practice_intents.h"
#include "features/practice/presentation/screens/practice_stage.h"
#include "features/recording/presentation/widgets/follow_recording_stage.h"
#include "features/recording/presentation/widgets/follow_selfie_pip.h"
#include "features/recording/presentation/widgets/recording_countdown_overlay.h"

namespace vantelo {

namespace {

bool followShown(const PracticeState& state) {
  return state.follow.available && state.session.mode == PracticeMode::follow;
}

}  // namespace

PracticeFollowStageHost::PracticeFollowStageHost(QWidget* owner, PracticeStage* stage, PracticeIntents* intents)
    : QObject(owner), _owner(owner), _stage(stage), _intents(intents) {}

PracticeFollowStageHost::~PracticeFollowStageHost() = default;

QWidget* PracticeFollowStageHost::place(const PracticeState& state) {
  if (!followShown(state)) {
    release();
    return _stage;
  }
  // While the epoch stays the same the existing selfie picture is kept, so ordinary state changes
  // do not restart the camera.
  if (!_follow || _epoch != state.follow.camEpoch) build(state);
  refresh(state);
  return _follow.data();
}

void PracticeFollowStageHost::build(const PracticeState& state) {
  // release() clears the epoch, so the new one has to be stored after this call.
  release();
  _epoch = state.follow.camEpoch;
  QPointer<PracticeIntents> intents = _intents;
  // A picture that was let go says nothing more: its withdrawal was reported when it went.
  _live = std::make_shared<bool>(true);
  // The callbacks keep their own share of this build's flag. A late call from the old picture
  // therefore still sees false, even after a new build has put a fresh flag in _live.
  std::shared_ptr<bool> live = _live;
  FollowSelfiePip::Callbacks callbacks;
  callbacks.onFatalError = [intents, live](QString message) {
    if (intents && *live) Q_EMIT intents->followCameraFailed(message);
  };
  callbacks.onReady = [intents, live](std::shared_ptr<FollowCamHandle> handle) {
    if (intents && *live) Q_EMIT intents->followCamReady(std::move(handle));
  };
  callbacks.onWithdrawn = [intents, live] {
    if (intents && *live) Q_EMIT intents->followCamWithdrawn();
  };
  _pip = new FollowSelfiePip(cameraComponentFactory(), std::move(callbacks));
  _pip->setObjectName(QStringLiteral("practice_follow_selfie"));
  _follow = new FollowRecordingStage(_stage, _pip, _owner);
  _follow->setObjectName(QStringLiteral("practice_follow_stage"));
  // Qt hides a widget when setParent() moves it to another parent, so the practice stage is shown
  // explicitly.
  _stage->show();
  _overlay = new RecordingCountdownOverlay(
      state.follow.clock,
      [intents] {
        if (intents) Q_EMIT intents->followRecordToggled();
      },
      _follow);
  _overlay->setObjectName(QStringLiteral("practice_follow_countdown"));
  // The overlay is laid over the stage by hand, not by a layout; the event filter installed below
  // keeps it at full size afterwards.
  _overlay->setGeometry(_follow->rect());
  _overlay->raise();
  _follow->installEventFilter(this);
}

void PracticeFollowStageHost::refresh(const PracticeState& state) {
  if (!_follow) return;
  if (_pip) {
    _pip->setMirrored(state.follow.selfieMirrored);
    _pip->setRecording(state.follow.recording);
  }
  if (_overlay) {
    _overlay->setState(state.follow.status, state.follow.countdownSeconds);
    _overlay->raise();
  }
}

void PracticeFollowStageHost::release() {
  // Cleared even when there is no follow stage, so the next build starts from no epoch.
  _epoch.reset();
  if (!_follow) return;
  // The practice stage outlives every follow stage: it goes back before the follow stage goes.
  _stage->setParent(_owner);
  _follow->removeEventFilter(this);
  // The flag falls before the signal goes out, so whatever the picture still reports during or
  // after it is dropped.
  if (_live && *_live) {
    *_live = false;
    if (_intents) Q_EMIT _intents->followCamWithdrawn();
  }
  _follow->hide();
  // Later, not now: the release may come from one of the selfie picture's own callbacks.
  _follow->deleteLater();
  // Deletion comes later, so the QPointers would still point at the old widgets; clearing them
  // makes place() and refresh() treat the stage as gone at once.
  _follow = nullptr;
  _pip = nullptr;
  _overlay = nullptr;
}

// Only watches the resize and leaves the event to the base class, so the follow stage still
// handles it.
bool PracticeFollowStageHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _follow && event->type() == QEvent::Resize && _overlay) _overlay->setGeometry(_follow->rect());
  return QObject::eventFilter(watched, event);
}

}  // namespace vantelo
