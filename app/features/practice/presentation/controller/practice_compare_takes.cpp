// The compare part with one of the dancer's takes on the right: opening a take for comparison
// (with its checks and the relocation of a missing reference), restoring the compared take the
// pack remembers, its mirror, the calibration written back into the take, and letting go of the
// take when it is deleted or the reference changes.

#include <QFileInfo>

#include "core/async/run_detached.h"
#include "core/errors.h"
#include "core/logging.h"
#include "core/ports/media_player_controller.h"
#include "features/practice/presentation/controller/practice_clock.h"
#include "features/practice/presentation/controller/practice_compare.h"
#include "features/practice/presentation/controller/take_compare_rules.h"
#include "features/practice/presentation/view_models/practice_view_model.h"
#include "features/recording/domain/take_repository.h"

namespace vantelo {

namespace {

const char* const kOpenFailed = "打开对照失败，录像仍保留在历史中";
const char* const kReferenceMissing = "示范视频找不到了，请重新选择文件（免费本地练习，不上传）。";
const char* const kReferenceMoved = "示范视频已移动，请先重新定位";
const char* const kTakeVideoMissing = "这条录像文件已移动或清理，可从历史删除后重录";
constexpr std::chrono::milliseconds kCalibrationDelay{400};

bool isFile(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

QCoro::Task<std::optional<PracticeTake>> findTake(TakeRepository* repo, QString packId, QString takeId) {
  const QList<PracticeTake> takes = co_await repo->listForPack(packId);
  for (const PracticeTake& take : takes) {
    if (take.id() == takeId) co_return take;
  }
  co_return std::nullopt;
}

// Clears a flag on every way out of a flow.
struct FlagScope {
  bool& flag;
  explicit FlagScope(bool& f) : flag(f) { flag = true; }
  ~FlagScope() { flag = false; }
};

}  // namespace

QCoro::Task<void> PracticeCompare::openTakeComparison(QString takeId) {
  QPointer<PracticeCompare> self(this);
  PracticeWorkspace& ws = workspace();
  ws.cancelPreparation();
  ws.cancelTraining();
  TakeRepository* repo = ws.takeRepository();
  if (!repo || !ws.pack()) co_return;
  if (ws.recordingActive()) {
    ws.flash(QStringLiteral("请先停止录制"));
    co_return;
  }
  std::optional<PracticeTake> take;
  try {
    QCoro::Task<std::optional<PracticeTake>> find = findTake(repo, ws.pack()->id, takeId);
    take = co_await std::move(find);
  } catch (...) {
    logCaught(lcPractice, "reading the take to compare");
  }
  if (!self) co_return;
  if (!take) {
    ws.flash(QString::fromUtf8(kOpenFailed));
    co_return;
  }
  QString referencePath = take->referencePath();
  if (!isFile(referencePath)) {
    const bool relocated = co_await ws.relocateReference(QString::fromUtf8(kReferenceMissing));
    if (!self) co_return;
    if (!relocated || !ws.pack() || !isFile(ws.pack()->videoPath)) {
      ws.flash(QString::fromUtf8(kReferenceMoved));
      co_return;
    }
    // The take keeps the path it was recorded against; the relocated video is the pack's main
    // video now, and the take is shown against that.
    referencePath = ws.pack()->videoPath;
  }
  if (!isFile(take->videoPath())) {
    ws.flash(QString::fromUtf8(kTakeVideoMissing));
    co_return;
  }
  try {
    MediaPlayerController* primary = ws.primary();
    if (!primary) throw StateError(QStringLiteral("没有示范视频播放器"));
    // A pending calibration of the take shown before is written first.
    if (_calibrationPending) {
      co_await persistTakeCalibration();
      if (!self) co_return;
    }
    co_await ws.pausePlayers();
    if (!self) co_return;
    if (ws.currentReferencePath() != referencePath) {
      FlagScope opening(_openingTake);
      co_await primary->open(referencePath);
      if (!self) co_return;
      ws.referenceSwitched(referencePath);
    }
    _takeRestoreTried = true;
    _compareTake = take;
    _compareSelfieMirrored = take->selfieMirrored();
    _compareCleared = false;
    ws.setCompareOffsetSec(clampCompareOffset(take->manualOffsetSec()));
    ws.setStageMirror(take->referenceMirrored());
    // The take's section becomes the session's loop, detached from the active slot: the slot
    // keeps its own marks and speed, and the progress write does not carry the take's into it.
    PracticeViewModel& vm = ws.viewModel();
    const qint64 start = take->referenceStartMs();
    const qint64 end = take->referenceEndMs();
    vm.setSlot(std::nullopt);
    vm.setStart(start);
    vm.setEnd(end);
    vm.setLoop(start < end ? PracticeLoopMode::ab : PracticeLoopMode::none, start < end);
    co_await ws.setSpeed(take->referenceSpeed());
    if (!self) co_return;
    co_await ws.seekReference(start);
    if (!self) co_return;
    // The pack remembers the comparison.
    const std::optional<DancePack> base = ws.storedPack();
    if (base) {
      DancePack stored = base->copyWith({.compareOffsetSec = ws.compareOffsetSec(),
                                         .compareTakeId = take->id(),
                                         .compareVideoPath = take->videoPath()});
      co_await ws.writePack(stored);
      if (!self) co_return;
      ws.replacePack(stored);
    }
    disposeSecondary();
    co_await setMode(PracticeMode::compare);
    if (!self) co_return;
    if (ws.session().mode == PracticeMode::compare) {
      co_await ensureSecondary(true);
      if (!self) co_return;
    }
    ws.requestRebuild();
  } catch (...) {
    logCaught(lcPractice, "opening a take comparison");
    if (self) ws.flash(QString::fromUtf8(kOpenFailed));
  }
}

QCoro::Task<void> PracticeCompare::restoreCompareTake() {
  QPointer<PracticeCompare> self(this);
  PracticeWorkspace& ws = workspace();
  _takeRestoreTried = true;
  TakeRepository* repo = ws.takeRepository();
  const std::optional<DancePack>& pack = ws.pack();
  if (!repo || !pack || !pack->compareTakeId || _compareTake) co_return;
  std::optional<PracticeTake> take;
  try {
    QCoro::Task<std::optional<PracticeTake>> find = findTake(repo, pack->id, *pack->compareTakeId);
    take = co_await std::move(find);
  } catch (...) {
    logCaught(lcPractice, "reading back the compared take");
  }
  if (!self || !take) co_return;
  if (_compareTake) co_return;  // a comparison was opened meanwhile
  _compareTake = take;
  _compareSelfieMirrored = take->selfieMirrored();
}

void PracticeCompare::toggleTakeMirror() {
  if (!_compareTake) return;
  _compareSelfieMirrored = !_compareSelfieMirrored;
  bumpCompareTick();
  workspace().requestRebuild();
  schedulePersistTakeCalibration();
}

void PracticeCompare::schedulePersistTakeCalibration() {
  if (!_compareTake || !workspace().takeRepository()) return;
  const int token = ++_calibrationToken;
  _calibrationPending = true;
  runDetached(calibrateLater(token), lcPractice, "the take's calibration");
}

QCoro::Task<void> PracticeCompare::calibrateLater(int token) {
  QPointer<PracticeCompare> self(this);
  co_await workspace().clock().sleepFor(kCalibrationDelay);
  if (!self || token != _calibrationToken) co_return;  // a newer change waits its own time
  co_await persistTakeCalibration();
}

QCoro::Task<void> PracticeCompare::persistTakeCalibration() {
  QPointer<PracticeCompare> self(this);
  _calibrationPending = false;
  ++_calibrationToken;
  TakeRepository* repo = workspace().takeRepository();
  if (!repo || !_compareTake) co_return;
  const PracticeTake changed = _compareTake->copyWith(
      {.referenceMirrored = workspace().session().mirrored,
       .selfieMirrored = _compareSelfieMirrored,
       .manualOffsetSec = clampCompareOffset(workspace().compareOffsetSec())});
  try {
    QCoro::Task<PracticeTake> update = repo->update(changed);
    const PracticeTake stored = co_await std::move(update);
    if (self && _compareTake && _compareTake->id() == stored.id()) _compareTake = stored;
  } catch (...) {
    // The offset stays on screen; the next change writes it again.
    logCaught(lcPractice, "writing the take's calibration");
  }
}

QCoro::Task<void> PracticeCompare::takeDeleted(QString takeId) {
  const std::optional<DancePack>& pack = workspace().pack();
  const bool compared = (_compareTake && _compareTake->id() == takeId) ||
                        (pack && pack->compareTakeId && *pack->compareTakeId == takeId);
  if (!compared) co_return;
  // The take is gone: nothing of it is written any more.
  _calibrationPending = false;
  ++_calibrationToken;
  co_await dropCompareTake();
}

QCoro::Task<void> PracticeCompare::dropCompareTake() {
  QPointer<PracticeCompare> self(this);
  PracticeWorkspace& ws = workspace();
  if (_calibrationPending) {
    co_await persistTakeCalibration();
    if (!self) co_return;
  }
  _compareTake.reset();
  _compareSelfieMirrored = false;
  _compareCleared = false;
  _takeRestoreTried = true;
  disposeSecondary();
  ws.setCompareOffsetSec(0.0);
  const std::optional<DancePack> base = ws.storedPack();
  if (base && (base->compareTakeId || (ws.pack() && ws.pack()->compareTakeId))) {
    const DancePack cleared = base->copyWith({.clearCompareVideo = true, .compareOffsetSec = 0.0});
    try {
      co_await ws.writePack(cleared);
      if (!self) co_return;
      ws.replacePack(cleared);
    } catch (...) {
      logCaught(lcPractice, "forgetting the compared take");
      if (!self) co_return;
      // The copy forgets it anyway, so this session does not show the take again.
      if (ws.pack()) ws.replacePack(ws.pack()->copyWith({.clearCompareVideo = true, .compareOffsetSec = 0.0}));
    }
  }
  if (ws.session().mode == PracticeMode::compare) {
    // The right side shows its placeholder (and the sound goes back to the reference).
    co_await ensureSecondary(true);
    if (!self) co_return;
  }
  bumpCompareTick();
  ws.requestRebuild();
}

void PracticeCompare::referenceChanged() {
  if (_openingTake) return;
  const std::optional<DancePack>& pack = workspace().pack();
  if (!_compareTake && !(pack && pack->compareTakeId)) return;
  // A take compared against the old reference no longer applies.
  runDetached(dropCompareTake(), lcPractice, "dropping the compared take after a reference switch");
}

}  // namespace vantelo
