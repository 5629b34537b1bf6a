/*
 * Places clicks on a fixed pool of voices and tracks when each voice is free again. Activation
 * builds the pool and opens the output once, then resets the bookkeeping for a new owner.
 * Scheduling turns delays into stream frames and marks slots busy; reaping, driven by a timer and
 * also run by schedule and status, frees them when their sound has ended. The revision and the
 * floor decide which batches still count, and the scheduled indexes make a resent batch harmless.
 */
#include "beat_cues/beat_cue_engine.h"

#include "beat_cues/click_sound.h"

#include <algorithm>
#include <cmath>

namespace vantelo::host {

namespace {
[[noreturn]] void invalid(const char* what) { throw BeatCueError(BeatCueError::Kind::invalidArgument, what); }
[[noreturn]] void unavailable(const char* what) { throw BeatCueError(BeatCueError::Kind::outputUnavailable, what); }
}  // namespace

BeatCueEngine::BeatCueEngine(OutputFactory factory, QObject* parent) : QObject(parent), _factory(std::move(factory)) {
  // Nothing signals the end of a voice, so finished slots are found by polling while clicks are
  // pending.
  _reapTimer.setInterval(10);
  _reapTimer.setTimerType(Qt::PreciseTimer);
  // The timer is a member: it dies with the engine and never outlives it.
  connect(&_reapTimer, &QTimer::timeout, this, &BeatCueEngine::reap);
}

BeatCueEngine::~BeatCueEngine() {
  _reapTimer.stop();
  stopClock();
  if (_mixer) {
    for (const Slot& slot : _slots) _mixer->stop(slot.voice);
  }
  _output.reset();
}

double BeatCueEngine::deviceTime() const { return _output ? _output->nowFrame() / BeatCueOutput::kSampleRate : 0.0; }

int BeatCueEngine::pending() const {
  return static_cast<int>(std::count_if(_slots.begin(), _slots.end(), [](const Slot& s) { return !s.free; }));
}

void BeatCueEngine::activate(const QString& owner) {
  if (owner.isEmpty()) invalid("empty owner");
  // An empty pool means nothing is prepared yet. Everything is built in locals and moved into the
  // members only after open returns, so a failed open leaves the pool empty and the next activate
  // tries again.
  if (_slots.empty()) {
    const ClickSound accent = ClickSound::accent();
    const ClickSound normal = ClickSound::normal();
    auto mixer = std::make_shared<BeatCueMixer>();
    std::vector<Slot> prepared;
    for (int i = 0; i < kAccentSlots + kNormalSlots; ++i) {
      const bool isAccent = i < kAccentSlots;
      const ClickSound& sound = isAccent ? accent : normal;
      Slot slot;
      slot.voice = mixer->addVoice(sound.samples, kVolume);
      slot.accent = isAccent;
      slot.duration = sound.durationSec();
      prepared.push_back(slot);
    }
    // The stream is the device clock; it keeps running (silent) from here on.
    std::unique_ptr<BeatCueOutput> output = _factory ? _factory() : nullptr;
    if (!output) unavailable("no output");
    // The voices must be complete by now: the stream starts here and its callback walks the voice
    // list without a lock.
    output->open(mixer);
    _mixer = std::move(mixer);
    _slots = std::move(prepared);
    _output = std::move(output);
  }
  // Activating the same owner again keeps its pending clicks, revision and counters.
  if (owner == _activeOwner) return;
  cancelEverything();
  _activeOwner = owner;
  _revision = -1;
  _floor = -1;
  _scheduledIndexes.clear();
  _scheduled = _completed = _cancelled = _skipped = 0;
}

void BeatCueEngine::schedule(const QString& owner, qint64 revision, const std::vector<BeatCueClick>& events) {
  // Arguments are checked before the owner, so a malformed batch throws even when it would
  // otherwise be ignored.
  if (static_cast<int>(events.size()) > kMaxEvents) invalid("too many events");
  if (revision < 0) invalid("negative revision");
  for (const BeatCueClick& e : events) {
    if (e.index < 0) invalid("negative index");
    if (!std::isfinite(e.delayMs) || e.delayMs < 0 || e.delayMs > kMaxDelayMs) invalid("bad delay");
  }
  if (_activeOwner.isEmpty() || owner != _activeOwner) return;
  // After a stop at revision 5 the floor is 6: a late batch of revision 5 is dropped and 6 is
  // accepted. An equal revision adds to the clicks already placed.
  if (revision < _revision || revision < _floor) return;
  // Reaping first counts clicks that have ended as completed, not as cancelled by a newer
  // revision, and frees their slots for this batch.
  reap();
  if (revision != _revision) {
    cancelEverything();
    _scheduledIndexes.clear();
    _revision = revision;
  }
  std::vector<BeatCueClick> kept;
  for (const BeatCueClick& e : events) {
    if (!_scheduledIndexes.contains(e.index)) kept.push_back(e);
  }
  if (kept.empty()) return;
  if (!_output || !_mixer) unavailable("no clock");
  if (!_anchorPlaying) {
    if (!_output->ensureRunning()) unavailable("clock does not play");
    _anchorPlaying = true;
  }
  const double now = deviceTime();
  for (const BeatCueClick& e : kept) {
    // Catches an index repeated within this batch, which the filter above lets through because
    // neither copy was recorded yet.
    if (_scheduledIndexes.contains(e.index)) continue;
    auto slot = std::find_if(_slots.begin(), _slots.end(),
                             [&](const Slot& s) { return s.free && s.accent == e.accent; });
    if (slot == _slots.end()) {
      // The index is not recorded, so a skipped click can still be placed if the batch is sent
      // again. Accents never borrow normal voices, nor the reverse.
      ++_skipped;
      continue;
    }
    _mixer->stop(slot->voice);
    // With now at 2.0 s, a delay of 250 ms gives 2.25 s, frame 99225. A delay of 0 is moved to at
    // least 3 ms ahead of the current device time.
    const double target = std::max(now + e.delayMs / 1000.0, deviceTime() + kLeadSec);
    // A frame already rendered cannot be changed: such a click starts with the next block.
    const qint64 frame = std::max(static_cast<qint64>(std::llround(target * BeatCueOutput::kSampleRate)),
                                  _output->earliestFrame());
    if (!_output->running()) {
      if (pending() == 0) stopClock();
      unavailable("click did not start");
    }
    _mixer->start(slot->voice, frame);
    slot->busyUntil = static_cast<double>(frame) / BeatCueOutput::kSampleRate + slot->duration;
    slot->free = false;
    _scheduledIndexes.insert(e.index);
    ++_scheduled;
  }
  if (pending() > 0) {
    if (!_reapTimer.isActive()) _reapTimer.start();
  } else {
    stopClock();
  }
}

void BeatCueEngine::reap() {
  if (!_output || !_anchorPlaying) return;
  const double t = deviceTime();
  const double frame = _output->nowFrame();
  for (Slot& slot : _slots) {
    if (slot.free) continue;
    // The mixer is asked as well as the clock, so rounding in busyUntil cannot free a voice whose
    // last samples are still due.
    if (slot.busyUntil <= t && !_mixer->playing(slot.voice, static_cast<qint64>(std::floor(frame)))) {
      slot.busyUntil = 0;
      slot.free = true;
      ++_completed;
    }
  }
  if (pending() == 0) stopClock();
}

void BeatCueEngine::cancelEverything() {
  for (Slot& slot : _slots) {
    if (!slot.free) ++_cancelled;
    if (_mixer) _mixer->stop(slot.voice);
    slot.busyUntil = 0;
    slot.free = true;
  }
  stopClock();
}

void BeatCueEngine::stopClock() {
  _reapTimer.stop();
  // The stream itself keeps running silent: only the clock's use ends.
  _anchorPlaying = false;
}

void BeatCueEngine::stop(const QString& owner) {
  if (_activeOwner.isEmpty() || owner != _activeOwner) return;
  cancelEverything();
  // With no batch accepted yet the revision is -1, so the floor becomes 0 and shuts nothing out.
  _floor = std::max(_floor, _revision + 1);
}

QVariantMap BeatCueEngine::status(const QString& owner) {
  // Reaping first keeps the counters current, so asking for the status can itself free slots and
  // stop the timer.
  reap();
  QVariantMap map;
  map.insert(QStringLiteral("activeOwner"), _activeOwner.isEmpty() ? QVariant() : QVariant(_activeOwner));
  map.insert(QStringLiteral("ownerMatches"), !_activeOwner.isEmpty() && owner == _activeOwner);
  map.insert(QStringLiteral("revision"), _revision);
  map.insert(QStringLiteral("scheduled"), _scheduled);
  map.insert(QStringLiteral("completed"), _completed);
  map.insert(QStringLiteral("pending"), pending());
  map.insert(QStringLiteral("cancelled"), _cancelled);
  map.insert(QStringLiteral("skipped"), _skipped);
  map.insert(QStringLiteral("anchorPlaying"), _anchorPlaying);
  return map;
}

}  // namespace vantelo::host
