#pragma once

// The ghost overlay ("实验叠影"): the dancer's last follow recording played in step with the
// reference through its take's mapping, to be laid over the reference picture. While it is on,
// its player follows every coordinated start, stop and speed change (addFollowers) in every
// mode, and between those the primary tick keeps it in step, a paused one too (softSyncGhost).
// Its offset is written into its take 400 ms after the last change and at once on switching
// off; a temporary take (a recording without a stored take) is never written.

#include <QPointer>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "features/practice/presentation/controller/follower_rate_nudge.h"
#include "features/practice/presentation/controller/practice_workspace.h"
#include "features/recording/domain/practice_take.h"

namespace vantelo {

class PracticeGhost : public PracticePart {
  Q_OBJECT

 public:
  explicit PracticeGhost(PracticeWorkspace& workspace, QObject* parent = nullptr);
  ~PracticeGhost() override;

  // "实验·叠影" / "实验叠影 ON" in the beats strip.
  QCoro::Task<void> toggleGhost();
  // The ghost offset bar ("叠影偏移"), −2..2 s; the reference is not paused.
  QCoro::Task<void> setGhostOffset(double seconds);
  void softSyncGhost();
  // The take was deleted: when it is the ghost's, the ghost is switched off.
  void takeDeleted(const QString& takeId);
  qint64 ghostPosition(qint64 referenceMs) const;
  double ghostSpeed() const;
  QCoro::Task<void> persistGhostCalibration();

  bool ghostOn() const { return bool(_ghost); }
  MediaPlayerController* ghost() const { return _ghost.get(); }
  const std::optional<PracticeTake>& ghostTake() const { return _ghostTake; }
  double ghostOffsetSec() const { return _ghostOffsetSec; }

  // --- PracticePart ---
  void primaryTicked() override { softSyncGhost(); }
  void stopActivities() override;
  void addFollowers(PracticeFollowers& followers) const override;
  void describe(PracticeState& state) const override;

 private:
  void switchOff(bool writeCalibration);
  QCoro::Task<void> seekGhost(qint64 targetMs, int epoch);
  void observeGhostFrame();
  QCoro::Task<void> calibrateLater(int token);

  std::unique_ptr<MediaPlayerController> _ghost;
  std::optional<PracticeTake> _ghostTake;
  double _ghostOffsetSec = 0.0;
  bool _ghostSyncing = false;
  std::optional<qint64> _ghostSyncAtMs;  // steady clock
  // The fine half of the soft sync: the ghost's rate nudged while both play in step.
  FollowerRateNudge _nudge;
  int _epoch = 0;
  int _calibrationToken = 0;
  bool _calibrationPending = false;
  bool _opening = false;
};

}  // namespace vantelo
