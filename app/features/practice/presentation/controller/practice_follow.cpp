/*
 * Runs the recording side of follow mode on top of a RecordingViewModel, which owns the countdown,
 * camera and saving and whose status drives nearly every decision here. A press on the record
 * button picks a section, snapshots the session, suspends the loop and starts the recorder. The
 * button, the section's end, leaving or a camera failure then leads to finishFollow, which
 * restores the loop, writes the take's path to the pack and reloads the take list. The methods are
 * coroutines whose part can be destroyed during a wait, so they check a QPointer to it after a
 * wait before touching members again.
 */
#include "features/practice/presentation/controller/practice_follow.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include "core/async/run_detached.h"
#include "core/async/worker.h"
#include "core/errors.h"
#include "core/logging.h"
#include "core/time/clock.h"
#include "features/practice/presentation/controller/practice_clock.h"
#include "features/practice/presentation/controller/practice_state.h"
#include "features/practice/presentation/view_models/practice_view_model.h"
#include "features/recording/presentation/pack_take_list.h"

namespace vantelo {

namespace {

// The practice clock as the recorder's: its waits and steady time (tests move both by hand).
class WorkspaceRecordingClock : public RecordingClock {
 public:
  explicit WorkspaceRecordingClock(PracticeClock& clock) : _clock(clock) {}
  qint64 wallMicros() const override { return nowMicros(); }
  qint64 steadyMicros() const override { return _clock.steadyMicros(); }
  QCoro::Task<void> sleepFor(std::chrono::milliseconds duration) override { return _clock.sleepFor(duration); }

 private:
  // Held by reference, so the workspace's clock has to outlive this adapter and the recorder that
  // waits on it.
  PracticeClock& _clock;
};

// The fallback is a UTF-8 literal and is used only when no error is set; an error that is set but
// empty is returned as it is.
QString errorOr(const std::optional<QString>& error, const char* fallback) {
  return error.value_or(QString::fromUtf8(fallback));
}

// The history sheet's delete action: a plain function of the part's guard, so no lambda
// coroutine keeps captures alive across its waits.
QCoro::Task<bool> deleteThroughPart(QPointer<PracticeFollow> part, PracticeTake take) {
  if (!part) co_return false;
  co_return co_await part->deleteTake(std::move(take));
}

// The same guard for the history sheet's storage measurement: a part that is gone counts as 0
// bytes.
QCoro::Task<qint64> measureThroughPart(QPointer<PracticeFollow> part) {
  if (!part) co_return 0;
  co_return co_await part->takeStorageBytes();
}

// Counts a history flow for as long as it runs, whatever way it ends.
class HistoryFlow {
 public:
  // Flows nest: the open history counts 1, a delete started from its sheet raises that to 2 and
  // falls back to 1, so historyBusy() stays true until the history itself ends.
  HistoryFlow(QPointer<PracticeFollow> part, int& flows) : _part(std::move(part)), _flows(flows) { ++_flows; }
  ~HistoryFlow() {
    // The counter is a member of the part, so once the part is gone the reference dangles and must
    // not be touched.
    if (_part) --_flows;
  }
  // A copy would count down on destruction without ever having counted up.
  HistoryFlow(const HistoryFlow&) = delete;
  HistoryFlow& operator=(const HistoryFlow&) = delete;

 private:
  QPointer<PracticeFollow> _part;
  int& _flows;
};

}  // namespace

PracticeFollow::PracticeFollow(PracticeWorkspace& workspace, std::shared_ptr<TakeRepository> takes,
                               QString cameraFolder, QObject* parent)
    : PracticePart(workspace, parent),
      _takes(std::move(takes)),
      _cameraFolder(std::move(cameraFolder)),
      _clock(std::make_unique<WorkspaceRecordingClock>(workspace.clock())) {
  // The recorder gets a bare pointer to the clock. The header declares _clock before _recording,
  // so the recorder is destroyed first and the pointer stays valid for its whole life.
  RecordingViewModel::Options options;
  options.clock = _clock.get();
  options.cameraFolder = _cameraFolder;
  _recording = std::make_unique<RecordingViewModel>(_takes, options);
  connect(_recording.get(), &RecordingViewModel::changed, this, [this] { _onRecordingChanged(); });
}

// Disposing happens in the destructor body, while the members still exist: the changed connection
// is still in place here, and its handler reads the recorder and writes the notice.
PracticeFollow::~PracticeFollow() { _recording->dispose(); }

bool PracticeFollow::_inFollowMode() const { return workspace().session().mode == PracticeMode::follow; }

// True while a press can do nothing useful. Running and failed-save states are left out on
// purpose, because a press stops the one and retries the other; _followStarting covers the
// stretches of a start in which the recorder's own status does not tell.
bool PracticeFollow::_followBusy() const {
  switch (_recording->status()) {
    case RecordingStatus::countdown:
    case RecordingStatus::starting:
    case RecordingStatus::stopping:
    case RecordingStatus::saving:
      return true;
    default:
      return _followStarting;
  }
}

// The flag is set before the recorder is asked to start, so the workspace already sees a recording
// during that gap.
bool PracticeFollow::recordingActive() const { return _recording->active() || _followStarting; }

bool PracticeFollow::blocksLeaving() const {
  return _recording->pendingTake() && _recording->status() == RecordingStatus::saveFailed;
}

void PracticeFollow::enterFollowMode() {
  // The epoch goes out as camEpoch in followState(); entering, leaving and a camera failure raise
  // it, so its value differs from one camera round to the next.
  ++_followCamEpoch;
  _followNotice = QStringLiteral("左侧看示范 · 右侧自拍取景可收起 · 录像仅存本机");
  workspace().requestRebuild();
  Q_EMIT followChanged();
}

void PracticeFollow::leaveFollowMode() {
  _followCam.reset();
  ++_followCamEpoch;
  workspace().requestRebuild();
  Q_EMIT followChanged();
}

QString PracticeFollow::followOutPath() const {
  QDir().mkpath(_cameraFolder);
  return QDir(_cameraFolder).filePath(QStringLiteral("recording_%1.mp4").arg(nowMicros()));
}

QString PracticeFollow::defaultCameraFolder() {
  return QDir(QDir::tempPath()).filePath(QStringLiteral("vantelo_recordings"));
}

void PracticeFollow::onFollowCamReady(std::shared_ptr<FollowCamHandle> handle) { _followCam = std::move(handle); }

void PracticeFollow::toggleSelfieMirror() {
  // The start request has already copied the mirror setting, so a change now would make the
  // picture disagree with the take being recorded.
  if (_recording->active()) return;
  _selfieMirrored = !_selfieMirrored;
  workspace().requestRebuild();
  Q_EMIT followChanged();
}

// Puts back the session from before the recording, except for position and speed, which are taken
// live. A recording begun at 12000 ms and ended at 20000 ms therefore leaves the player at 20000.
// The snapshot is cleared first, so a second call does nothing and several end paths may call
// this.
void PracticeFollow::_restoreRecordingLoop() {
  if (!_sessionBeforeRecording) return;
  PracticeSession before = *_sessionBeforeRecording;
  _sessionBeforeRecording.reset();
  before.positionMs = workspace().primaryPositionMs();
  if (MediaPlayerController* primary = workspace().primary()) before.speed = primary->speed();
  workspace().viewModel().restore(before);
}

// The order of the tests matters. A countdown also counts as busy, so it has to be recognised
// before the busy test or it could not be cancelled; a failed save is retried before a new
// recording can replace the pending take.
QCoro::Task<void> PracticeFollow::toggleFollowRecord() {
  QPointer<PracticeFollow> self(this);
  workspace().cancelTraining();
  workspace().cancelPreparation();
  const RecordingStatus status = _recording->status();
  if (status == RecordingStatus::countdown) {
    _recording->cancelCountdown();
    _restoreRecordingLoop();
    co_return;
  }
  if (_recording->pendingTake() && status == RecordingStatus::saveFailed) {
    co_await finishFollow();
    co_return;
  }
  if (_followBusy()) co_return;
  if (_followRecording()) {
    co_await finishFollow();
    co_return;
  }
  if (!_followCam || !_followCam->isReady()) {
    workspace().flash(QStringLiteral("摄像头尚未就绪"));
    co_return;
  }
  // This refers to the workspace's own pack, so it is read only up to the first wait below; after
  // that the workspace may hold a different one.
  const std::optional<DancePack>& pack = workspace().pack();
  if (!pack) co_return;
  const qint64 duration = workspace().primaryDurationMs();
  qint64 startMs = 0;
  qint64 endMs = duration;
  // An active loop gives the section. Without one it runs from the current position to the end, or
  // from the beginning when the player already stands at the end: with 60000 ms of video, position
  // 42000 gives 42000 to 60000, and position 60000 gives 0 to 60000.
  if (const std::optional<LoopRange> loop = workspace().activeLoopRange()) {
    startMs = loop->startMs;
    endMs = loop->endMs;
  } else {
    const qint64 position = workspace().primaryPositionMs();
    startMs = position < duration ? position : 0;
  }
  // The upper bound is never below startMs, as std::clamp requires. With 60000 ms of video a loop
  // from 50000 to 70000 is cut to end at 60000, while one starting at 65000 collapses to an empty
  // section and is refused below, as is a video of length 0.
  endMs = std::clamp(endMs, startMs, std::max(startMs, duration));
  if (endMs <= startMs || startMs > duration) {
    workspace().flash(QStringLiteral("当前片段无可录制时长"));
    co_return;
  }
  // From here a second press is turned away as busy. Each way out on which the part still exists
  // has to clear the flag again, or the button stays dead.
  _followStarting = true;
  // The snapshot must come before setLoop, otherwise the restore would bring back the suspended
  // loop.
  _sessionBeforeRecording = workspace().session();
  workspace().viewModel().setLoop(workspace().session().loopMode, false);
  const QString path = followOutPath();
  // Without a _resumed callback the program counts as being in the foreground. The refusal undoes
  // the snapshot and the flag set just above.
  if (_resumed && !_resumed()) {
    _restoreRecordingLoop();
    _followStarting = false;
    workspace().requestRebuild();
    co_return;
  }
  RecordingStartRequest request;
  request.handle = _followCam;
  request.path = path;
  request.packId = pack->id;
  request.player = workspace().primary();
  request.referenceMirrored = workspace().session().mirrored;
  request.referencePath = pack->activeVideoPath();
  request.selfieMirrored = _selfieMirrored;
  request.startMs = startMs;
  request.endMs = endMs;
  try {
    co_await _recording->start(std::move(request));
    if (!self) co_return;  // the screen went during the countdown
    // Not active after start() means that the recording was cancelled or has already ended, so the
    // loop returns now. If it is still active, the snapshot stays until finishFollow uses it. A
    // saved take means the list has to be read again.
    if (!_recording->active()) {
      _restoreRecordingLoop();
      if (_recording->lastSavedTake()) co_await loadTakes();
      if (!self) co_return;  // the screen went while the takes loaded
    }
  } catch (...) {
    if (!self) co_return;  // the screen went; the recorder kept what it could
    _restoreRecordingLoop();
    workspace().flash(errorOr(_recording->error(), "录制失败，请重试"));
  }
  _followStarting = false;
  workspace().requestRebuild();
  Q_EMIT followChanged();
}

// Stops and saves a running recording, or retries a save that failed. When stopping or saving
// throws, the session snapshot is kept, so the retry that succeeds restores the loop.
QCoro::Task<void> PracticeFollow::finishFollow(bool showReview) {
  QPointer<PracticeFollow> self(this);
  // Several callers can ask for the same end, such as the button and the section's end; one that
  // comes while the take is being stopped or saved is dropped here.
  if (_followBusy()) co_return;
  try {
    std::optional<PracticeTake> take;
    if (_recording->pendingTake() && _recording->status() == RecordingStatus::saveFailed) {
      take = co_await _recording->retrySave();
    } else {
      take = co_await _recording->stop();
    }
    if (!self) co_return;  // the screen went; the take is saved
    if (!take) co_return;
    _restoreRecordingLoop();
    co_await _rememberFollowTake(*take);
    if (!self) co_return;  // the screen went while the pack was written
    workspace().requestRebuild();
    // _rememberFollowTake has just reloaded the list, so the count includes the new take.
    workspace().flash(QStringLiteral("已保存本机录像（共 %1 条）· 点「录像历史」可对照/删条").arg(_packTakes.size()));
    // Mode and camera are checked only now because both can change during the waits above; no
    // review opens over another mode or during a camera failure.
    if (showReview && !_followCamFailed && _inFollowMode()) co_await _reviewTake(*take);
  } catch (...) {
    if (!self) co_return;  // the screen went; the recorder keeps the pending take
    logCaught(lcPractice, "finishing a follow recording");
    workspace().flash(errorOr(_recording->error(), "保存录像失败，请重试"));
  }
}

// Builds on the stored pack and changes one field, so other stored values survive. A failed write
// is only logged: the take itself is saved, and _lastFollowPath still leads to it for this
// session.
QCoro::Task<void> PracticeFollow::_rememberFollowTake(PracticeTake take) {
  QPointer<PracticeFollow> self(this);
  if (std::optional<DancePack> stored = workspace().storedPack()) {
    DancePack next = stored->copyWith({.lastFollowRecordingPath = take.videoPath()});
    try {
      co_await workspace().writePack(next);
    } catch (...) {
      logCaught(lcPractice, "remembering the last follow recording");
    }
    if (!self) co_return;  // the screen went while the pack was written
  }
  _lastFollowPath = take.videoPath();
  co_await loadTakes();
}

QCoro::Task<void> PracticeFollow::loadTakes() {
  QPointer<PracticeFollow> self(this);
  const std::optional<DancePack>& copy = workspace().pack();
  if (!_takes || !copy) co_return;
  const std::optional<DancePack> stored = workspace().storedPack();
  // The stored pack is preferred because it may be newer than the workspace's copy, which serves
  // only when nothing is stored.
  const DancePack& pack = stored ? *stored : *copy;
  PackTakeSource source;
  source.packId = pack.id;
  source.lastFollowRecordingPath = pack.lastFollowRecordingPath;
  source.referencePath = pack.videoPath;
  source.packCreatedAt = pack.createdAt;
  source.mirrorDefault = pack.mirrorDefault;
  // The local share keeps the repository alive through the wait, even when the part is destroyed
  // meanwhile; loadPackTakes gets only a bare pointer.
  std::shared_ptr<TakeRepository> takes = _takes;
  const PackTakeList list = co_await loadPackTakes(takes.get(), source);
  if (!self) co_return;  // the screen went while the takes were read
  _packTakes = list.takes;
  if (list.adoptedPath) {
    // The pack remembers the library's copy from now on, so the old file is taken in once.
    DancePack next = pack.copyWith({.lastFollowRecordingPath = *list.adoptedPath});
    try {
      co_await workspace().writePack(next);
    } catch (...) {
      logCaught(lcPractice, "remembering the adopted older recording");
    }
    if (!self) co_return;  // the screen went while the pack was written
  }
  workspace().requestRebuild();
  Q_EMIT followChanged();
}

QCoro::Task<void> PracticeFollow::_reviewTake(PracticeTake take) {
  QPointer<PracticeFollow> self(this);
  if (!_sheets.review) co_return;
  const bool compare = co_await _sheets.review(workspace().dialogParent(), take.videoPath(), true);
  if (!self) co_return;  // the screen went while the sheet was open
  if (compare && _openComparison) _openComparison(take);
}

// Prefers the first take of the fresh list. Failing that it uses the path remembered in this
// session, then the pack's, provided the file still exists.
QCoro::Task<void> PracticeFollow::reviewLastFollow() {
  QPointer<PracticeFollow> self(this);
  co_await loadTakes();
  if (!self) co_return;  // the screen went while the takes loaded
  if (!_packTakes.isEmpty()) {
    co_await _reviewTake(_packTakes.first());
    co_return;
  }
  std::optional<QString> last = _lastFollowPath;
  if (!last && workspace().pack()) last = workspace().pack()->lastFollowRecordingPath;
  if (last && QFileInfo(*last).isFile() && _sheets.review) {
    // Only a path is known here, not a take that could be handed to the comparison, so the sheet
    // opens without that choice.
    co_await _sheets.review(workspace().dialogParent(), *last, false);
    co_return;
  }
  workspace().flash(QStringLiteral("还没有跟拍录像"));
}

QCoro::Task<bool> PracticeFollow::deleteTake(PracticeTake take) {
  QPointer<PracticeFollow> self(this);
  const HistoryFlow flow(self, _historyFlows);
  // Without a confirmation sheet the delete goes ahead unasked.
  const bool confirmed = _sheets.confirmDelete ? co_await _sheets.confirmDelete(workspace().dialogParent()) : true;
  if (!self || !confirmed) co_return false;
  std::shared_ptr<TakeRepository> takes = _takes;
  co_await takes->deleteTake(take.id());
  if (!self) co_return true;  // deleted; nothing left to show
  // The listeners hear of the delete before the list is reloaded, so they can let go of the take
  // before the rebuild that follows.
  if (_takeDeleted) _takeDeleted(take.id());
  // Forgetting the path lets the review fall back to the pack's remembered recording.
  if (_lastFollowPath == take.videoPath()) _lastFollowPath.reset();
  co_await loadTakes();
  co_return true;
}

QCoro::Task<qint64> PracticeFollow::takeStorageBytes() {
  if (!_takes || !workspace().pack()) co_return 0;
  std::shared_ptr<TakeRepository> takes = _takes;
  const QString packId = workspace().pack()->id;
  co_return co_await takes->ownedStorageBytesForPack(packId);
}

QCoro::Task<void> PracticeFollow::showTakeHistory() {
  QPointer<PracticeFollow> self(this);
  if (historyBusy()) co_return;  // one history at a time
  // Counted only after the busy test, or the flow would refuse itself. There is no wait between
  // the two, so two requests cannot both get through.
  const HistoryFlow flow(self, _historyFlows);
  try {
    co_await loadTakes();
    if (!self || !workspace().pack() || !_sheets.history) co_return;
    const qint64 bytes = co_await takeStorageBytes();
    if (!self) co_return;  // the screen went while the storage was measured
    TakeDeleteAction remove = [self](PracticeTake take) { return deleteThroughPart(self, std::move(take)); };
    std::function<QCoro::Task<qint64>()> measure = [self] { return measureThroughPart(self); };
    const std::optional<PracticeTake> chosen = co_await _sheets.history(workspace().dialogParent(), remove, bytes,
                                                                        measure, _packTakes);
    if (!self) co_return;  // the screen went while the sheet was open
    if (chosen && _openComparison) _openComparison(*chosen);
  } catch (...) {
    logCaught(lcPractice, "showing the take history");
    if (self) workspace().flash(QStringLiteral("读取录像历史失败，原文件保持不变"));
  }
}

QCoro::Task<void> PracticeFollow::onFollowCameraFatal(QString message) {
  QPointer<PracticeFollow> self(this);
  // A second failure report during the handling of the first is ignored. The flag stays up across
  // the save and also holds back the review in finishFollow.
  if (!_inFollowMode() || _followCamFailed) co_return;
  _followCamFailed = true;
  _recording->cancelStart();
  // A take already running is still stopped and saved before the camera handle is let go below.
  if (_followRecording()) {
    co_await finishFollow(false);
    if (!self) co_return;  // the screen went while the take was saved
  }
  if (_recording->pendingTake() && _recording->status() == RecordingStatus::saveFailed && _sheets.snackWithAction) {
    // The snack bar can outlast the part, so its action checks the guard before retrying.
    _sheets.snackWithAction(message, QStringLiteral("重试保存"), [self] {
      if (self) runDetached(self->finishFollow(false), lcPractice, "retrying a follow save");
    });
  } else {
    workspace().snack(message);
  }
  _followCam.reset();
  _followCamFailed = false;
  _followNotice.reset();
  ++_followCamEpoch;
  if (_returnToSolo) _returnToSolo();
  workspace().requestRebuild();
  Q_EMIT followChanged();
}

void PracticeFollow::_onRecordingChanged() {
  const RecordingViewModel& r = *_recording;
  switch (r.status()) {
    case RecordingStatus::countdown:
      _followNotice = QStringLiteral("音乐已暂停 · 倒数 %1 秒后录制并续播").arg(r.countdownSeconds());
      break;
    case RecordingStatus::starting:
      _followNotice = QStringLiteral("摄像头正在开始录制…");
      break;
    case RecordingStatus::recording:
      _followNotice = QStringLiteral("录制中 · 当前片段结束后自动保存");
      break;
    case RecordingStatus::stopping:
    case RecordingStatus::saving:
      _followNotice = QStringLiteral("正在保存录像…");
      break;
    case RecordingStatus::saveFailed:
    case RecordingStatus::failed:
      // The recorder's error may be absent, which leaves the notice empty.
      _followNotice = r.error();
      break;
    case RecordingStatus::idle:
      _followNotice = QStringLiteral("录像保存在本机，可回看或直接与参考对照");
      break;
  }
  workspace().requestRebuild();
  Q_EMIT followChanged();
}

// With a section ending at 20000 ms, a tick at 19990 does nothing and one at 20005 starts the
// finish. The flag keeps further ticks from starting it again while the first is still stopping
// the recorder.
void PracticeFollow::primaryTicked() {
  if (!_followRecording() || _followFinishing) return;
  if (workspace().primaryPositionMs() < _recording->endOfSectionMs()) return;
  _followFinishing = true;
  QPointer<PracticeFollow> self(this);
  // The lambda captures nothing and takes the guard as a parameter: parameters are kept in the
  // coroutine's frame, whereas captures would vanish with the lambda object when this method
  // returns.
  auto finish = [](QPointer<PracticeFollow> part) -> QCoro::Task<void> {
    co_await part->finishFollow();
    if (part) part->_followFinishing = false;
  };
  runDetached(finish(self), lcPractice, "finishing a follow recording at the end of its section");
}

void PracticeFollow::stopActivities() {
  // Leaving or going to the background: the take is finished first, without the review.
  if (_recording->status() == RecordingStatus::countdown) {
    _recording->cancelCountdown();
    _restoreRecordingLoop();
    return;
  }
  // The finish runs detached, so this method returns before the take is saved.
  if (_followRecording()) runDetached(finishFollow(false), lcPractice, "finishing a follow recording on leaving");
}

QString PracticeFollow::_mainButtonLabel() const {
  switch (_recording->status()) {
    case RecordingStatus::countdown:
      return QStringLiteral("取消倒计时");
    case RecordingStatus::starting:
      return QStringLiteral("正在启动…");
    case RecordingStatus::recording:
      return QStringLiteral("停止录制");
    case RecordingStatus::stopping:
      return QStringLiteral("正在停止…");
    case RecordingStatus::saving:
      return QStringLiteral("正在保存…");
    case RecordingStatus::saveFailed:
      return QStringLiteral("重试保存");
    // Idle and failed both offer a new start.
    default:
      return QStringLiteral("开始录制");
  }
}

PracticeFollowState PracticeFollow::followState() const {
  PracticeFollowState state;
  state.status = _recording->status();
  state.countdownSeconds = _recording->countdownSeconds();
  state.notice = _followNotice;
  state.recording = _followRecording();
  state.busy = _followBusy();
  state.selfieMirrored = _selfieMirrored;
  state.camEpoch = _followCamEpoch;
  state.takeCount = int(_packTakes.size());
  std::optional<QString> last = _lastFollowPath;
  if (!last && workspace().pack()) last = workspace().pack()->lastFollowRecordingPath;
  // This tests the remembered file on disk at each call and not the take list, so takeCount can be
  // above 0 while canReview is false.
  state.canReview = last && QFileInfo(*last).isFile() && !_recording->active();
  state.mainButtonLabel = _mainButtonLabel();
  state.available = true;
  state.clock = _clock.get();
  return state;
}

void PracticeFollow::describe(PracticeState& state) const {
  state.follow = followState();
  // The follow tab stands after comparison's.
  if (!state.compare.modes.contains(PracticeMode::follow)) state.compare.modes.append(PracticeMode::follow);
}

}  // namespace vantelo
