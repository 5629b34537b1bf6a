#include "features/recording/presentation/reference_clock_sample.h"

#include <QPointer>
#include <QtDebug>
#include <cmath>

#include "core/errors.h"

namespace vantelo {

namespace {
constexpr int kMaxPolls = 40;
constexpr std::chrono::milliseconds kPollGap{2};
}  // namespace

QCoro::Task<std::optional<ReferenceClockSample>> sampleReferenceClock(QPointer<MediaPlayerController> player,
                                                                      RecordingClock* clock, QPointer<QObject> owner) {
  const bool owned = !owner.isNull();
  const auto gone = [&] { return !player || (owned && !owner); };
  std::optional<qint64> previous;
  for (int poll = 0; poll < kMaxPolls; ++poll) {
    if (gone()) co_return std::nullopt;
    const qint64 before = clock->steadyMicros();
    const std::chrono::microseconds position = co_await player->samplePosition();
    // The player (or the clock's owner) went during the query.
    if (gone()) co_return std::nullopt;
    const qint64 after = clock->steadyMicros();
    if (previous && position.count() != *previous) {
      co_return ReferenceClockSample{before + (after - before) / 2, position.count()};
    }
    previous = position.count();
    co_await clock->sleepFor(kPollGap);
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<ReferenceClockSample>> sampleReferenceClockSteadily(QPointer<MediaPlayerController> player,
                                                                              RecordingClock* clock, double speed,
                                                                              int changes, QPointer<QObject> owner) {
  const bool owned = !owner.isNull();
  std::optional<ReferenceClockSample> best;
  double bestLead = 0;
  for (int i = 0; i < changes; ++i) {
    const std::optional<ReferenceClockSample> sample = co_await sampleReferenceClock(player, clock, owner);
    if (!player || (owned && !owner)) co_return std::nullopt;  // gone while sampling
    if (!sample) break;
    const double lead = double(sample->referenceUs) - double(sample->hostUs) * speed;
    if (!best || lead > bestLead) {
      best = sample;
      bestLead = lead;
    }
  }
  co_return best;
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
