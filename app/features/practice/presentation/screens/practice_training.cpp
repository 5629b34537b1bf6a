#include "features/practice/presentation/screens/practice_training.h"

#include <chrono>
#include <qcoro/qcorotimer.h>

#include "core/async/run_detached.h"
#include "core/logging.h"
#include "core/ports/media_player_controller.h"
#include "features/practice/presentation/view_models/practice_view_model.h"
#include "features/practice/presentation/widgets/training_plan_sheet.h"
#include "ui/widgets/va_action_button.h"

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

PracticeTraining::PracticeTraining(PracticeTrainingContext context, QObject* parent)
    : QObject(parent), _ctx(std::move(context)) {
  if (!_ctx.showSheet) {
    _ctx.showSheet = [](QWidget* c, QList<PracticeSlot> eligible, std::optional<TrainingPlan> stored) {
      return showTrainingPlanSheet(c, std::move(eligible), std::move(stored));
    };
  }
}

void PracticeTraining::runDetached(QCoro::Task<void> task) {
  vantelo::runDetached(std::move(task), lcPractice, "training task");
}

MediaPlayerController* PracticeTraining::primary() const { return _ctx.primary ? _ctx.primary() : nullptr; }

QCoro::Task<void> PracticeTraining::_configureTraining() {
  QPointer<PracticeTraining> self(this);
  // Not while recording; a countdown stops.
  if (_ctx.recordingActive && _ctx.recordingActive()) co_return;
  _ctx.cancelPreparation();
  // A running run: the button ends it.
  if (_training) {
    _cancelTraining();
    QCoro::Task<void> persist = _ctx.persistProgress(false);
    co_await std::move(persist);
    co_return;
  }
  // Training needs the pack, a way to store it and a player.
  const auto pack = _ctx.pack();
  MediaPlayerController* player = primary();
  if (!pack || !_ctx.upsertPack || !player) co_return;
  const qint64 dur = std::chrono::duration_cast<std::chrono::milliseconds>(player->duration()).count();
  const QList<PracticeSlot> eligible = eligibleTrainingSlots(pack->slotList, dur);
  // Only slots with both marks can be trained.
  if (eligible.isEmpty()) {
    _ctx.flash(QStringLiteral("先保存带起止点的练习段，再开始串练"));
    co_return;
  }
  // Playback pauses while the plan sheet is open.
  // Tasks are made before they are awaited: no temporaries with destructors inside co_await.
  QCoro::Task<void> pause = player->pause();
  co_await std::move(pause);
  if (!self) co_return;  // the screen closed while pausing
  QCoro::Task<std::optional<TrainingPlan>> sheet = _ctx.showSheet(_ctx.dialogContext.data(), eligible, pack->trainingPlan);
  const std::optional<TrainingPlan> plan = co_await std::move(sheet);
  // The sheet answers a plan, or nothing.
  if (!self || !plan) co_return;  // cancelled, or the screen closed while the sheet was open
  // The plan is stored on the stored pack (other writes meanwhile survive).
  const auto latest = _ctx.pack().value_or(*pack);
  DancePack base = _ctx.packById ? _ctx.packById(latest.id).value_or(latest) : latest;
  DancePack written = base.copyWith({.trainingPlan = *plan});
  // A plan that could not be stored does not keep the dancer from training: the run starts,
  // and the screen's pack copy holds the plan for this visit (as with the slot writes).
  try {
    QCoro::Task<void> write = _ctx.upsertPack(written);
    co_await std::move(write);
  } catch (...) {
    logCaught(lcPractice, "storing the training plan");
  }
  if (!self) co_return;  // closed while writing
  _ctx.setPack(written);
  // The run is planned from the slots and the current speed, and its first step entered.
  player = primary();
  if (!player) co_return;
  const QList<TrainingStep> steps = trainingStepsFor(*plan, eligible, player->speed());
  _trainingRestore = _ctx.vm->session();
  _training = std::make_shared<TrainingQueue>(*plan, steps);
  const int token = ++_trainingToken;
  _trainingAdvancing = false;
  _trainingArmed = false;
  _ctx.bumpUiTick();
  const std::shared_ptr<TrainingQueue> queue = _training;
  // A run that cannot get going ends at once with the same notice as a failing advance, so the
  // button never shows a run that nothing plays.
  try {
    // Enter the first step and play.
    QCoro::Task<bool> enter = _enterStep(queue, token);
    const bool current = co_await std::move(enter);
    if (!self || !current) co_return;  // ended while the speed changed or while seeking
    // Playback starts, after the pack's preparation countdown when one is set.
    QCoro::Task<void> play = _ctx.togglePlay();
    co_await std::move(play);
  } catch (...) {
    logCaught(lcPractice, "starting a training run");
    if (self && _trainingToken == token) {
      _cancelTraining();
      _ctx.flash(QStringLiteral("串练已停止，请检查视频后重试"));
    }
  }
}

void PracticeTraining::_cancelTraining() {
  // Every flow of the run stops at its next check.
  ++_trainingToken;
  _trainingArmed = false;
  std::optional<PracticeSession> saved = std::exchange(_trainingRestore, std::nullopt);
  // Nothing more to do without a run.
  if (!_training) return;
  // The run ends.
  _training.reset();
  _trainingAdvancing = false;
  // Only the loop goes back; mode, slot, mirror, position and the last speed stay.
  if (saved) {
    _ctx.vm->setStart(saved->startMs);
    _ctx.vm->setEnd(saved->endMs);
    if (saved->loopMode == PracticeLoopMode::none) {
      _ctx.vm->setLoop(_ctx.vm->session().loopMode, false);
    } else {
      _ctx.vm->setLoop(saved->loopMode, true);
    }
  }
  // The player pauses, without reporting a failure.
  runDetached(pauseQuietly(primary()));
  _ctx.bumpUiTick();
}

void PracticeTraining::_trainingTick() {
  MediaPlayerController* player = primary();
  if (!player) return;
  const bool playing = player->isPlaying();
  // Measured before this tick arms the run.
  const bool stoppedAtEnd =
      trainingStoppedAtEnd(_trainingArmed, playing, _ctx.transportBusy && _ctx.transportBusy(),
                           _ctx.loopReturning && _ctx.loopReturning(), player->position().count(),
                           player->duration().count());
  // Arm the run while playing; disarm it when playback stopped.
  if (!_training) {
    _trainingArmed = false;
  } else if (playing) {
    _trainingArmed = true;
  }
  // Only an armed run that is playing, or stopped at the end, can advance.
  if (!_training || _trainingAdvancing) return;
  if (!playing && !stoppedAtEnd) return;
  // Past the step's end: advance to the next step.
  const qint64 positionMs = std::chrono::duration_cast<std::chrono::milliseconds>(player->position()).count();
  if (positionMs >= _training->currentStep().endMs()) {
    _trainingAdvancing = true;
    runDetached(_advanceTraining());
  }
}

QCoro::Task<bool> PracticeTraining::_enterStep(std::shared_ptr<TrainingQueue> queue, int token) {
  QPointer<PracticeTraining> self(this);
  QCoro::Task<void> speed = _ctx.setSpeed(queue->speed(), true);
  co_await std::move(speed);
  if (!self || _trainingToken != token) co_return false;
  MediaPlayerController* player = primary();
  if (!player) throw std::runtime_error("no player");
  QCoro::Task<void> seek = player->seek(std::chrono::milliseconds(queue->currentStep().startMs()));
  co_await std::move(seek);
  co_return self && _trainingToken == token;
}

QCoro::Task<void> PracticeTraining::_advanceTraining() {
  QPointer<PracticeTraining> self(this);
  // The advance belongs to this run; a newer run or an end stops it.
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
      _cancelTraining();
      QCoro::Task<void> persist = _ctx.persistProgress(false);
      co_await std::move(persist);
      co_return;
    }
    // The button shows the new repeat and " · 休息中".
    _ctx.bumpUiTick();
    // The rest between rounds.
    if (queue->plan().restSeconds() > 0) {
      QCoro::Task<void> rest = QCoro::sleepFor(std::chrono::seconds(queue->plan().restSeconds()));
      co_await std::move(rest);
    }
    // The run must still be the same after the rest.
    if (!self || _trainingToken != token || _training != queue) co_return;  // ended during the rest
    // Enter the next step and play.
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
    _ctx.bumpUiTick();
  } catch (...) {
    logCaught(lcPractice, "moving to the next slot of a training run");
    if (self && _trainingToken == token) {
      _cancelTraining();
      _ctx.flash(QStringLiteral("串练已停止，请检查视频后重试"));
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

VaActionButton* PracticeTraining::buildButton(QWidget* parent) {
  QPointer<PracticeTraining> self(this);
  auto* button = new VaActionButton({.label = buttonLabel(), .icon = VaIcon::playlist, .action = [self] {
                                       if (self) runDetached(self->_configureTraining());
                                     }},
                                    parent);
  button->setObjectName(QStringLiteral("practice_training"));
  _button = button;
  refreshButton();
  return button;
}

void PracticeTraining::refreshButton() {
  if (!_button) return;
  const QString label = buttonLabel();
  if (_button->text() != label) _button->setText(label);
  _button->setSelected(bool(_training));
}

}  // namespace vantelo
