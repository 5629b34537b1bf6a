#pragma once

// Sends the planner's click batches to the host's beat-cue engine (channel "vantelo/beat_cues")
// for one practice screen: activates the output lazily for its own owner token, keeps the calls
// in order on one queue, drops batches a newer revision overtook, and reports a failure of the
// output once per failure through a callback.

#include "features/practice/domain/entities/beat_cue_plan.h"

#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace vantelo {

class ChannelRegistry;

class BeatCueController {
 public:
  // `onUnavailable` is called after a failed call unless the controller was disposed. `clockMs`
  // replaces the monotonic stopwatch (tests); by default it starts at creation.
  BeatCueController(ChannelRegistry* registry, std::function<void()> onUnavailable,
                    std::function<double()> clockMs = {});
  ~BeatCueController();
  BeatCueController(const BeatCueController&) = delete;
  BeatCueController& operator=(const BeatCueController&) = delete;

  // Plans with the current clock and queues the batch, if any. Nothing once disposed.
  void update(const BeatCueInput& input);
  // Queues the planner's stop batch.
  void stop();
  // One click of beat `index` `delayMs` from now (a count-in before playback; limited to the
  // output's 12 … 500 ms), under a revision of its own. Nothing once disposed.
  void clickAfter(qint64 index, double delayMs);
  // First call: marks the controller disposed and stops; later calls do nothing.
  void dispose();

  const QString& owner() const;
  bool activated() const;
  bool disposed() const;
  const BeatCuePlanner& planner() const;
  // Completes once every send queued so far has finished.
  QCoro::Task<void> idle() const;

  struct State;

 private:
  std::shared_ptr<State> _state;
};

}  // namespace vantelo
