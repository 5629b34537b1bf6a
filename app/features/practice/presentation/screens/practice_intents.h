#pragma once

// What the dancer asks of the practice workspace, as the practice views report it. The views
// emit these and nothing else; wirePracticeIntents connects them to the controller and its parts
// in one place.

#include <QObject>
#include <memory>
#include <optional>

#include "features/comparison/video_focus.h"
#include "features/media_library/domain/entities/dance_pack.h"
#include "features/practice/domain/entities/practice_session.h"

namespace vantelo {

class FollowCamHandle;
class PracticeController;

class PracticeIntents : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 Q_SIGNALS:
  // Bodies and leaving
  void retryPressed();
  void chooseVideoPressed();
  void leavePressed();
  // Transport
  void playPressed();
  void frameStepped(int direction);
  void scrubStarted();
  void scrubMoved(qint64 positionMs);
  void scrubEnded(qint64 positionMs);
  // Speed control
  void speedStepped(int direction);
  void speedPercentChosen(int percent);
  void normalSpeedChosen();
  // Loop
  void markAPressed();
  void markBPressed();
  void clearAbPressed();
  void editRangePressed();
  void loopSwitchClicked(bool on);
  void preparationChosen(int seconds);
  // Layout and view
  void mirrorToggled();
  void soundToggled();
  void chromeToggled();
  void fullscreenToggled();
  void focusChanged(std::optional<VideoFocus> focus);
  // Slots and training
  void slotSavePressed();
  void slotJumpPressed(PracticeSlot slot);
  void slotLongPressed(PracticeSlot slot);
  void slotRenamePressed(PracticeSlot slot);
  void slotEditPressed(PracticeSlot slot);
  void slotRemovePressed(PracticeSlot slot);
  void slotsHintClosed();
  void slotsScrolled(int offset);
  void trainingPressed();
  // Modes and the second video (PracticeCompare)
  void modeChosen(vantelo::PracticeMode mode);
  void compareVideoPickPressed();
  void compareClearPressed();
  // "left", "right" or "mute"
  void compareListenChosen(QString listen);
  void compareOffsetChosen(double seconds);
  // Camera angles, progress marks and annotations (practice_angles_intents.cpp)
  void angleChosen(std::optional<QString> angleId);
  void angleAddPressed(QString label);
  void anglesScrolled(int offset);
  void progressMatrixPressed();
  void annotationsPressed();
  // Beats (PracticeBeats)
  void beatsAnalyzePressed();
  void bpmEditPressed();
  void beatsImportPressed();
  void count1HerePressed();
  void eightCountLoopPressed();
  void countCellPressed(int count, bool half);
  void eightWindowNudged(int step);
  void andToggled();
  void beatCuesToggled();
  void countInChosen(QString mode);
  // Takes against the reference (PracticeCompare): "录像镜面 ON/OFF"
  void compareTakeMirrorToggled();
  // The ghost overlay (PracticeGhost): "实验·叠影" / "实验叠影 ON" and "叠影偏移"
  void ghostToggled();
  void ghostOffsetChosen(double seconds);
  // Follow mode (PracticeFollow, practice_follow_wiring.cpp)
  void followRecordToggled();
  void selfieMirrorToggled();
  void takeHistoryPressed();
  void followReviewPressed();
  void followCamReady(std::shared_ptr<vantelo::FollowCamHandle> handle);
  void followCamWithdrawn();
  void followCameraFailed(QString message);
};

// Every intent to the controller operation it asks for (connections owned by `intents`).
void wirePracticeIntents(PracticeIntents& intents, PracticeController& controller);

}  // namespace vantelo
