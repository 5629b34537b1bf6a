/*
 * Plans metronome clicks a short way ahead from successive samples of the playback position. Each
 * update compares how far the position moved with how far it should have moved since the last one;
 * a mismatch or a changed input starts a new revision, and steady forward movement lets beats be
 * planned. _lastIndex carries over between updates so that overlapping look-aheads do not plan a
 * beat twice. Updates must keep coming, with times from one monotonic clock, because a stall is
 * only noticed inside update.
 */
#include "features/practice/domain/entities/beat_cue_plan.h"

#include <algorithm>
#include <cmath>

namespace vantelo {

QVariantMap BeatCueEvent::toMap() const {
  QVariantMap map;
  map.insert(QStringLiteral("index"), index);
  map.insert(QStringLiteral("delayMs"), delayMs);
  map.insert(QStringLiteral("accent"), accent());
  return map;
}

BeatCueBatch BeatCuePlanner::stop() {
  ++_revision;
  _lastPosition.reset();
  _lastTime.reset();
  _anchorTime.reset();
  // With the key gone, the next valid update counts as a discontinuity and starts afresh.
  _lastKey.reset();
  _active = false;
  _lastIndex = -1;
  return BeatCueBatch{_revision, {}, true};
}

std::optional<BeatCueBatch> BeatCuePlanner::update(const BeatCueInput& in, double nowMs) {
  const bool valid = in.bpm && std::isfinite(*in.bpm) && *in.bpm >= 20 && *in.bpm <= 300 && in.count1Ms &&
                     std::isfinite(*in.count1Ms) && std::isfinite(in.speed) && in.speed >= 0.1 && in.speed <= 3.0 &&
                     in.positionMs >= 0;
  if (!valid) {
    // No remembered position means stop() has already run or nothing was ever planned, so repeated
    // invalid input sends nothing more.
    if (!_lastPosition) return std::nullopt;
    return stop();
  }
  const double bpm = *in.bpm;
  const double count1 = *in.count1Ms;
  const double speed = in.speed;
  const qint64 position = in.positionMs;
  const Key key{bpm, count1, speed, in.loopStartMs, in.loopEndMs};
  const double f = _lastTime ? std::max(0.0, nowMs - *_lastTime) : 0.0;
  const double g = _lastPosition ? static_cast<double>(position - *_lastPosition) : 0.0;

  // A jump back that lands inside the loop is taken as the loop's return: playback is known to be
  // running, so planning goes on in this same update.
  const bool wrap = _lastPosition && g < 0 && in.loopStartMs && in.loopEndMs && *in.loopStartMs <= position &&
                    position < *in.loopEndMs;
  bool replan = false;
  if (_lastPosition) {
    if (g < 0) {
      replan = true;
    } else {
      const double expected = f * speed;
      // After 100 ms at speed 1 the tolerance is 160 ms; after 500 ms it is 300 ms, so a move of
      // 200 to 800 ms still counts as steady.
      replan = std::abs(g - expected) > std::max(160.0, 0.6 * expected);
    }
  }
  if (!_lastKey || *_lastKey != key) replan = true;

  if (replan) {
    ++_revision;
    _lastIndex = -1;
    // After any other discontinuity the planner waits for an update that shows forward movement,
    // so a seek while paused makes no clicks.
    _active = wrap;
    _anchorTime = nowMs;
  } else if (g > 0) {
    _active = true;
    _anchorTime = nowMs;
  }
  _lastPosition = position;
  _lastTime = nowMs;
  _lastKey = key;

  // The position has not moved forward for a while: the player stalled or paused.
  if (_anchorTime && nowMs - *_anchorTime > kStallMs) return stop();
  if (!_active) {
    if (replan) return BeatCueBatch{_revision, {}, true};
    return std::nullopt;
  }

  const double beat = 60000.0 / bpm;
  const double pos = static_cast<double>(position);
  // Real time since the position was true (never negative, and never more than a stall).
  const double age = in.sampledAtMs && std::isfinite(*in.sampledAtMs)
                         ? std::clamp(nowMs - *in.sampledAtMs, 0.0, kStallMs)
                         : 0.0;
  const double u = (pos - count1) / beat;
  const double first = std::floor(u);
  auto i = static_cast<qint64>(first);
  // The beat just passed is kept while it is at most 60 ms late. At 120 BPM with count "1" at 1000
  // ms, position 1530 starts from beat 1 (30 ms late), position 1600 from beat 2.
  if (first < 0 || (pos - (count1 + first * beat)) / speed + age > kLateMs) {
    i = std::max<qint64>(0, static_cast<qint64>(std::ceil(u)));
  }
  std::vector<BeatCueEvent> events;
  while (static_cast<int>(events.size()) < kMaxEvents) {
    const double at = count1 + static_cast<double>(i) * beat;
    const double delay = (at - pos) / speed - age;
    if (delay > kHorizonMs) break;
    // The loop's end is exclusive: playback returns before a beat lying on it would sound.
    if (in.loopEndMs && at >= static_cast<double>(*in.loopEndMs)) break;
    if (i <= _lastIndex || delay < -kLateMs || (in.firstIndex && i < *in.firstIndex)) {
      ++i;
      continue;
    }
    // A beat that is slightly late is clicked after the minimum delay rather than dropped.
    events.push_back(BeatCueEvent{i, std::max(delay, kMinDelayMs)});
    _lastIndex = i;
    ++i;
  }
  // After a replan even an empty batch goes out, since it carries the new revision.
  if (events.empty() && !replan) return std::nullopt;
  return BeatCueBatch{_revision, std::move(events), false};
}

}  // namespace vantelo
