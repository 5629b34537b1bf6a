#pragma once

// Correlating the reference player with the steady clock the camera stamps its frames with:
// two samples of the playing reference (soon after it starts and a few seconds later) and the
// capture time of the file's first frame give the take a RecordingAlignment.

#include <optional>
#include <utility>
#include <vector>
#include <qcoro/qcorotask.h>

#include "core/ports/media_player_controller.h"
#include "core/ports/recording_clock.h"
#include "core/time/recording_alignment.h"

namespace vantelo {

struct ReferenceClockSample {
  qint64 hostUs = 0;       // steady clock
  qint64 referenceUs = 0;  // reference position at hostUs
};

// Samples the playing reference. A player reports the position of the frame it shows, which
// moves in frame steps, so this polls until the position changes and takes the first changed
// answer (at the middle of that query), which lies at a frame's start. None when the player
// went or did not move within the polls. Given an `owner` (what owns `clock`), the polls also
// end, without touching the clock again, once the owner is gone.
QCoro::Task<std::optional<ReferenceClockSample>> sampleReferenceClock(QPointer<MediaPlayerController> player,
                                                                      RecordingClock* clock,
                                                                      QPointer<QObject> owner = {});

// The steadiest of `changes` successive samples of the reference playing at `speed`: each
// sample is found a little after its frame began (by the poll's gap, the query, the event loop),
// by a different amount every time, so the one found soonest after its frame began — the one
// whose reference time runs furthest ahead of the steady clock — is the truest. None when no
// sample was found.
QCoro::Task<std::optional<ReferenceClockSample>> sampleReferenceClockSteadily(QPointer<MediaPlayerController> player,
                                                                              RecordingClock* clock, double speed,
                                                                              int changes,
                                                                              QPointer<QObject> owner = {});

// Of `samples` (in time order), the pair at least `shortestGapUs` apart whose reference times
// agree best with one steady timebase at `speed`; none without such a pair.
std::optional<std::pair<ReferenceClockSample, ReferenceClockSample>> steadiestPair(
    const std::vector<ReferenceClockSample>& samples, double speed, qint64 shortestGapUs);

// The alignment of a take whose file's first frame was captured at firstFrameCaptureUs, from two
// samples of the reference playing at `speed`; none when they do not describe one steady
// timebase (the reference was paused, sought or stalled between them).
std::optional<RecordingAlignment> alignmentFromSamples(qint64 firstFrameCaptureUs, qint64 firstFrameFileUs,
                                                       double speed, const ReferenceClockSample& first,
                                                       const ReferenceClockSample& second);

}  // namespace vantelo
