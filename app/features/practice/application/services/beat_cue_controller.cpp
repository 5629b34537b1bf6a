#include "features/practice/application/services/beat_cue_controller.h"

#include "core/async/serial_queue.h"
#include "core/channel/method_channel.h"
#include "core/logging.h"
#include "core/time/clock.h"

#include <QElapsedTimer>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace vantelo {

namespace {
std::atomic<qint64> gControllerSequence{0};
}

// Shared by the controller and its queued sends, so that a send still in flight when the
// screen drops the controller finds its state alive.
struct BeatCueController::State {
  MethodChannel channel;
  std::function<void()> onUnavailable;
  std::function<double()> clock;
  QString owner;
  BeatCuePlanner planner;
  SerialQueue queue;
  bool activated = false;
  bool disposed = false;

  State(ChannelRegistry* registry, std::function<void()> unavailable)
      : channel(QStringLiteral("vantelo/beat_cues"), registry), onUnavailable(std::move(unavailable)) {}

  QVariantMap ownerArgs() const {
    QVariantMap args;
    args.insert(QStringLiteral("owner"), owner);
    return args;
  }
};

namespace {

using State = BeatCueController::State;

QCoro::Task<QVariant> call(const State& state, const char* method, QVariantMap args) {
  return state.channel.invokeMethod(QString::fromLatin1(method), std::move(args));
}

// Fire and forget: the outcome of this "stop" does not matter.
QCoro::Task<void> sendStopQuietly(std::shared_ptr<State> state) {
  try {
    QCoro::Task<QVariant> stop = call(*state, "stop", state->ownerArgs());
    co_await std::move(stop);
  } catch (...) {
    logCaught(lcBeats, "stopping the beat cues");
  }
}

void handleFailure(const std::shared_ptr<State>& state) {
  if (state->activated) sendStopQuietly(state);
  state->activated = false;
  state->planner.stop();
  if (!state->disposed && state->onUnavailable) state->onUnavailable();
}

// The batch's clicks as sent now: every delay counted from `plannedAtMs` (when the batch was
// made) is shortened by the time since, which the queue and the output's first activation (its
// stream opening) took; a click that is by now more than a late click's allowance overdue is
// left out rather than sounded off its beat.
QVariantList eventsSentNow(const State& state, const BeatCueBatch& batch, double plannedAtMs) {
  const double waited = std::max(0.0, state.clock() - plannedAtMs);
  QVariantList events;
  for (BeatCueEvent e : batch.events) {
    if (e.delayMs - waited < -BeatCuePlanner::kLateMs) continue;
    e.delayMs = std::max(0.0, e.delayMs - waited);
    events.push_back(e.toMap());
  }
  return events;
}

// One queued batch; it runs after every earlier one has finished. Nobody awaits it, so it
// catches its own errors.
QCoro::Task<void> send(std::shared_ptr<State> state, BeatCueBatch batch, double plannedAtMs) {
  auto waiting = state->queue.turn();
  auto turn = co_await waiting;
  try {
    if (batch.revision != state->planner.revision()) co_return;  // a newer batch supersedes it
    if (batch.stop || state->disposed) {
      if (state->activated) {
        QCoro::Task<QVariant> stop = call(*state, "stop", state->ownerArgs());
        co_await std::move(stop);
      }
      co_return;
    }
    if (!state->activated) {
      QCoro::Task<QVariant> activate = call(*state, "activate", state->ownerArgs());
      co_await std::move(activate);
      state->activated = true;
    }
    if (!state->disposed && batch.revision == state->planner.revision()) {
      const QVariantList events = eventsSentNow(*state, batch, plannedAtMs);
      QVariantMap args = state->ownerArgs();
      args.insert(QStringLiteral("revision"), batch.revision);
      args.insert(QStringLiteral("events"), events);
      QCoro::Task<QVariant> schedule = call(*state, "schedule", std::move(args));
      co_await std::move(schedule);
    } else {
      QCoro::Task<QVariant> stop = call(*state, "stop", state->ownerArgs());
      co_await std::move(stop);
    }
  } catch (...) {
    handleFailure(state);
  }
}

QCoro::Task<void> waitForQueue(std::shared_ptr<State> state) {
  auto waiting = state->queue.turn();
  auto turn = co_await waiting;
}

}  // namespace

BeatCueController::BeatCueController(ChannelRegistry* registry, std::function<void()> onUnavailable,
                                     std::function<double()> clockMs)
    : _state(std::make_shared<State>(registry, std::move(onUnavailable))) {
  _state->owner = QStringLiteral("practice-%1-%2").arg(nowMicros()).arg(++gControllerSequence);
  if (clockMs) {
    _state->clock = std::move(clockMs);
  } else {
    auto watch = std::make_shared<QElapsedTimer>();
    watch->start();
    _state->clock = [watch] { return static_cast<double>(watch->nsecsElapsed() / 1000) / 1000.0; };
  }
}

BeatCueController::~BeatCueController() = default;

void BeatCueController::update(const BeatCueInput& input) {
  if (_state->disposed) return;
  const double now = _state->clock();
  std::optional<BeatCueBatch> batch = _state->planner.update(input, now);
  if (batch) send(_state, std::move(*batch), now);
}

void BeatCueController::stop() { send(_state, _state->planner.stop(), _state->clock()); }

void BeatCueController::clickAfter(qint64 index, double delayMs) {
  if (_state->disposed) return;
  // A new revision withdraws nothing that still matters: a count-in runs while nothing plays
  // and each of its clicks is handed over only a little before it is due.
  BeatCueBatch batch = _state->planner.stop();
  batch.stop = false;
  const double delay = std::isfinite(delayMs) ? std::clamp(delayMs, BeatCuePlanner::kMinDelayMs, 500.0)
                                              : BeatCuePlanner::kMinDelayMs;
  batch.events = {BeatCueEvent{index, delay}};
  send(_state, std::move(batch), _state->clock());
}

void BeatCueController::dispose() {
  if (_state->disposed) return;
  _state->disposed = true;
  stop();
  // The stopwatch stops with the controller: nothing reads it after this.
  _state->clock = [] { return 0.0; };
}

const QString& BeatCueController::owner() const { return _state->owner; }
bool BeatCueController::activated() const { return _state->activated; }
bool BeatCueController::disposed() const { return _state->disposed; }
const BeatCuePlanner& BeatCueController::planner() const { return _state->planner; }
QCoro::Task<void> BeatCueController::idle() const { return waitForQueue(_state); }

}  // namespace vantelo
