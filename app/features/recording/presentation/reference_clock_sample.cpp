#include "features/recording/presentation/reference_clock_sample.h"

#include <QPointer>
#include <QtDebug>
#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "core/errors.h"
#include "core/logging.h"

namespace vantelo {

namespace {

constexpr int kMaxPolls = 40;
constexpr std::chrono::milliseconds kPollGap{2};

// One position query: when it was sent, when its answer came back, and the answer.
struct PositionAnswer {
  qint64 sentUs = 0;
  qint64 answeredUs = 0;
  qint64 positionUs = 0;
};

// Asks the player for its position, stamping the answer the moment it comes back (however long
// the caller takes to look at it). None when the player or the owner went meanwhile; then the
// clock is not touched again.
QCoro::Task<std::optional<PositionAnswer>> askPosition(QPointer<MediaPlayerController> player, RecordingClock* clock,
                                                       QPointer<QObject> owner, bool owned) {
  const qint64 sent = clock->steadyMicros();
  const std::chrono::microseconds position = co_await player->samplePosition();
  if (!player || (owned && !owner)) co_return std::nullopt;
  const qint64 answered = clock->steadyMicros();
  co_return PositionAnswer{sent, answered, position.count()};
}

// The frame change the answers so far show, once they show two frames: the change to the frame
// after the earliest one seen.
std::optional<ReferenceFrameChange> changeIn(const std::vector<PositionAnswer>& answers) {
  if (answers.empty()) return std::nullopt;
  const auto byPosition = [](const PositionAnswer& a, const PositionAnswer& b) { return a.positionUs < b.positionUs; };
  const qint64 before = std::min_element(answers.begin(), answers.end(), byPosition)->positionUs;
  std::optional<qint64> after;
  for (const PositionAnswer& answer : answers)
    if (answer.positionUs != before && (!after || answer.positionUs < *after)) after = answer.positionUs;
  if (!after) return std::nullopt;
  ReferenceFrameChange change;
  change.referenceUs = *after;
  change.lastBeforeSentUs = std::numeric_limits<qint64>::min();
  change.firstSeenSentUs = std::numeric_limits<qint64>::max();
  change.firstSeenAnsweredUs = std::numeric_limits<qint64>::max();
  for (const PositionAnswer& answer : answers) {
    if (answer.positionUs == before) change.lastBeforeSentUs = std::max(change.lastBeforeSentUs, answer.sentUs);
    if (answer.positionUs != *after) continue;
    change.firstSeenSentUs = std::min(change.firstSeenSentUs, answer.sentUs);
    change.firstSeenAnsweredUs = std::min(change.firstSeenAnsweredUs, answer.answeredUs);
  }
  return change;
}

// Where a change's frame start puts the reference at host time zero, playing at `speed`.
double timebaseOf(const ReferenceFrameChange& change, double speed) {
  const ReferenceClockSample at = sampleOfFrameChange(change);
  return double(at.referenceUs) - double(at.hostUs) * speed;
}

}  // namespace

QCoro::Task<std::optional<ReferenceFrameChange>> findReferenceFrameChange(QPointer<MediaPlayerController> player,
                                                                          RecordingClock* clock,
                                                                          QPointer<QObject> owner) {
  const bool owned = !owner.isNull();
  const auto gone = [&] { return !player || (owned && !owner); };
  // A query goes out every poll gap whether or not the ones before it have come back: a late
  // answer (the event loop busy with the frame just shown) then neither leaves the frame's
  // start unwatched nor holds the next query back.
  std::deque<QCoro::Task<std::optional<PositionAnswer>>> asked;
  std::vector<PositionAnswer> answers;
  for (int poll = 0; poll < kMaxPolls; ++poll) {
    if (gone()) co_return std::nullopt;
    asked.push_back(askPosition(player, clock, owner, owned));
    co_await clock->sleepFor(kPollGap);
    if (gone()) co_return std::nullopt;
    for (auto query = asked.begin(); query != asked.end();) {
      if (!query->isReady()) {
        ++query;
        continue;
      }
      const std::optional<PositionAnswer> answer = co_await *query;
      query = asked.erase(query);
      if (answer) answers.push_back(*answer);
    }
    // The queries still out are let go: each ends by itself when its answer comes.
    const std::optional<ReferenceFrameChange> change = changeIn(answers);
    if (change) co_return change;
  }
  co_return std::nullopt;
}

ReferenceClockSample sampleOfFrameChange(const ReferenceFrameChange& change) {
  return ReferenceClockSample{change.lastBeforeSentUs + (change.firstSeenSentUs - change.lastBeforeSentUs) / 2,
                              change.referenceUs};
}

QCoro::Task<std::optional<ReferenceClockSample>> sampleReferenceClock(QPointer<MediaPlayerController> player,
                                                                      RecordingClock* clock, QPointer<QObject> owner) {
  const std::optional<ReferenceFrameChange> change = co_await findReferenceFrameChange(player, clock, owner);
  if (!change) co_return std::nullopt;
  co_return sampleOfFrameChange(*change);
}

std::optional<ReferenceClockSample> steadySampleOf(const std::vector<ReferenceFrameChange>& changes, double speed) {
  if (changes.empty()) return std::nullopt;
  std::vector<const ReferenceFrameChange*> sorted;
  for (const ReferenceFrameChange& change : changes) sorted.push_back(&change);
  std::sort(sorted.begin(), sorted.end(), [speed](const ReferenceFrameChange* a, const ReferenceFrameChange* b) {
    return timebaseOf(*a, speed) < timebaseOf(*b, speed);
  });
  const size_t middle = sorted.size() / 2;
  const double median = sorted.size() % 2
                            ? timebaseOf(*sorted[middle], speed)
                            : (timebaseOf(*sorted[middle - 1], speed) + timebaseOf(*sorted[middle], speed)) / 2;
  // What the sampler saw, for the program's trace: how far the changes' timebases lie apart
  // (the player's own unevenness and the polls' windows) and how late the answers came.
  qint64 widest = 0;
  qint64 slowest = 0;
  for (const ReferenceFrameChange& change : changes) {
    widest = std::max(widest, change.firstSeenSentUs - change.lastBeforeSentUs);
    slowest = std::max(slowest, change.firstSeenAnsweredUs - change.firstSeenSentUs);
  }
  qCDebug(lcPractice,
          "reference clock sample of %d frame changes: timebases over %.0f us (the middle half %.0f us), "
          "windows up to %lld us, answers up to %lld us late",
          int(sorted.size()), timebaseOf(*sorted.back(), speed) - timebaseOf(*sorted.front(), speed),
          timebaseOf(*sorted[sorted.size() * 3 / 4], speed) - timebaseOf(*sorted[sorted.size() / 4], speed),
          static_cast<long long>(widest), static_cast<long long>(slowest));
  // The start of the median change's frame, on the median timebase.
  const qint64 referenceUs = sorted[middle]->referenceUs;
  return ReferenceClockSample{qint64(std::llround((double(referenceUs) - median) / speed)), referenceUs};
}

QCoro::Task<std::optional<ReferenceClockSample>> sampleReferenceClockSteadily(QPointer<MediaPlayerController> player,
                                                                              RecordingClock* clock, double speed,
                                                                              int changes, QPointer<QObject> owner) {
  const bool owned = !owner.isNull();
  std::vector<ReferenceFrameChange> found;
  for (int i = 0; i < changes; ++i) {
    const std::optional<ReferenceFrameChange> change = co_await findReferenceFrameChange(player, clock, owner);
    if (!player || (owned && !owner)) co_return std::nullopt;  // gone while sampling
    if (!change) break;
    found.push_back(*change);
  }
  co_return steadySampleOf(found, speed);
}

std::optional<std::pair<ReferenceClockSample, ReferenceClockSample>> steadiestPair(
    const std::vector<ReferenceClockSample>& samples, double speed, qint64 shortestGapUs) {
  std::optional<std::pair<ReferenceClockSample, ReferenceClockSample>> best;
  double bestDrift = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    for (size_t j = i + 1; j < samples.size(); ++j) {
      if (samples[j].hostUs - samples[i].hostUs < shortestGapUs) continue;
      const double drift = std::abs(double(samples[i].referenceUs) +
                                    double(samples[j].hostUs - samples[i].hostUs) * speed -
                                    double(samples[j].referenceUs));
      if (!best || drift < bestDrift) {
        best = std::make_pair(samples[i], samples[j]);
        bestDrift = drift;
      }
    }
  }
  return best;
}

std::optional<RecordingAlignment> alignmentFromSamples(qint64 firstFrameCaptureUs, qint64 firstFrameFileUs,
                                                       double speed, const ReferenceClockSample& first,
                                                       const ReferenceClockSample& second) {
  RecordingAlignmentFields fields;
  fields.captureHostUs = firstFrameCaptureUs;
  fields.fileFirstFrameUs = firstFrameFileUs;
  // Where the reference stood (or, before it started, would have stood) when the first frame
  // was captured, on the timebase the first sample found.
  fields.referenceAtCaptureUs = first.referenceUs +
                                qint64(std::llround(double(firstFrameCaptureUs - first.hostUs) * speed));
  fields.referenceSpeed = speed;
  fields.sampleHostUs = second.hostUs;
  fields.sampleReferenceUs = second.referenceUs;
  fields.displayPositionUs = first.referenceUs;
  fields.displayHostUs = first.hostUs;
  try {
    return RecordingAlignment(fields);
  } catch (const ArgumentError& error) {
    // How far the second sample lies from where the first one's timebase puts it.
    const qint64 driftUs = first.referenceUs + qint64(std::llround(double(second.hostUs - first.hostUs) * speed)) -
                           second.referenceUs;
    qWarning("recording: no clock alignment for the take: %s (the samples differ by %lld us over %lld ms)",
             qUtf8Printable(error.message()), static_cast<long long>(driftUs),
             static_cast<long long>((second.hostUs - first.hostUs) / 1000));
    return std::nullopt;
  }
}

}  // namespace vantelo
