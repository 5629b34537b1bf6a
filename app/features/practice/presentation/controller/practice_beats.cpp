#include "features/practice/presentation/controller/practice_beats.h"

#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <cmath>
#include <qcoro/qcorotimer.h>

#include "core/async/run_detached.h"
#include "core/async/worker.h"
#include "core/errors.h"
#include "core/logging.h"
#include "core/ports/media_player_controller.h"
#include "features/practice/application/services/beat_cue_controller.h"
#include "features/practice/domain/entities/eight_count.h"
#include "features/practice/presentation/controller/practice_clock.h"
#include "features/practice/presentation/controller/practice_state.h"
#include "features/practice/presentation/screens/practice_format.h"
#include "features/practice/presentation/widgets/beats_dialogs.h"
#include "features/practice/presentation/view_models/practice_view_model.h"
#include "ui/widgets/navigator.h"

namespace vantelo {

namespace {

const char* const kCuesUnavailable = "拍声暂不可用，视频可继续练习";
// A counted-in start's sound is timed this long after its beat (the sound flows by then), and
// only until a second after it; a measured start latency outside 0 … 300 ms is no measurement.
constexpr qint64 kStartSettleUs = 150'000;
constexpr qint64 kStartGiveUpUs = 1'000'000;
constexpr qint64 kMaxStartLatencyUs = 300'000;
// A start without a count-in clicks its first beat itself when it lies this close after the start
// (in real time); a later one the cues plan in time.
constexpr double kStartClickWindowMs = 150.0;
// How far ahead of its sound such a click is handed to the output at least (the output takes
// none sooner than 12 ms ahead, and needs a little for the hand-over).
constexpr double kStartClickLeadMs = 25.0;

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// The file's text, read on a worker.
QCoro::Task<QByteArray> readBeatsFile(QString path) {
  auto read = [path]() -> QByteArray {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw FileSystemError(file.errorString(), path);
    return file.readAll();
  };
  QByteArray bytes = co_await runOnWorker(std::move(read));
  co_return bytes;
}

}  // namespace

PracticeBeats::PracticeBeats(PracticeWorkspace& workspace, ChannelRegistry* channels, PracticeBeatsServices services,
                             QObject* parent)
    : PracticePart(workspace, parent), _services(std::move(services)) {
  PracticeClock* clock = &workspace.clock();
  QPointer<PracticeBeats> self(this);
  _cues = std::make_unique<BeatCueController>(
      channels,
      [self] {
        if (self) self->cuesUnavailable();
      },
      [clock] { return double(clock->steadyMicros()) / 1000.0; });
  // Like the controller, only a hidden or minimised window is the background: a window that lost
  // the keyboard focus is still watched and heard, so its clicks go on.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    _lifecycle = state;
    if (!inForeground()) suspendBeatCues();
  });
}

bool PracticeBeats::inForeground() const {
  return !_lifecycle || (*_lifecycle != Qt::ApplicationHidden && *_lifecycle != Qt::ApplicationSuspended);
}

PracticeBeats::~PracticeBeats() {
  suspendBeatCues();
  _cues->dispose();
}

void PracticeBeats::setDialogs(PracticeBeatsDialogs dialogs) { _dialogs = std::move(dialogs); }

const PackBeats* PracticeBeats::grid() const {
  const auto& pack = workspace().pack();
  return pack ? &pack->beats : nullptr;
}

bool PracticeBeats::gridUsable() const {
  const PackBeats* beats = grid();
  return beats && beats->isUsable();
}

PracticeBeatsState PracticeBeats::beatsState() const {
  PracticeBeatsState s;
  if (const PackBeats* beats = grid()) {
    s.hasPack = true;
    s.beats = *beats;
    s.usable = beats->isUsable();
  }
  s.liveCount = _liveCount;
  s.onAnd = _onAnd;
  s.showAnd = _showAnd;
  s.beatCuesOn = _beatCuesOn;
  s.eightCountLoop = workspace().session().loopMode == PracticeLoopMode::eightCount;
  s.beatsTick = _beatsTick;
  s.countIn = workspace().pack() ? workspace().pack()->countIn : QString();
  return s;
}

void PracticeBeats::describe(PracticeState& state) const { state.beats = beatsState(); }

void PracticeBeats::snack(const QString& message, int durationMs) {
  if (_dialogs.snack) {
    _dialogs.snack(message, durationMs);
  } else if (QWidget* parent = workspace().dialogParent()) {
    showSnackBar(parent, message, durationMs);
  }
}

void PracticeBeats::bumpBeatsTick() {
  ++_beatsTick;
  Q_EMIT beatsTicked(beatsState());
}

void PracticeBeats::updateLiveCount() {
  const PackBeats* beats = grid();
  const LiveCount live = beats ? liveCountAt(*beats, workspace().primaryPositionMs(), _showAnd) : LiveCount{};
  _liveCount = live.count;
  _onAnd = live.onAnd;
}

// --- Hooks ---

void PracticeBeats::primaryTicked() {
  if (_pendingStart && !_startMeasuring) {
    MediaPlayerController* primary = workspace().primary();
    const qint64 now = workspace().clock().steadyMicros();
    if (now > _pendingStart->beatAtUs + kStartGiveUpUs) {
      forgetPendingStart();
    } else if (primary && primary->isPlaying() && now >= _pendingStart->beatAtUs + kStartSettleUs) {
      runDetached(measureStart(*_pendingStart, _startEpoch), lcBeats, "timing a counted-in start");
    }
  }
  const std::optional<int> count = _liveCount;
  const bool onAnd = _onAnd;
  updateLiveCount();
  syncBeatCues();
  if (!gridUsable()) return;
  // The strip and the overlay repaint at once when the count changes, else at most every 50 ms.
  const qint64 now = workspace().clock().steadyMicros();
  if (count != _liveCount || onAnd != _onAnd || !_lastBeatsTickAt || now - *_lastBeatsTickAt >= kBeatsTickMicros) {
    _lastBeatsTickAt = now;
    bumpBeatsTick();
  }
}

void PracticeBeats::playbackInterrupted() {
  suspendBeatCues();
  forgetPendingStart();
}

void PracticeBeats::transportRequested() {
  suspendBeatCues();
  forgetPendingStart();
}

void PracticeBeats::stopActivities() {
  suspendBeatCues();
  forgetPendingStart();
}

bool PracticeBeats::handleKey(const QString& name) {
  const int step = name == QLatin1String("comma") ? -1 : name == QLatin1String("period") ? +1 : 0;
  if (step == 0) return false;
  runDetached(nudgeEightWindow(step), lcPractice, "eight-count window key");
  return true;
}

std::optional<std::chrono::microseconds> PracticeBeats::countInBeat() const {
  const auto& pack = workspace().pack();
  MediaPlayerController* primary = workspace().primary();
  if (!pack || !pack->beats.bpm || !(*pack->beats.bpm > 0) || !primary) return std::nullopt;
  const double speed = primary->speed();
  if (!(speed > 0)) return std::nullopt;
  // One beat of the music as it will sound: slower at a lower speed.
  return std::chrono::microseconds(std::llround(60'000'000.0 / *pack->beats.bpm / speed));
}

std::optional<std::chrono::microseconds> PracticeBeats::leadInBeat(bool loopPass) const {
  const auto& pack = workspace().pack();
  const bool wanted = pack && (pack->countIn == QLatin1String(kCountInEveryPass) ||
                               (!loopPass && pack->countIn == QLatin1String(kCountInStart)));
  if (!wanted) return std::nullopt;
  return countInBeat();
}

void PracticeBeats::leadInCount(int count, double delayMs) {
  // Playback starts on the beat after "8", but its sound reaches the speaker a little later
  // (the player's command, its audio output's buffer): the clicks sound later by as much, as
  // last measured, so that they end one beat before the music.
  _cues->clickAfter(count - 1, delayMs + startSoundMs());
  // Beats 4…7 of an eight: "5" to "8", none of them the accented "1".
  if (count != 8) return;
  const std::optional<std::chrono::microseconds> beat = countInBeat();
  MediaPlayerController* primary = workspace().primary();
  if (!beat || !primary) return;
  forgetPendingStart();
  const qint64 now = workspace().clock().steadyMicros();
  _pendingStart = PendingStart{now + std::llround(delayMs * 1000.0) + beat->count(), workspace().primaryPositionMs(),
                               primary->speed()};
}

void PracticeBeats::leadInStart(double delayMs) {
  // With the cues on and playback starting on a beat, that beat ("1" after "8") is clicked with
  // the count-in: the cues themselves would plan it only once the position has moved on, late.
  const PackBeats* beats = grid();
  if (!_beatCuesOn || !beats || !beats->isUsable()) return;
  const double beatMs = 60000.0 / *beats->bpm;
  const double fromCount1 = double(workspace().primaryPositionMs() - *beats->count1Ms);
  const auto index = static_cast<qint64>(std::llround(fromCount1 / beatMs));
  if (index < 0 || std::abs(fromCount1 - double(index) * beatMs) > 2.0) return;
  clickWithTheStart(index, delayMs + startSoundMs());
}

double PracticeBeats::startSoundMs() const {
  // The delay at normal speed, and how much later a start at the primary's speed sounds.
  MediaPlayerController* primary = workspace().primary();
  const StartSoundShift shift = primary ? primary->startSoundShift() : StartSoundShift{};
  return double((startLatency() + shift.lag).count()) / 1000.0;
}

std::chrono::milliseconds PracticeBeats::startingWithoutLeadIn() {
  // The cues' own plan clicks a beat in time only once it has two samples of a moving position
  // (50 ms apart, after the sound has begun): a beat due before then is clicked here, with the
  // start, as after a count-in.
  const std::chrono::milliseconds none{0};
  const PackBeats* beats = grid();
  MediaPlayerController* primary = workspace().primary();
  if (!_beatCuesOn || !beats || !beats->isUsable() || !primary) return none;
  const double speed = primary->speed();
  if (!(speed > 0)) return none;
  const double beatMs = 60000.0 / *beats->bpm;
  const double fromCount1 = double(workspace().primaryPositionMs() - *beats->count1Ms);
  // The first beat at or after the start position (one within a millisecond counts as on it).
  const auto index = std::max<qint64>(0, static_cast<qint64>(std::ceil((fromCount1 - 1.0) / beatMs)));
  const double toBeatMs = (double(index) * beatMs - fromCount1) / speed;
  if (toBeatMs < 0 || toBeatMs > kStartClickWindowMs) return none;
  const double soundMs = toBeatMs + startSoundMs();
  // A click is handed over at least this far ahead: the start waits for the rest.
  const auto wait = std::chrono::milliseconds(
      std::max<qint64>(0, std::llround(std::ceil(kStartClickLeadMs - soundMs))));
  clickWithTheStart(index, soundMs + double(wait.count()));
  return wait;
}

void PracticeBeats::clickWithTheStart(qint64 index, double soundMs) {
  _cues->clickAfter(index, soundMs);
  _countInClickedIndex = index;
  // The click lasts up to 42 ms.
  _cuesHeldUntilUs = workspace().clock().steadyMicros() + std::llround((soundMs + 50.0) * 1000.0);
}

void PracticeBeats::forgetPendingStart() {
  _pendingStart.reset();
  ++_startEpoch;
}

QCoro::Task<void> PracticeBeats::measureStart(PendingStart start, int epoch) {
  QPointer<PracticeBeats> self(this);
  PracticeClock& clock = workspace().clock();
  _startMeasuring = true;
  const StartSoundShift shift = workspace().primary()->startSoundShift();
  const qint64 askedAt = clock.steadyMicros();
  std::optional<std::chrono::microseconds> heard;
  try {
    QCoro::Task<std::chrono::microseconds> sample = workspace().primary()->sampleHeardPosition();
    heard = co_await std::move(sample);
  } catch (...) {
    if (!self) co_return;
    logCaught(lcBeats, "timing a counted-in start");
  }
  if (!self) co_return;  // the workspace closed while sampling
  _startMeasuring = false;
  if (epoch != _startEpoch) co_return;  // interrupted meanwhile
  if (!heard) {
    forgetPendingStart();
    co_return;
  }
  _pendingStart.reset();
  // When the first frame's sound reached the speaker: the heard position ran back to the start
  // position at the playing speed, from the middle of the question and the answer.
  const double sampledAt = double(askedAt + clock.steadyMicros()) / 2.0;
  const double heardFromStart = double(heard->count()) - double(start.positionMs) * 1000.0;
  // A start whose first moments ran ahead of the speed sounded that much later than reckoned;
  // the delay is kept as at normal speed.
  const double soundAt = sampledAt - heardFromStart / start.speed + double(shift.runAhead.count());
  const double latency = soundAt - double(start.beatAtUs) - double(shift.lag.count());
  if (latency < 0 || latency > double(kMaxStartLatencyUs)) {
    qCWarning(lcBeats).noquote() << "A counted-in start's sound was timed" << latency / 1000.0
                                 << "ms after its beat; the measurement is not used";
    co_return;
  }
  startDelay().addTiming(std::chrono::microseconds(std::llround(latency)));
  qCInfo(lcBeats).noquote() << "A counted-in start at" << start.speed << "x sounded" << latency / 1000.0
                            << "ms after its beat (as at normal speed); the start delay is now"
                            << double(startDelay().estimate().count()) / 1000.0 << "ms";
}

QCoro::Task<void> PracticeBeats::setCountIn(QString mode) {
  QPointer<PracticeBeats> self(this);
  workspace().cancelPreparation();
  const std::optional<DancePack> base = workspace().storedPack();
  if (!base || !workspace().canWritePack()) co_return;
  const DancePack next = base->copyWith({.countIn = mode});
  QCoro::Task<void> write = workspace().writePack(next);
  co_await std::move(write);
  if (!self) co_return;  // closed while writing
  workspace().replacePack(next);
  workspace().requestRebuild();
}

// --- Count "1", tempo, analysis, import ---

QCoro::Task<void> PracticeBeats::storeGrid(DancePack base, PackBeats beats) {
  QPointer<PracticeBeats> self(this);
  const DancePack next = base.copyWith({.beats = beats});
  workspace().replacePack(next);
  QCoro::Task<void> write = workspace().writePack(next);
  co_await std::move(write);
  if (!self) co_return;  // the workspace closed while writing
  updateLiveCount();
  workspace().requestRepaint();
  bumpBeatsTick();
}

QCoro::Task<void> PracticeBeats::setCount1Here() {
  QPointer<PracticeBeats> self(this);
  const auto& pack = workspace().pack();
  if (!pack || !workspace().canWritePack()) co_return;
  const qint64 here = workspace().primaryPositionMs();
  const PackBeats beats = pack->beats.copyWith({.count1Ms = here});
  QCoro::Task<void> store = storeGrid(*pack, beats);
  co_await std::move(store);
  if (!self) co_return;  // the workspace closed while writing
  snack(text("已对准数拍的「1」@ ") + formatClock(here) + text("（8 拍循环从这里起算）"), 3000);
}

QCoro::Task<void> PracticeBeats::editBpm() {
  QPointer<PracticeBeats> self(this);
  const auto& pack = workspace().pack();
  if (!pack || !workspace().canWritePack()) co_return;
  const DancePack opened = *pack;
  QWidget* parent = workspace().dialogParent();
  if (!_dialogs.bpmSheet && !parent) co_return;
  BpmAnalyzeAction analyze = [self]() -> QCoro::Task<std::optional<double>> {
    if (!self) return []() -> QCoro::Task<std::optional<double>> { co_return std::nullopt; }();
    return self->analyzeBeatsFromVideo(true);
  };
  QCoro::Task<std::optional<double>> sheet = _dialogs.bpmSheet ? _dialogs.bpmSheet(parent, opened.beats.bpm, analyze)
                                                               : showBpmPickerSheet(parent, opened.beats.bpm, analyze);
  const std::optional<double> answer = co_await std::move(sheet);
  if (!self || !answer) co_return;  // cancelled, or the workspace closed while the sheet was open
  // The analysis inside the sheet may have stored a new grid meanwhile: it is the base.
  const DancePack base = workspace().pack().value_or(opened);
  PackBeats beats = base.beats;
  if (*answer >= 0) {
    const bool tapped = !beats.method || *beats.method == QLatin1String("tap");
    beats = beats.copyWith(
        {.bpm = *answer, .method = tapped ? std::optional<QString>(QStringLiteral("tap")) : beats.method});
  } else {
    beats = beats.copyWith({.clearBpm = true, .clearMethod = true});
  }
  QCoro::Task<void> store = storeGrid(base, beats);
  co_await std::move(store);
  if (!self) co_return;
  snack(*answer >= 0 ? text("BPM 已设为 ") + QString::number(std::llround(*answer)) : text("已清除 BPM"));
}

QCoro::Task<std::optional<double>> PracticeBeats::analyzeBeatsFromVideo(bool applyQuietly) {
  QPointer<PracticeBeats> self(this);
  const auto& current = workspace().pack();
  if (!current || !workspace().canWritePack()) co_return std::nullopt;
  const DancePack before = *current;
  QWidget* parent = workspace().dialogParent();
  std::function<void()> closeProgress = [] {};
  std::function<void(qint64, qint64)> showProgress;
  // The progress dialog closes on every way out, also when the workspace closed meanwhile.
  auto closeOnExit = qScopeGuard([&closeProgress] { closeProgress(); });
  if (!applyQuietly) {
    BeatsAnalysisProgress dialog;
    if (_dialogs.showProgress) {
      dialog = _dialogs.showProgress(parent);
    } else if (parent) {
      dialog = showBeatsAnalysisProgress(parent);
    }
    if (dialog.close) closeProgress = std::move(dialog.close);
    showProgress = std::move(dialog.update);
    // One turn of the event loop, so that the dialog is painted before the players stop.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self) co_return std::nullopt;  // the workspace closed meanwhile
  }
  // Both players stop for the analysis; a failure to pause does not stop it.
  MediaPlayerController* players[] = {workspace().primary(), workspace().followers().secondary};
  for (MediaPlayerController* player : players) {
    if (!player) continue;
    try {
      QCoro::Task<void> pause = player->pause();
      co_await std::move(pause);
    } catch (...) {
      logCaught(lcBeats, "pausing a player before the tempo analysis");
    }
    if (!self) co_return std::nullopt;
  }
  std::exception_ptr failure;
  std::optional<double> bpm;
  try {
    if (!_services.analyze) throw StateError(text("节拍分析不可用"));
    // The worker's reports reach the dialog on this thread, only the newest of them.
    ProgressSink sink;
    if (showProgress) sink = ProgressRelay::create(this, showProgress)->sink();
    QCoro::Task<Json> analysis = _services.analyze(before.activeVideoPath(), std::move(sink));
    const Json result = co_await std::move(analysis);
    if (!self) co_return std::nullopt;  // the workspace closed during the analysis
    const PackBeats found = PackBeats::fromBeatsToolJson(result);
    if (!found.bpm) throw StateError(text("分析结果缺少 BPM"));
    // The analysis knows the tempo, not where the dancers' "1" is: count "1" is asked for again.
    const PackBeats beats = before.beats.copyWith(
        {.bpm = found.bpm, .method = found.method, .segments = found.segments, .clearCount1 = true});
    QCoro::Task<void> store = storeGrid(before, beats);
    co_await std::move(store);
    bpm = found.bpm;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return std::nullopt;
  closeProgress();
  closeProgress = [] {};
  if (failure) {
    qCWarning(lcBeats).noquote() << "The tempo analysis failed:" << errorText(failure);
    snack(text("节拍分析失败：") + errorText(failure), 6000);
    co_return std::nullopt;
  }
  if (!applyQuietly)
    snack(text("分析完成：BPM ") + QString::number(std::llround(*bpm)) + text(" · 数拍的「1」请在开 8 拍循环时再定"));
  co_return bpm;
}

QCoro::Task<void> PracticeBeats::importBeatsJson() {
  QPointer<PracticeBeats> self(this);
  if (!workspace().pack() || !workspace().canWritePack()) co_return;
  if (!_services.pickBeatsFile) {
    snack(text("导入节拍失败：") + text("无法打开文件选择"));
    co_return;
  }
  QCoro::Task<std::optional<QString>> pick = _services.pickBeatsFile();
  const std::optional<QString> path = co_await std::move(pick);
  if (!self || !path) co_return;  // cancelled, or the workspace closed while the dialog was open
  try {
    QCoro::Task<QByteArray> read = readBeatsFile(*path);
    const QByteArray bytes = co_await std::move(read);
    if (!self) co_return;  // closed while reading
    const Json root = parseJson(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!root.is_object()) throw FormatError(text("beats.json 根节点须为对象"));
    const PackBeats beats = PackBeats::fromBeatsToolJson(root);
    if (!beats.bpm) throw FormatError(text("缺少 bpm 字段"));
    const auto& pack = workspace().pack();
    if (!pack) co_return;
    // The file's grid replaces the pack's whole: without "one_time" there is no count "1".
    QCoro::Task<void> store = storeGrid(*pack, beats);
    co_await std::move(store);
    if (!self) co_return;
    QString message = text("已导入节拍 JSON（不是换 BGM）：BPM ") + QString::number(*beats.bpm, 'f', 1);
    if (beats.count1Ms) message += text(" · 「1」@ ") + formatClock(*beats.count1Ms);
    if (!beats.segments.isEmpty()) message += text(" · ") + QString::number(beats.segments.size()) + text(" 段");
    snack(message);
  } catch (...) {
    if (!self) co_return;
    const std::exception_ptr failure = std::current_exception();
    qCWarning(lcBeats).noquote() << "Importing a beat file failed:" << errorText(failure);
    snack(text("导入节拍失败：") + errorText(failure));
  }
}

// --- Counting, windows, the eight-count loop ---

QCoro::Task<void> PracticeBeats::seekToCount(int count, bool half) {
  QPointer<PracticeBeats> self(this);
  if (workspace().recordingActive()) co_return;
  const PackBeats* beats = grid();
  const std::optional<qint64> target = beats ? countTargetMs(*beats, workspace().primaryPositionMs(), count, half)
                                             : std::nullopt;
  if (!target) {
    snack(text("先设 BPM 并定好数拍的「1」，再点数拍格跳转"));
    co_return;
  }
  QCoro::Task<void> seek = workspace().seekReference(*target);
  co_await std::move(seek);
  if (!self) co_return;  // closed while seeking
  updateLiveCount();
  workspace().requestRepaint();
  bumpBeatsTick();
}

QCoro::Task<void> PracticeBeats::nudgeEightWindow(int step) {
  QPointer<PracticeBeats> self(this);
  if (workspace().recordingActive()) co_return;
  const PackBeats* beats = grid();
  const std::optional<EightWindow> window = beats ? nudgedWindow(*beats, workspace().primaryPositionMs(), step)
                                                  : std::nullopt;
  if (!window) co_return;
  const bool looping = workspace().session().loopMode == PracticeLoopMode::eightCount;
  if (looping) {
    // The loop moves with the window; it stays an eight-count loop.
    workspace().viewModel().setStart(window->startMs);
    workspace().viewModel().setEnd(window->startMs + window->lengthMs);
  }
  // Moving the window abandons a return to the loop start: the seek below goes elsewhere.
  QCoro::Task<void> seek = workspace().seekReference(window->startMs);
  co_await std::move(seek);
  if (!self) co_return;  // closed while seeking
  const QString where = QString::number(window->index + 1) + text(" 个 8 拍 · ") + formatClock(window->startMs);
  workspace().flash(looping ? text("第 ") + where : text("跳到第 ") + where);
  updateLiveCount();
  workspace().requestRepaint();
  bumpBeatsTick();
}

QCoro::Task<void> PracticeBeats::onEightCountTap() {
  QPointer<PracticeBeats> self(this);
  if (workspace().recordingActive() || !workspace().pack()) co_return;
  if (!gridUsable()) {
    QWidget* parent = workspace().dialogParent();
    if (!_dialogs.eightCountIntro && !parent) co_return;
    QCoro::Task<QString> intro = _dialogs.eightCountIntro ? _dialogs.eightCountIntro(parent)
                                                          : showEightCountIntro(parent);
    const QString choice = co_await std::move(intro);
    if (!self) co_return;  // closed while the dialog was open
    if (choice == QLatin1String("bpm")) {
      QCoro::Task<void> edit = editBpm();
      co_await std::move(edit);
    } else if (choice == QLatin1String("count1")) {
      QCoro::Task<void> here = setCount1Here();
      co_await std::move(here);
    }
    if (!self) co_return;
    if (!gridUsable()) {
      snack(text("还差一步：BPM 与数拍的「1」都设好后，再点「8拍循环」"));
      co_return;
    }
  }
  PracticeViewModel& vm = workspace().viewModel();
  if (workspace().session().loopMode == PracticeLoopMode::eightCount) {
    vm.setLoop(PracticeLoopMode::eightCount, false);
    workspace().requestRebuild();
    bumpBeatsTick();
    co_return;
  }
  // A window that cannot be a loop range (count "1" before the video's start, or a tempo so high
  // that eight beats round to 0 ms) leaves the loop as it was and says why.
  const std::optional<EightWindow> window = firstLoopWindow(*grid());
  if (!window) {
    workspace().flashFor(text("8 拍窗口无效（「1」在视频开头之前，或 BPM 过大），未开启循环"), std::chrono::seconds(4));
    co_return;
  }
  const qint64 s = window->startMs;
  const qint64 e = s + window->lengthMs;
  try {
    vm.enableEightCount(s, e);
  } catch (const ArgumentError&) {
    // firstLoopWindow already refuses what the view model would refuse.
    logCaught(lcPractice, "the eight-count loop range");
    co_return;
  }
  workspace().requestRebuild();
  workspace().flashFor(text("8拍循环 ") + formatClock(s) + text(" – ") + formatClock(e) + text(" · 下方循环条可拖"),
                       std::chrono::seconds(4));
  bumpBeatsTick();
  MediaPlayerController* primary = workspace().primary();
  if (primary) {
    QCoro::Task<void> seek = primary->seek(std::chrono::milliseconds(s));
    co_await std::move(seek);
    if (!self) co_return;  // closed while seeking
  }
  QCoro::Task<void> bounds = workspace().storeActiveSlotBounds();
  co_await std::move(bounds);
  if (!self) co_return;
  snack(text("8 拍窗口已标到时间轴：") + formatClock(s) + text(" – ") + formatClock(e) + text("（拖「8拍内」进度条）"),
        3000);
}

void PracticeBeats::toggleAnd() {
  _showAnd = !_showAnd;
  updateLiveCount();
  bumpBeatsTick();
}

// --- The cues ---

bool PracticeBeats::canSampleBeatCues() const {
  const PracticeWorkspace& ws = workspace();
  MediaPlayerController* primary = ws.primary();
  const bool foreground = inForeground();
  const bool held = _cuesHeldUntilUs && ws.clock().steadyMicros() < *_cuesHeldUntilUs;
  return _beatCuesOn && primary && primary->isInitialized() && primary->isPlaying() && !ws.transportBusy() &&
         !ws.loopReturning() && !ws.scrubPreviewMs() && foreground && gridUsable() && !held;
}

void PracticeBeats::toggleBeatCues(bool on) {
  if (!gridUsable()) {
    workspace().flash(text("先设BPM并对准数拍的「1」，再开拍声"));
    return;
  }
  _beatCuesOn = on;
  workspace().requestRepaint();
  bumpBeatsTick();
  if (!on) suspendBeatCues();
  syncBeatCues();
}

void PracticeBeats::syncBeatCues() {
  const bool can = canSampleBeatCues();
  if (can && !_cueTimerRunning) {
    startCueTimer();
    runDetached(sampleBeatCues(), lcBeats, "a beat cue sample");
  } else if (!can && _cueTimerRunning) {
    suspendBeatCues();
  }
}

void PracticeBeats::startCueTimer() {
  _cueTimerRunning = true;
  runDetached(cueTimerLoop(++_cueTimerGeneration), lcBeats, "the beat cue timer");
}

QCoro::Task<void> PracticeBeats::cueTimerLoop(int generation) {
  QPointer<PracticeBeats> self(this);
  PracticeClock& clock = workspace().clock();
  while (true) {
    QCoro::Task<void> period = clock.sleepFor(kCueSamplingPeriod);
    co_await std::move(period);
    // The part is gone, or the timer was cancelled (a suspension).
    if (!self || self->_cueTimerGeneration != generation) co_return;
    runDetached(self->sampleBeatCues(), lcBeats, "a beat cue sample");
  }
}

QCoro::Task<void> PracticeBeats::sampleBeatCues() {
  QPointer<PracticeBeats> self(this);
  if (!canSampleBeatCues()) {
    if (_cueTimerRunning) suspendBeatCues();
    co_return;
  }
  if (_beatCueSampling) co_return;  // one sample at a time
  const int epoch = _beatCueEpoch;
  _beatCueSampling = true;
  bool failed = false;
  try {
    // The clicks follow the sound, not the picture: the position whose sound reaches the
    // speaker now. It was true somewhere between the question and the answer; the middle is
    // the best guess, and the planner takes the time since then off every click's delay.
    PracticeClock& clock = workspace().clock();
    const qint64 askedAt = clock.steadyMicros();
    QCoro::Task<std::chrono::microseconds> sample = workspace().primary()->sampleHeardPosition();
    const std::chrono::microseconds position = co_await std::move(sample);
    if (!self) co_return;  // the workspace closed while sampling
    const qint64 answeredAt = clock.steadyMicros();
    if (_beatCueEpoch == epoch && canSampleBeatCues()) {
      const PackBeats& beats = *grid();
      const std::optional<LoopRange> range = workspace().activeLoopRange();
      BeatCueInput input;
      input.bpm = beats.bpm;
      input.count1Ms = double(*beats.count1Ms);
      if (range) {
        input.loopStartMs = range->startMs;
        input.loopEndMs = range->endMs;
      }
      input.positionMs = std::llround(double(position.count()) / 1000.0);
      input.speed = workspace().primary()->speed();
      input.sampledAtMs = double(askedAt + answeredAt) / 2.0 / 1000.0;
      if (_countInClickedIndex) input.firstIndex = *_countInClickedIndex + 1;
      _cues->update(input);
      // Once the plan has gone past the start's beat, it keeps track by itself.
      if (_countInClickedIndex && _cues->planner().lastIndex() > *_countInClickedIndex) _countInClickedIndex.reset();
    }
  } catch (...) {
    if (!self) co_return;
    logCaught(lcBeats, "sampling the position for the beat cues");
    failed = true;
  }
  _beatCueSampling = false;
  if (failed && _beatCueEpoch == epoch) {
    suspendBeatCues();
    _beatCuesOn = false;
    workspace().requestRepaint();
    bumpBeatsTick();
    workspace().flash(text(kCuesUnavailable));
  }
}

void PracticeBeats::suspendBeatCues() {
  ++_beatCueEpoch;
  _countInClickedIndex.reset();
  if (_cueTimerRunning) {
    _cueTimerRunning = false;
    ++_cueTimerGeneration;
  }
  _cues->stop();
}

void PracticeBeats::cuesUnavailable() {
  suspendBeatCues();
  _beatCuesOn = false;
  workspace().requestRepaint();
  bumpBeatsTick();
  workspace().flash(text(kCuesUnavailable));
}

}  // namespace vantelo
