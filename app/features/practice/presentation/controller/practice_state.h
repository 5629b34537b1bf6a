#pragma once

// The one value the practice controller publishes: everything the practice view draws. The
// controller fills the workspace's own fields, and each part adds its own section; the view
// reads nothing else of the controller.

#include <QList>
#include <QString>
#include <optional>

#include "features/comparison/video_focus.h"
#include "features/media_library/domain/entities/dance_pack.h"
#include "features/practice/domain/entities/practice_session.h"
#include "features/practice/presentation/controller/practice_compare_state.h"
#include "features/practice/presentation/controller/practice_angles_state.h"
#include "features/practice/presentation/controller/practice_beats_state.h"
#include "features/practice/presentation/controller/practice_ghost_state.h"
#include "features/practice/presentation/controller/practice_follow_state.h"
#include "features/practice/presentation/controller/practice_waveform_state.h"

namespace vantelo {

// The speed control: the value, its percent and which of its buttons work.
struct PracticeSpeedState {
  double speed = 1.0;
  int percent = 100;
  // A change is being applied: the value shows a spinner.
  bool busy = false;
  bool enabled = true;
  bool canSlowDown = true;
  bool canSpeedUp = true;
};

// The slots strip.
struct PracticeSlotsState {
  QList<PracticeSlot> slots;
  std::optional<QString> activeSlotId;
  bool showSlotsHint = true;
  int stripScroll = 0;
};

// The training button.
struct PracticeTrainingState {
  bool running = false;
  QString buttonLabel;
};

struct PracticeState {
  enum class Body { opening, error, ready };

  // Which body the screen shows.
  Body body = Body::opening;
  bool opening = false;
  std::optional<QString> openError;
  // A pack was found (the error page then offers choosing another video).
  bool hasPack = false;
  QString title;

  PracticeSession session;
  std::optional<LoopRange> activeLoopRange;
  // The position the timeline shows (the drag's preview while scrubbing) and the video's length.
  qint64 positionMs = 0;
  qint64 durationMs = 0;
  std::optional<qint64> scrubPreview;
  std::optional<double> sourceAspectRatio;

  bool playing = false;
  bool muted = false;
  bool transportBusy = false;
  bool loopReturning = false;
  int prepRemaining = 0;
  int preparationSeconds = 0;
  bool recordingActive = false;

  std::optional<QString> notice;
  bool mirrorView = false;
  bool chromeHidden = false;
  bool fullscreen = false;
  // Fullscreen is drawn only over a ready workspace.
  bool fullscreenInEffect = false;
  std::optional<VideoFocus> referenceFocus;
  // Counts published repaints (the throttle of the primary tick is measured on it).
  int uiTick = 0;

  PracticeSpeedState speed;
  PracticeSlotsState slotStrip;
  PracticeTrainingState training;
  PracticeCompareState compare;
  // Camera angles, progress marks and annotations.
  PracticeAnglesState angleStrip;
  // The ghost overlay (PracticeGhost).
  PracticeGhostState ghost;
  PracticeProgressState progress;
  PracticeBeatsState beats;
  // Follow mode.
  PracticeFollowState follow;
  // The timeline's waveform and eight-count marks (PracticeWaveform).
  PracticeWaveformState waveform;
};

}  // namespace vantelo
