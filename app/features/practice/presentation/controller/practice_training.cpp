#include "features/practice/presentation/controller/practice_training.h"

#include <chrono>

#include "core/errors.h"
#include "core/ports/media_player_controller.h"
#include "features/practice/presentation/controller/practice_clock.h"
#include "features/practice/presentation/controller/practice_state.h"
#include "core/async/run_detached.h"
#include "core/logging.h"
#include "features/practice/presentation/view_models/practice_view_model.h"
#include "features/practice/presentation/widgets/training_plan_sheet.h"

namespace vantelo {

namespace {

QCoro::Task<void> pauseQuietly(QPointer<MediaPlayerController> player) {
  if (!player) co_return;
  try {
    QCoro::Task<void> pause = player->pause();
    co_await std::move(pause);
  } catch (...) {
    // Ending a run must not fail: a player that cannot pause is left to the next transport action.
    logCaught(lcPractice, "pausing at the end of a run");
  }
}

}  // namespace

PracticeTraining::PracticeTraining(PracticeWorkspace& workspace, QObject* parent) : PracticePart(workspace, parent) {
  setPlanSheet({});
}

void PracticeTraining::setPlanSheet(TrainingPlanSheetFn sheet) {
  _showSheet = std::move(sheet);
  if (!_showSheet) {
    _showSheet = [](QWidget* c, QList<PracticeSlot> eligible, std::optional<TrainingPlan> stored) {
      return showTrainingPlanSheet(c, std::move(eligible), std::move(stored));
    };
  }
}

MediaPlayerController* PracticeTraining::primary() const { return workspace().primary(); }

QCoro::Task<void> PracticeTraining::configureTraining() {
  QPointer<PracticeTraining> self(this);
  if (workspace().recordingActive()) co_return;
  workspace().cancelPreparation();
  // A running run: the button ends it.
  if (_training) {
    cancelTraining();
    QCoro::Task<void> persist = workspace().persistProgress(false);
    co_await std::move(persist);
    co_return;
  }
  const auto pack = workspace().pack();
  MediaPlayerController* player = primary();
  if (!pack || !workspace().canWritePack() || !player) co_return;
  const qint64 dur = std::chrono::duration_cast<std::chrono::milliseconds>(player->duration()).count();
  const QList<PracticeSlot> eligible = eligibleTrainingSlots(pack->slots, dur);
  if (eligible.isEmpty()) {
    workspace().flash(QStringLiteral("先保存带起止点的练习段，再开始串练"));
    co_return;
  }
  // Tasks are made before they are awaited: no temporaries with destructors inside co_await.
  QCoro::Task<void> pause = player->pause();
  co_await std::move(pause);
  if (!self) co_return;  // the workspace closed while pausing
  QCoro::Task<std::optional<TrainingPlan>> sheet = _showSheet(workspace().dialogParent(), eligible, pack->trainingPlan);
  const std::optional<TrainingPlan> plan = co_await std::move(sheet);
  if (!self || !plan) co_return;  // cancelled, or the workspace closed while the sheet was open
  // The plan is stored on the stored pack (other writes meanwhile survive).
  const DancePack latest = workspace().pack().value_or(*pack);
  DancePack base = workspace().storedPack().value_or(latest);
  DancePack written = base.copyWith({.trainingPlan = *plan});
  // A plan that could not be stored does not keep the dancer from training: the run starts,
  // and the workspace's pack copy holds the plan for this visit (as with the slot writes).
  try {
    QCoro::Task<void> write = workspace().writePack(written);
    co_await std::move(write);
  } catch (...) {
    logCaught(lcPractice, "storing the training plan");
  }
  if (!self) co_return;  // closed while writing
  workspace().replacePack(written);
  player = primary();
  if (!player) co_return;
  const QList<TrainingStep> steps = trainingStepsFor(*plan, eligible, player->speed());
  _trainingRestore = workspace().session();
  _training = std::make_shared<TrainingQueue>(*plan, steps);
  const int token = ++_trainingToken;
  _trainingAdvancing = false;
  _trainingArmed = false;
  workspace().requestRepaint();
  const std::shared_ptr<TrainingQueue> queue = _training;
  // A run that cannot get going ends at once with the same notice as a failing advance, so the
  // button never shows a run that nothing plays.
  try {
    QCoro::Task<bool> enter = _enterStep(queue, token);
    const bool current = co_await std::move(enter);
    if (!self || !current) co_return;  // ended while the speed changed or while seeking
    // Playback starts, after the pack's preparation countdown when one is set.
    QCoro::Task<void> play = workspace().togglePlay();
    co_await std::move(play);
  } catch (...) {
    if (self && _trainingToken == token) {
      cancelTraining();
      workspace().flash(QStringLiteral("串练已停止，请检查视频后重试"));
    }
  }
}

void PracticeTraining::cancelTraining() {
  ++_trainingToken;
  _trainingArmed = false;
  std::optional<PracticeSession> saved = std::exchange(_trainingRestore, std::nullopt);
  if (!_training) return;
  _training.reset();
  _trainingAdvancing = false;
  // Only the loop goes back; mode, slot, mirror, position and the last speed stay.
  if (saved) {
    workspace().viewModel().setStart(saved->startMs);
    workspace().viewModel().setEnd(saved->endMs);
    if (saved->loopMode == PracticeLoopMode::none) {
      workspace().viewModel().setLoop(workspace().session().loopMode, false);
    } else {
      workspace().viewModel().setLoop(saved->loopMode, true);
    }
  }
  runDetached(pauseQuietly(primary()), lcPractice, "training pause");
  workspace().requestRepaint();
}

void PracticeTraining::_trainingTick() {
  MediaPlayerController* player = primary();
  if (!player) return;
  const bool playing = player->isPlaying();
  // Measured before this tick arms the run.
  const bool stoppedAtEnd = trainingStoppedAtEnd(_trainingArmed, playing, workspace().transportBusy(),
                                                 workspace().loopReturning(), player->position().count(),
                                                 player->duration().count());
  if (!_training) {
    _trainingArmed = false;
  } else if (playing) {
    _trainingArmed = true;
  }
  if (!_training || _trainingAdvancing) return;
  if (!playing && !stoppedAtEnd) return;
  const qint64 positionMs = std::chrono::duration_cast<std::chrono::milliseconds>(player->position()).count();
  if (positionMs >= _training->currentStep().endMs()) {
    _trainingAdvancing = true;
    runDetached(_advanceTraining(), lcPractice, "training advance");
  }
}

QCoro::Task<bool> PracticeTraining::_enterStep(std::shared_ptr<TrainingQueue> queue, int token) {
  QPointer<PracticeTraining> self(this);
  QCoro::Task<void> speed = workspace().setSpeed(queue->speed(), true);
  co_await std::move(speed);
  if (!self || _trainingToken != token) co_return false;
  MediaPlayerController* player = primary();
  if (!player) throw std::runtime_error("no player");
  QCoro::Task<void> seek = player->seek(std::chrono::milliseconds(queue->currentStep().startMs()));
  co_await std::move(seek);
  co_return self&& _trainingToken == token;
}

QCoro::Task<void> PracticeTraining::_advanceTraining() {
  QPointer<PracticeTraining> self(this);
  if (!_training) co_return;
  const int token = _trainingToken;
  const std::shared_ptr<TrainingQueue> queue = _training;
  _trainingArmed = false;
  try {
    MediaPlayerController* player = primary();
    if (!player) throw std::runtime_error("no player");
    QCoro::Task<void> pause = player->pause();
    co_await std::move(pause);
    if (!self || _trainingToken != token) co_return;  // ended while pausing
    // The last repeat of the last step is done: the run ends by itself.
    if (!queue->advance()) {
      cancelTraining();
      QCoro::Task<void> persist = workspace().persistProgress(false);
      co_await std::move(persist);
      co_return;
    }
    // The button shows the new repeat and " · 休息中".
    workspace().requestRepaint();
    if (queue->plan().restSeconds() > 0) {
      QCoro::Task<void> rest = workspace().clock().sleepFor(std::chrono::seconds(queue->plan().restSeconds()));
      co_await std::move(rest);
    }
    if (!self || _trainingToken != token || _training != queue) co_return;  // ended during the rest
    QCoro::Task<bool> enter = _enterStep(queue, token);
    const bool current = co_await std::move(enter);
    if (!self || !current) co_return;  // ended while the speed changed or while seeking
    player = primary();
    if (!player) throw std::runtime_error("no player");
    // Only the primary starts here.
    _trainingAdvancing = false;
    QCoro::Task<void> play = player->play();
    co_await std::move(play);
    if (!self || _trainingToken != token) co_return;  // closed or ended while starting
    workspace().requestRepaint();
  } catch (...) {
    if (self && _trainingToken == token) {
      cancelTraining();
      workspace().flash(QStringLiteral("串练已停止，请检查视频后重试"));
    }
  }
}

QString PracticeTraining::buttonLabel() const {
  if (!_training) return QStringLiteral("串段练习");
  QString label = QStringLiteral("结束串练 · ") + _training->currentStep().name() + QStringLiteral(" · 第 ") +
                  QString::number(_training->repeatIndex() + 1) + QStringLiteral("/") +
                  QString::number(_training->plan().repeats()) + QStringLiteral(" 遍");
  if (_trainingAdvancing) label += QStringLiteral(" · 休息中");
  return label;
}

void PracticeTraining::describe(PracticeState& state) const {
  state.training.running = running();
  state.training.buttonLabel = buttonLabel();
}

}  // namespace vantelo
