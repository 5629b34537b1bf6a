#include "features/practice/presentation/controller/practice_compare.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <algorithm>
#include <vector>

#include "core/async/run_detached.h"
#include "core/errors.h"
#include "core/logging.h"
#include "core/ports/media_player_controller.h"
#include "features/practice/presentation/controller/practice_clock.h"
#include "features/practice/presentation/controller/practice_state.h"
#include "features/practice/presentation/controller/take_compare_rules.h"
#include "features/practice/presentation/view_models/practice_view_model.h"

namespace vantelo {

using std::chrono::milliseconds;

namespace {

const char* const kNeedsSecondVideo = "请先添加自己的录像或第二路视频";
const char* const kAttachFailed =
    "无法添加这段对比视频。请检查下载是否完整，或选择同一段视频的兼容版本（MP4，H.264 视频和 AAC 音频）。";

// The player stays alive until its release has finished (the platform player may still call
// back into it), and is deleted from the event loop afterwards.
QCoro::Task<void> releaseLater(std::unique_ptr<MediaPlayerController> player) {
  try {
    co_await player->release();
  } catch (...) {
    logCaught(lcPractice, "releasing the second player");
  }
  player.release()->deleteLater();
}

// A player that is released on every way out of a flow unless the flow handed it on.
struct ReleaseUnlessTaken {
  std::unique_ptr<MediaPlayerController> player;
  ~ReleaseUnlessTaken() {
    if (player) releaseLater(std::move(player));
  }
};

qint64 millis(std::chrono::microseconds t) { return std::chrono::duration_cast<milliseconds>(t).count(); }

// Waits for player operations that were all issued already (tasks start at once), every one of
// them, then fails with the first error.
QCoro::Task<void> awaitEach(std::vector<QCoro::Task<void>> tasks) {
  std::exception_ptr first;
  for (auto& task : tasks) {
    try {
      co_await std::move(task);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace

PracticeCompare::PracticeCompare(PracticeWorkspace& workspace, PracticeCompareServices services, QObject* parent)
    : PracticePart(workspace, parent), _services(std::move(services)) {
  connect(qApp, &QGuiApplication::applicationStateChanged, this, &PracticeCompare::onApplicationStateChanged);
}

PracticeCompare::~PracticeCompare() {
  ++_secondaryEpoch;
  if (_pending) {
    _pending->cancelPendingOpen();
    releaseLater(std::move(_pending));
  }
  if (_secondary) releaseLater(std::move(_secondary));
}

CompareListen PracticeCompare::listen() const { return compareListenFromName(workspace().compareListen()); }

QString PracticeCompare::compareSourcePath(const DancePack& pack) {
  if (pack.compareVideoPath && !pack.compareVideoPath->isEmpty() && QFileInfo(*pack.compareVideoPath).isFile())
    return *pack.compareVideoPath;
  return pack.videoPath;
}

bool PracticeCompare::compareFileExists() const {
  const std::optional<DancePack>& pack = workspace().pack();
  const QString path = pack ? pack->compareVideoPath.value_or(QString()) : QString();
  if (path.isEmpty()) return false;
  if (!_fileCheck || _fileCheck->first != path) _fileCheck = std::make_pair(path, QFileInfo(path).isFile());
  return _fileCheck->second;
}

qint64 PracticeCompare::comparisonPosition(qint64 referenceMs) const {
  return followerPositionMs(_compareTake, workspace().compareOffsetSec(), referenceMs);
}

double PracticeCompare::comparisonSpeed() const {
  MediaPlayerController* primary = workspace().primary();
  return followerSpeed(primary ? primary->speed() : workspace().session().speed, _compareTake);
}

void PracticeCompare::bumpCompareTick() {
  ++_compareTick;
  workspace().requestRepaint();
}

// --- Modes ---

QCoro::Task<void> PracticeCompare::chooseMode(PracticeMode next) {
  QPointer<PracticeCompare> self(this);
  try {
    co_await setMode(next);
  } catch (...) {
    logCaught(lcPractice, "switching the practice mode");
    // The second video could not be opened: the mode stays, and the dancer learns why.
    if (self) workspace().flash(QStringLiteral("对比视频未能打开：") + errorText(std::current_exception()));
  }
}

QCoro::Task<void> PracticeCompare::setMode(PracticeMode next) {
  QPointer<PracticeCompare> self(this);
  PracticeWorkspace& ws = workspace();
  ws.cancelTraining();
  ws.cancelPreparation();
  const PracticeMode current = ws.session().mode;
  if (next == current) co_return;
  if (ws.recordingActive()) {
    ws.flash(QStringLiteral("请先停止录制"));
    co_return;
  }
  MediaPlayerController* primary = ws.primary();
  // Playback goes on by itself between solo and follow; into or out of comparison the players
  // are stopped, the set changes, and all of them start again together.
  const bool resume = primary && primary->isPlaying() &&
                      (next == PracticeMode::compare || current == PracticeMode::compare);
  const bool hold = resume || ws.transportBusy() || ws.loopReturning();
  const int token = ws.beginModeChange(hold);
  std::exception_ptr failure;
  try {
    if (hold) {
      co_await ws.pausePlayers();
      if (!self) co_return;  // the workspace closed while pausing
    }
    if (next == PracticeMode::compare) {
      co_await ensureSecondary();
      if (!self) co_return;  // closed while the second video opened
      co_await applyCompareAudio();
      if (!self) co_return;
    } else {
      disposeSecondary();
      if (primary) co_await primary->setMuted(listen() == CompareListen::mute);
      if (!self) co_return;
    }
    if (ws.transportRequestCurrent(token)) {
      // Follow mode's own steps on entering and leaving (its camera preview and notice) belong
      // to the follow part; here the mode itself changes.
      ws.viewModel().setMode(next);
      ws.requestRebuild();
      if (next == PracticeMode::compare) {
        co_await applyCompareAudio();
        if (!self) co_return;
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (resume && ws.transportRequestCurrent(token) && ws.session().mode == next) {
    co_await ws.resumePlayers(token);
    if (!self) co_return;  // closed while starting again
  }
  ws.endTransportRequest(token);
  if (failure) std::rethrow_exception(failure);
}

// --- The second player ---

QCoro::Task<void> PracticeCompare::ensureSecondary(bool force, std::unique_ptr<MediaPlayerController> prepared) {
  QPointer<PracticeCompare> self(this);
  PracticeWorkspace& ws = workspace();
  ReleaseUnlessTaken adapter{std::move(prepared)};
  if (!_takeRestoreTried) {
    co_await restoreCompareTake();
    if (!self) co_return;
  }
  const std::optional<DancePack> pack = ws.pack();
  if (!pack) co_return;
  MediaPlayerController* primary = ws.primary();
  const bool hasSecondVideo = pack->compareVideoPath && !pack->compareVideoPath->isEmpty();
  if (!hasSecondVideo && !_compareCleared) {
    // Nothing to compare with yet: the stage shows its placeholder.
    disposeSecondary();
    if (listen() == CompareListen::right) ws.setCompareListen(compareListenName(CompareListen::left));
    if (primary) co_await primary->setMuted(listen() == CompareListen::mute);
    co_return;
  }
  const QString path = compareSourcePath(*pack);
  if (!force && _secondary && _secondaryPath == path) co_return;
  disposeSecondary();
  const int epoch = ++_secondaryEpoch;
  const auto superseded = [&] { return !self || _secondaryEpoch != epoch; };
  if (!adapter.player) {
    adapter.player = ws.makeFollowerPlayer();
    if (!adapter.player) co_return;  // the workspace has no second players
    co_await adapter.player->open(path);
    if (superseded()) co_return;  // closed, or another second player was asked for meanwhile
  }
  MediaPlayerController* second = adapter.player.get();
  {
    // The rate, the place and (for a player that is not muted yet) the silence, all asked at
    // once: each is a round trip to the player.
    const qint64 at = std::clamp<qint64>(comparisonPosition(ws.primaryPositionMs()), 0,
                                         std::max<qint64>(0, millis(second->duration())));
    std::vector<QCoro::Task<void>> steps;
    if (!second->isMuted()) steps.push_back(second->setMuted(true));
    steps.push_back(second->setSpeed(comparisonSpeed()));
    steps.push_back(second->seek(milliseconds(at)));
    co_await awaitEach(std::move(steps));
  }
  if (superseded()) co_return;
  _secondary = std::move(adapter.player);
  _secondaryPath = path;
  _nudge.reset();
  connect(second, &MediaPlayerController::changed, this, &PracticeCompare::observeSecondaryFrame);
  if (primary && primary->isPlaying()) {
    co_await second->play();
    if (superseded()) co_return;
  }
  co_await applyCompareAudio();
  if (!self) co_return;
  ws.requestRebuild();
}

void PracticeCompare::disposeSecondary() {
  ++_secondaryEpoch;
  _compareSyncing = false;
  _secondaryPath.clear();
  std::unique_ptr<MediaPlayerController> former = std::move(_secondary);
  if (former) {
    releaseLater(std::move(former));
    workspace().requestRepaint();
  }
}

void PracticeCompare::stopActivities() {
  if (_pending) _pending->cancelPendingOpen();
  // A calibration still waiting for its moment is written now (leaving, the background).
  if (_calibrationPending) runDetached(persistTakeCalibration(), lcPractice, "the take's calibration on leaving");
  disposeSecondary();
}

void PracticeCompare::onApplicationStateChanged(Qt::ApplicationState state) {
  if (state == Qt::ApplicationActive) {
    if (!_restoreWhenActive) return;
    _restoreWhenActive = false;
    // Only a hidden or minimised window released the second player; a window that merely lost
    // the focus still has it, and a take shown on the right stays there.
    if (workspace().session().mode == PracticeMode::compare && !_secondary)
      runDetached(ensureSecondary(), lcPractice, "the second player after the background");
    return;
  }
  // The workspace pauses and stops its activities (releasing the second player); it comes back
  // with the foreground.
  if (workspace().session().mode == PracticeMode::compare) _restoreWhenActive = true;
}

// --- The second track ---

QCoro::Task<void> PracticeCompare::validateCopy(QPointer<PracticeCompare> self, QString path) {
  if (!self || !self->_pending) throw StateError(QStringLiteral("练习已关闭"));
  co_await self->_pending->open(path);
  if (!self) throw StateError(QStringLiteral("练习已关闭"));  // closed while the copy opened
}

QCoro::Task<void> PracticeCompare::pickCompareVideo() {
  QPointer<PracticeCompare> self(this);
  PracticeWorkspace& ws = workspace();
  if (_pending || !ws.pack() || !_services.attachCompareVideo) co_return;
  std::optional<QString> picked;
  if (_services.pickVideo) picked = co_await _services.pickVideo(ws.dialogParent());
  if (!self || !picked) co_return;  // nothing chosen, or the workspace closed meanwhile
  if (picked->isEmpty()) {
    ws.snack(QStringLiteral("无法读取所选视频路径"));
    co_return;
  }
  if (_pending || !ws.pack()) co_return;
  _pending = ws.makeFollowerPlayer();
  if (!_pending) co_return;
  ws.requestRebuild();
  const QString packId = ws.pack()->id;
  std::optional<DancePack> stored;
  try {
    PracticeCompareServices::Validate validate = [self](QString copy) { return validateCopy(self, std::move(copy)); };
    QCoro::Task<DancePack> attach = _services.attachCompareVideo(packId, *picked, validate);
    stored = co_await std::move(attach);
  } catch (...) {
    logCaught(lcPractice, "adding a second video");
  }
  if (!self) co_return;  // closed meanwhile; the part released the prepared player
  ReleaseUnlessTaken adapter{std::move(_pending)};
  if (stored) {
    ws.replacePack(*stored);
    ws.setCompareOffsetSec(0.0);
    _compareTake.reset();
    _compareSelfieMirrored = false;
    if (ws.session().mode == PracticeMode::compare) {
      try {
        co_await ensureSecondary(true, std::move(adapter.player));
      } catch (...) {
        logCaught(lcPractice, "showing the added second video");
      }
      if (!self) co_return;
    }
    ws.snack(QStringLiteral("已添加第二路视频，保存在本机"));
  } else {
    ws.snack(QString::fromUtf8(kAttachFailed));
  }
  ws.requestRebuild();
}

QCoro::Task<void> PracticeCompare::clearCompareVideo() {
  QPointer<PracticeCompare> self(this);
  PracticeWorkspace& ws = workspace();
  _compareCleared = true;
  if (!ws.pack() || !_services.clearCompareVideo) {
    ws.requestRebuild();
    co_return;
  }
  std::optional<DancePack> stored;
  std::exception_ptr failure;
  try {
    QCoro::Task<DancePack> clear = _services.clearCompareVideo(ws.pack()->id);
    stored = co_await std::move(clear);
  } catch (...) {
    logCaught(lcPractice, "clearing the second video");
    failure = std::current_exception();
  }
  if (!self) co_return;  // closed while clearing
  if (failure) {
    ws.snack(QStringLiteral("清除失败：") + errorText(failure));
    co_return;
  }
  ws.replacePack(*stored);
  ws.setCompareOffsetSec(0.0);
  _compareTake.reset();
  _compareSelfieMirrored = false;
  if (ws.session().mode == PracticeMode::compare) {
    try {
      co_await ensureSecondary(true);
    } catch (...) {
      logCaught(lcPractice, "showing the same clip on the right");
    }
    if (!self) co_return;
  }
  ws.snack(QStringLiteral("已改回同片双轨对比"));
  ws.requestRebuild();
}

// --- Listening, offset, synchronisation ---

QCoro::Task<void> PracticeCompare::applyCompareAudio() {
  QPointer<PracticeCompare> self(this);
  PracticeWorkspace& ws = workspace();
  if (ws.session().mode != PracticeMode::compare) co_return;
  const CompareAudio audio = compareAudioFor(listen());
  // Only the players whose state changes are asked, both at once.
  std::vector<QCoro::Task<void>> changes;
  MediaPlayerController* primary = ws.primary();
  if (primary && primary->isMuted() != audio.primaryMuted) changes.push_back(primary->setMuted(audio.primaryMuted));
  if (_secondary && _secondary->isMuted() != audio.secondaryMuted)
    changes.push_back(_secondary->setMuted(audio.secondaryMuted));
  co_await awaitEach(std::move(changes));
  if (!self) co_return;
  bumpCompareTick();
}

QCoro::Task<void> PracticeCompare::setCompareListen(CompareListen choice) {
  QPointer<PracticeCompare> self(this);
  PracticeWorkspace& ws = workspace();
  if (choice == CompareListen::right && !_secondary) {
    ws.flash(QString::fromUtf8(kNeedsSecondVideo));
    co_return;
  }
  if (choice == listen()) co_return;
  ws.setCompareListen(compareListenName(choice));
  bumpCompareTick();
  co_await applyCompareAudio();
  if (!self) co_return;
  co_await ws.persistProgress();
}

QCoro::Task<void> PracticeCompare::toggleSound() {
  QPointer<PracticeCompare> self(this);
  co_await setCompareListen(listen() == CompareListen::mute ? CompareListen::left : CompareListen::mute);
  if (self) workspace().requestRepaint();
}

QCoro::Task<void> PracticeCompare::applyComparisonOffset(double seconds) {
  QPointer<PracticeCompare> self(this);
  PracticeWorkspace& ws = workspace();
  MediaPlayerController* primary = ws.primary();
  if (ws.recordingActive() || !primary) co_return;
  const bool wasPlaying = primary->isPlaying();
  const int token = ws.beginTransportRequest();
  ws.setCompareOffsetSec(clampCompareOffset(seconds));
  bumpCompareTick();
  const auto current = [&] { return self && ws.transportRequestCurrent(token); };
  bool failed = false;
  try {
    co_await ws.pausePlayers();
    if (current()) {
      const std::chrono::microseconds p = co_await primary->capturePausedPosition();
      if (current()) {
        // Both seeks at once: the primary to where it paused, the second video to its new place.
        std::vector<QCoro::Task<void>> seeks;
        seeks.push_back(primary->seek(p));
        if (_secondary) {
          const qint64 target = std::clamp<qint64>(comparisonPosition(millis(p)), 0,
                                                   std::max<qint64>(0, millis(_secondary->duration())));
          seeks.push_back(_secondary->seek(milliseconds(target)));
        }
        co_await awaitEach(std::move(seeks));
        // A newer change (the next step of the same drag) resumes instead of this one.
        if (current() && wasPlaying) co_await ws.resumePlayers(token);
      }
    }
  } catch (...) {
    logCaught(lcPractice, "changing the comparison offset");
    failed = true;
  }
  if (!self) co_return;  // the workspace closed meanwhile
  ws.schedulePersist();
  schedulePersistTakeCalibration();
  if (!ws.transportRequestCurrent(token)) co_return;
  if (failed) ws.flash(QStringLiteral("偏移调整未完成，请重试"));
  ws.endTransportRequest(token);
  bumpCompareTick();
}

void PracticeCompare::softSyncCompare() {
  PracticeWorkspace& ws = workspace();
  MediaPlayerController* primary = ws.primary();
  if (ws.transportBusy() || ws.loopReturning() || ws.session().mode != PracticeMode::compare || !_secondary ||
      !_secondary->isInitialized() || !primary) {
    _nudge.reset();
    return;
  }
  SoftSyncInput in;
  in.targetMs = comparisonPosition(ws.primaryPositionMs());
  in.secondaryPositionMs = millis(_secondary->position());
  in.secondaryDurationMs = millis(_secondary->duration());
  in.primaryPlaying = primary->isPlaying();
  in.secondaryPlaying = _secondary->isPlaying();
  in.correcting = _compareSyncing;
  in.lastCorrectionAtMs = _compareSyncAtMs;
  in.nowMs = ws.clock().steadyMicros() / 1000;
  const SoftSyncDecision decision = softSyncDecision(in);
  if (decision.pauseSecondary) runDetached(_secondary->pause(), lcPractice, "pausing the second player");
  if (decision.playSecondary) runDetached(_secondary->play(), lcPractice, "starting the second player");
  if (decision.correct) {
    _compareSyncing = true;
    _compareSyncAtMs = in.nowMs;
    runDetached(correctDrift(in.targetMs, _secondaryEpoch), lcPractice, "correcting the second player's drift");
  }
  // In step between the seek corrections: the rate takes a small drift away.
  const bool inStep = in.primaryPlaying && in.secondaryPlaying && !in.correcting && !decision.correct &&
                      !decision.pauseSecondary && in.targetMs >= 0 && in.targetMs <= in.secondaryDurationMs;
  if (!inStep) {
    _nudge.reset();
    return;
  }
  _nudge.observe(in.secondaryPositionMs - in.targetMs, in.nowMs);
  const std::optional<double> rate = _nudge.decide(comparisonSpeed(), _secondary->speed(), in.nowMs);
  if (rate) runDetached(_secondary->setSpeed(*rate), lcPractice, "nudging the second player's rate");
}

void PracticeCompare::observeSecondaryFrame() {
  // The second player's own frames between the primary's ticks, for the rate nudge's measure.
  PracticeWorkspace& ws = workspace();
  MediaPlayerController* primary = ws.primary();
  if (_compareSyncing || !_secondary || !primary || !primary->isPlaying() || !_secondary->isPlaying() ||
      ws.transportBusy() || ws.loopReturning() || ws.session().mode != PracticeMode::compare)
    return;
  _nudge.observe(millis(_secondary->position()) - comparisonPosition(ws.primaryPositionMs()),
                 ws.clock().steadyMicros() / 1000);
}

QCoro::Task<void> PracticeCompare::correctDrift(qint64 targetMs, int epoch) {
  QPointer<PracticeCompare> self(this);
  try {
    co_await _secondary->seek(milliseconds(targetMs));
  } catch (...) {
    // The next tick measures the drift again and corrects it once the spacing allows.
    logCaught(lcPractice, "the drift correction seek");
  }
  if (self && _secondaryEpoch == epoch) _compareSyncing = false;
}

// --- PracticePart ---

void PracticeCompare::addFollowers(PracticeFollowers& followers) const {
  if (!_secondary) return;
  followers.secondary = _secondary.get();
  if (_compareTake) {
    // The take's own mapping, in microseconds, with the slider's offset.
    const PracticeTake take = withManualOffset(*_compareTake, workspace().compareOffsetSec());
    followers.secondaryPosition = [take](std::chrono::microseconds p) -> std::optional<std::chrono::microseconds> {
      return std::chrono::microseconds(take.mappedPositionUs(millis(p)));
    };
    followers.secondaryReferenceSpeed = take.referenceSpeed();
    return;
  }
  const milliseconds offset(comparisonPositionMs(0, workspace().compareOffsetSec()));
  followers.secondaryPosition = [offset](std::chrono::microseconds p) -> std::optional<std::chrono::microseconds> {
    return p + offset;
  };
  followers.secondaryReferenceSpeed = std::nullopt;
}

void PracticeCompare::describe(PracticeState& state) const {
  const PracticeWorkspace& ws = workspace();
  PracticeCompareState& s = state.compare;
  // A follow part adds its own tab.
  s.modes = {PracticeMode::solo, PracticeMode::compare};
  s.secondary = _secondary.get();
  s.pending = bool(_pending);
  const bool fileThere = compareFileExists();
  s.rightLabel = _compareTake ? QStringLiteral("我的录像（可微调）")
                 : fileThere  ? QStringLiteral("第二路")
                              : (_compareCleared ? QStringLiteral("同片") : QStringLiteral("未选择录像"));
  s.hasTake = bool(_compareTake);
  s.takeMirrored = _compareSelfieMirrored;
  s.canClear = fileThere;
  s.listen = ws.compareListen();
  s.offsetSec = ws.compareOffsetSec();
  s.offsetEnabled = !ws.recordingActive();
  // A take's picture has its own mirror; a second video follows the stage.
  s.mirrored = _compareTake ? _compareSelfieMirrored : ws.session().mirrored;
  s.compareTick = _compareTick;
  // In comparison the sound button shows silence only when nothing is heard.
  if (ws.session().mode == PracticeMode::compare) state.muted = listen() == CompareListen::mute;
}

}  // namespace vantelo
