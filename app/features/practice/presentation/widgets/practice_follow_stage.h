#pragma once

// Follow mode's stage in the practice layout: the practice stage on the left of the live selfie
// picture, and the countdown over both. A new camera epoch builds a new selfie picture (the old
// camera stops with it); outside follow mode the practice stage stands alone again.

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

#include "features/recording/presentation/widgets/follow_recording_stage.h"
#include "features/recording/presentation/widgets/follow_selfie_pip.h"
#include "features/recording/presentation/widgets/recording_countdown_overlay.h"

namespace vantelo {

class PracticeIntents;
class PracticeStage;
struct PracticeState;

class PracticeFollowStageHost : public QObject {
  Q_OBJECT

 public:
  // `owner` keeps the practice stage whenever no follow stage holds it.
  PracticeFollowStageHost(QWidget* owner, PracticeStage* stage, PracticeIntents* intents);
  ~PracticeFollowStageHost() override;

  // The widget the layout places: the follow stage in follow mode, else the practice stage.
  QWidget* place(const PracticeState& state);
  // The countdown and the selfie's mirror and recording badge.
  void refresh(const PracticeState& state);
  // Gives the practice stage back to its owner and lets the follow stage (and its camera) go.
  void release();

  FollowRecordingStage* followStage() const { return _follow.data(); }
  FollowSelfiePip* selfie() const { return _pip.data(); }
  RecordingCountdownOverlay* countdown() const { return _overlay.data(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build(const PracticeState& state);

  QWidget* _owner;
  PracticeStage* _stage;
  QPointer<PracticeIntents> _intents;
  QPointer<FollowRecordingStage> _follow;
  QPointer<FollowSelfiePip> _pip;
  QPointer<RecordingCountdownOverlay> _overlay;
  std::optional<int> _epoch;
  std::shared_ptr<bool> _live;
};

}  // namespace vantelo
