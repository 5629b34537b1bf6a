#pragma once

// The practice layout of a ready practice workspace: app bar, stage and control area (normal), or
// stage and fullscreen chrome (fullscreen). It draws the controller's published PracticeState and
// reports what the dancer does as PracticeIntents; it knows nothing else of the controller.
// The stage is built once and kept across rebuilds, so the player's picture is never re-created
// when the controls around it change; the controls are rebuilt on structural changes (`changed`)
// and refreshed on every repaint (`ticked`).

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <optional>

#include "features/practice/presentation/widgets/angles_strip.h"
#include "features/practice/presentation/widgets/beats_strip.h"
#include "features/practice/presentation/widgets/count_hud.h"
#include "features/practice/presentation/widgets/ghost_offset_bar.h"
#include "features/practice/presentation/widgets/practice_timeline.h"
#include "features/practice/presentation/widgets/slots_strip.h"
#include "ui/widgets/practice_speed_control.h"
#include "ui/widgets/va_action_button.h"

class QVBoxLayout;

namespace vantelo {

class CompareOffsetBar;
class PracticeFollowControls;
class PracticeFollowStageHost;
class MediaPlayerController;
class PracticeIntents;
class PracticeStage;
struct PracticeBeatsState;
struct PracticeState;

class PracticeLayoutView : public QWidget {
  Q_OBJECT

 public:
  // `player` gives the stage its picture (may be null).
  PracticeLayoutView(PracticeIntents* intents, MediaPlayerController* player, const PracticeState& state,
                     QWidget* parent = nullptr);
  ~PracticeLayoutView() override;

  // Structural change: the controls are built again for the current mode and layout switches.
  void rebuild(const PracticeState& state);
  // The repaint of the transport, timeline, notice, preparation overlay and controls.
  void refresh(const PracticeState& state);
  // Keeps the player's picture alive while the layout goes away.
  void detachPlayerViews();
  // The beats repaint: the beats strip and the count overlay only.
  void refreshBeats(const PracticeBeatsState& beats);

  PracticeStage* stage() const { return _stage; }
  PracticeTimeline* timeline() const { return _timeline; }
  VaActionButton* playButton() const { return _play; }
  VaActionButton* mirrorButton() const { return _mirror; }
  VaActionButton* soundButton() const { return _sound; }
  PracticeSpeedControl* speedControl() const { return _speed; }
  QCheckBox* loopSwitch() const { return _loopSwitch; }
  QLabel* statusLine() const { return _status; }
  QLabel* rangeText() const { return _rangeText; }
  QToolButton* preparationButton() const { return _preparation; }
  QToolButton* loopMenuButton() const { return _loopMenu; }
  QPushButton* showChromeButton() const { return _showChrome; }
  QWidget* controlArea() const { return _controls; }
  QWidget* fullscreenChrome() const { return _fullscreenChrome; }
  SlotsStrip* slotsStrip() const { return _strip; }
  VaActionButton* trainingButton() const { return _training; }
  VaActionButton* annotationsButton() const { return _annotations; }
  AnglesStrip* anglesStrip() const { return _angles; }
  int refreshCount() const { return _refreshCount; }
  BeatsStrip* beatsStrip() const { return _beatsStrip; }
  CountHud* countHud() const { return _countHud; }
  GhostOffsetBar* ghostOffsetBar() const { return _ghostBar; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void clearChrome();
  // The control area's height limit follows the space the layout has.
  void applyControlsLimit();
  // Scrolls a newly built control area to the place the previous one showed.
  void restoreControlsScroll();
  QWidget* buildAppBar(const PracticeState& state);
  QWidget* buildControls(const PracticeState& state);
  QWidget* buildPracticeBar(const PracticeState& state);
  QWidget* buildSlotsStrip(const PracticeState& state, QWidget* parent);
  QWidget* buildAnglesStrip(const PracticeState& state, QWidget* parent);
  QWidget* buildFullscreenChrome();
  VaActionButton* buildPlayButton(QWidget* parent);
  void refreshPlayButton(VaActionButton* button, const PracticeState& state);

  PracticeIntents* _intents;
  QVBoxLayout* _column;
  PracticeStage* _stage;
  QPointer<QWidget> _appBar;
  QPointer<QWidget> _controls;
  QPointer<QWidget> _fullscreenChrome;
  QPointer<PracticeTimeline> _timeline;
  QPointer<VaActionButton> _play;
  QPointer<VaActionButton> _mirror;
  QPointer<VaActionButton> _sound;
  QPointer<PracticeSpeedControl> _speed;
  QPointer<QCheckBox> _loopSwitch;
  QPointer<QLabel> _rangeText;
  QPointer<QLabel> _status;
  QPointer<QToolButton> _preparation;
  QPointer<QToolButton> _loopMenu;
  QPointer<QPushButton> _showChrome;
  QPointer<SlotsStrip> _strip;
  QPointer<VaActionButton> _training;
  QPointer<CompareOffsetBar> _compareBar;
  QPointer<VaActionButton> _annotations;
  QPointer<AnglesStrip> _angles;
  QPointer<BeatsStrip> _beatsStrip;
  QPointer<GhostOffsetBar> _ghostBar;
  // Follow mode
  PracticeFollowStageHost* _followStage = nullptr;
  QPointer<PracticeFollowControls> _followControls;
  CountHud* _countHud = nullptr;
  // "节拍与进阶" stays open across rebuilds while the view lives.
  bool _advancedOpen = false;
  int _refreshCount = 0;
  // The vertical scroll position the control area is to show once its content is laid out.
  std::optional<int> _pendingControlsScroll;
};

}  // namespace vantelo
