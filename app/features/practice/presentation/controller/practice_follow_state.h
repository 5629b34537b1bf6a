#pragma once

// What the follow controls, the stage and the app bar's history button draw in follow mode.

#include <QString>
#include <optional>

#include "features/recording/presentation/recording_view_model.h"

namespace vantelo {

struct PracticeFollowState {
  // Whether the workspace has a follow part at all (a take store is given).
  bool available = false;
  RecordingStatus status = RecordingStatus::idle;
  int countdownSeconds = 0;
  std::optional<QString> notice;
  bool recording = false;  // the recorder's status is `recording`
  bool busy = false;       // starting, or the recorder counts down, starts, stops or saves
  bool selfieMirrored = true;
  int camEpoch = 0;  // the selfie picture's key: a new value means a new camera
  int takeCount = 0;
  bool canReview = false;
  QString mainButtonLabel;
  // The clock the countdown ring drains on (the part's); null without a follow part.
  RecordingClock* clock = nullptr;
};

}  // namespace vantelo
