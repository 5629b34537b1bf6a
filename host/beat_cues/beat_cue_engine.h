#pragma once

// The host's click player for the beat cues: two synthesised click sounds, twelve voices (two
// accent, ten normal) started at exact frames of the output stream, one owner at a time and
// numbered revisions — a newer revision withdraws everything scheduled under an older one, a
// stop raises the floor below which batches are ignored. Runs on the main thread.

#include "beat_cues/beat_cue_output.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

namespace vantelo::host {

// One click as received: index ≥ 0, delay 0 … 500 ms, accent.
struct BeatCueClick {
  qint64 index = 0;
  double delayMs = 0;
  bool accent = false;
};

class BeatCueEngine : public QObject {
  Q_OBJECT
 public:
  using OutputFactory = std::function<std::unique_ptr<BeatCueOutput>()>;
  static constexpr int kAccentSlots = 2;
  static constexpr int kNormalSlots = 10;
  static constexpr float kVolume = 0.22f;
  static constexpr int kMaxEvents = 8;
  static constexpr double kMaxDelayMs = 500;
  static constexpr double kLeadSec = 0.003;

  explicit BeatCueEngine(OutputFactory factory, QObject* parent = nullptr);
  ~BeatCueEngine() override;

  // Prepares the voices and the stream on first use (nothing is kept unless all succeed), then
  // makes owner the active owner. Throws BeatCueError.
  void activate(const QString& owner);
  // Schedules the clicks of one batch; ignored for a foreign owner or a stale revision.
  void schedule(const QString& owner, qint64 revision, const std::vector<BeatCueClick>& events);
  // For the active owner: withdraws everything and refuses the current revision from now on.
  void stop(const QString& owner);
  QVariantMap status(const QString& owner);
  void reap();

  const QString& activeOwner() const { return _activeOwner; }
  qint64 revision() const { return _revision; }
  qint64 floor() const { return _floor; }
  int pending() const;
  bool reapTimerActive() const { return _reapTimer.isActive(); }
  bool anchorPlaying() const { return _anchorPlaying; }
  BeatCueOutput* output() const { return _output.get(); }
  const BeatCueMixer* mixer() const { return _mixer.get(); }

 private:
  struct Slot {
    int voice = 0;
    bool accent = false;
    double busyUntil = 0;  // device seconds; 0 when free
    bool free = true;
    double duration = 0;
  };

  double deviceTime() const;
  void cancelEverything();
  void stopClock();

  OutputFactory _factory;
  std::unique_ptr<BeatCueOutput> _output;
  std::shared_ptr<BeatCueMixer> _mixer;
  std::vector<Slot> _slots;
  QTimer _reapTimer;
  bool _anchorPlaying = false;
  QString _activeOwner;
  qint64 _revision = -1;
  qint64 _floor = -1;
  QSet<qint64> _scheduledIndexes;
  qint64 _scheduled = 0, _completed = 0, _cancelled = 0, _skipped = 0;
};

}  // namespace vantelo::host
