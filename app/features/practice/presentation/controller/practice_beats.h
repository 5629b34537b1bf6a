#pragma once

// The beats part of the practice workspace: everything that rests on the pack's beat grid. The
// live count at the playback position (repainted on its own counter, at most every 50 ms unless
// the count changes), count "1" set here, the tempo from the BPM sheet, the analysis of the
// video's sound, a beat file imported, jumps to a count, moves by whole eight-count windows
// (also the comma and period keys), the eight-count loop, and the click cues that follow
// playback with an accent on every "1".
//
// The cues sound only while they can follow the picture: switched on, the primary playing, no
// transport change, loop return or timeline drag running and the program in the foreground.
// Every interruption suspends them at once (the epoch moves on, so a position sample still in
// flight is dropped); the next playing tick starts them again by itself.

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "features/practice/application/services/playback_start_delay.h"
#include "features/practice/presentation/controller/practice_beats_services.h"
#include "features/practice/presentation/controller/practice_beats_state.h"
#include "features/practice/presentation/controller/practice_workspace.h"
#include "features/practice/presentation/widgets/beats_dialogs.h"
#include "features/practice/presentation/widgets/bpm_picker_sheet.h"

namespace vantelo {

class BeatCueController;
class ChannelRegistry;

// The dialogs and messages the beats flows use; empty members show the real ones over the
// workspace's dialog parent (tests script them).
struct PracticeBeatsDialogs {
  std::function<QCoro::Task<std::optional<double>>(QWidget*, std::optional<double>, BpmAnalyzeAction)> bpmSheet;
  // "开启 8 拍循环": "cancel", "bpm" or "count1" (empty when dismissed).
  std::function<QCoro::Task<QString>(QWidget*)> eightCountIntro;
  // Opens the analysis's progress dialog and answers how to close it and show how far it got.
  std::function<BeatsAnalysisProgress(QWidget*)> showProgress;
  std::function<void(const QString& text, int durationMs)> snack;
};

inline constexpr const char* kCountInStart = "start";
inline constexpr const char* kCountInEveryPass = "everyPass";

class PracticeBeats : public PracticePart {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kCueSamplingPeriod{50};
  static constexpr qint64 kBeatsTickMicros = 50'000;

  // `channels` carries the click cues to the host (may be null: the cues then report
  // themselves unavailable on their first use).
  PracticeBeats(PracticeWorkspace& workspace, ChannelRegistry* channels, PracticeBeatsServices services,
                QObject* parent = nullptr);
  ~PracticeBeats() override;

  void setDialogs(PracticeBeatsDialogs dialogs);
  // Test seam: other analysis and file dialog than the ones the workspace was given.
  void setServices(PracticeBeatsServices services) { _services = std::move(services); }

  // --- The dancer's operations ---
  QCoro::Task<void> setCount1Here();
  QCoro::Task<void> editBpm();
  // The estimated tempo, or nothing (the failure was shown). `applyQuietly`: no progress dialog
  // and no success message (the BPM sheet's own analysis).
  QCoro::Task<std::optional<double>> analyzeBeatsFromVideo(bool applyQuietly = false);
  QCoro::Task<void> importBeatsJson();
  QCoro::Task<void> onEightCountTap();
  QCoro::Task<void> seekToCount(int count, bool half);
  QCoro::Task<void> nudgeEightWindow(int step);
  void toggleAnd();
  void toggleBeatCues(bool on);
  // The preparation menu's count-in choice ("start", "everyPass" or empty), stored in the pack.
  QCoro::Task<void> setCountIn(QString mode);

  // --- The cues ---
  bool canSampleBeatCues() const;
  void syncBeatCues();
  QCoro::Task<void> sampleBeatCues();
  void suspendBeatCues();

  // --- Reading the part (tests, the view) ---
  PracticeBeatsState beatsState() const;
  std::optional<int> liveCount() const { return _liveCount; }
  bool onAnd() const { return _onAnd; }
  bool showAnd() const { return _showAnd; }
  bool beatCuesOn() const { return _beatCuesOn; }
  bool cueTimerRunning() const { return _cueTimerRunning; }
  bool cueSampling() const { return _beatCueSampling; }
  int beatCueEpoch() const { return _beatCueEpoch; }
  int beatsTick() const { return _beatsTick; }
  // How long after its start beat the player's sound of the first frame reaches the speaker at
  // normal speed, as measured at the counted-in starts so far, also on earlier screens (a
  // typical delay before the first was measured); the count-in's clicks sound that much later
  // (and as much more as the player says a start at its speed sounds later), so that "8" lies
  // one beat before the music.
  std::chrono::microseconds startLatency() const { return startDelay().estimate(); }
  const BeatCueController& cues() const { return *_cues; }

  // --- Hooks ---
  void primaryTicked() override;
  void playbackInterrupted() override;
  void transportRequested() override;
  void stopActivities() override;
  bool handleKey(const QString& name) override;
  std::optional<std::chrono::microseconds> leadInBeat(bool loopPass) const override;
  void leadInCount(int count, double delayMs) override;
  void leadInStart(double delayMs) override;
  std::chrono::milliseconds startingWithoutLeadIn() override;
  void describe(PracticeState& state) const override;

 Q_SIGNALS:
  // The beats strip and the count overlay repaint with this section.
  void beatsTicked(const PracticeBeatsState& state);

 private:
  // Not hidden, minimised or suspended (the application state last reported).
  bool inForeground() const;
  const PackBeats* grid() const;
  bool gridUsable() const;
  void updateLiveCount();
  void bumpBeatsTick();
  // The grid of the pack copy replaced by `beats`, the copy replaced, the write awaited.
  QCoro::Task<void> storeGrid(DancePack base, PackBeats beats);
  void snack(const QString& text, int durationMs = 4000);
  void startCueTimer();
  QCoro::Task<void> cueTimerLoop(int generation);
  void cuesUnavailable();
  // One beat of the count-in at the tempo and the primary's speed, if there is a tempo.
  std::optional<std::chrono::microseconds> countInBeat() const;
  // A counted-in start whose sound has not been timed yet.
  struct PendingStart {
    qint64 beatAtUs = 0;  // the start's beat (the one after "8"), steady clock
    qint64 positionMs = 0;
    double speed = 1;
  };
  void forgetPendingStart();
  // How long after its beat a start at the primary's speed sounds, ms.
  double startSoundMs() const;
  // Clicks beat `index` with the start, `soundMs` from now, ahead of the cues' own plan (which
  // reaches the first beats only once the position has moved on: late, or not at all); the cues
  // wait until it has sounded and plan from the beat after it.
  void clickWithTheStart(qint64 index, double soundMs);
  const PlaybackStartDelay& startDelay() const { return _services.startDelay ? *_services.startDelay : _ownStartDelay; }
  PlaybackStartDelay& startDelay() { return _services.startDelay ? *_services.startDelay : _ownStartDelay; }
  QCoro::Task<void> measureStart(PendingStart start, int epoch);

  PracticeBeatsServices _services;
  PracticeBeatsDialogs _dialogs;
  std::unique_ptr<BeatCueController> _cues;
  std::optional<int> _liveCount;
  bool _onAnd = false;
  bool _showAnd = false;
  bool _beatCuesOn = false;
  bool _cueTimerRunning = false;
  int _cueTimerGeneration = 0;
  bool _beatCueSampling = false;
  int _beatCueEpoch = 0;
  int _beatsTick = 0;
  std::optional<qint64> _lastBeatsTickAt;  // steady microseconds
  std::optional<PendingStart> _pendingStart;
  int _startEpoch = 0;
  bool _startMeasuring = false;
  PlaybackStartDelay _ownStartDelay;  // without one kept for the whole run
  // The start's beat clicked with the start (by the count-in, or at a start without one): the
  // cues plan from the beat after it, and wait until its click has sounded (a new plan withdraws
  // what is still to sound).
  std::optional<qint64> _countInClickedIndex;
  std::optional<qint64> _cuesHeldUntilUs;
  // The program's lifecycle as last reported; absent until the first report.
  std::optional<Qt::ApplicationState> _lifecycle;
};

}  // namespace vantelo
