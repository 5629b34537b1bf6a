#pragma once

// Correlating the reference player with the steady clock the camera stamps its frames with:
// two samples of the playing reference (the pair of the recording's samples that agrees best)
// and the capture time of the file's first frame give the take a RecordingAlignment.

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

// One frame change of the playing reference as polling found it: the frame at `referenceUs`
// began after the last query that still saw the frame before it was sent (lastBeforeSentUs) and
// before the first query that saw it was answered. A player reads its position when it is
// asked, and what makes an answer late is mostly its way back (the event loop busy with the
// frame just shown), so the frame began between the sending of that last query and of the
// first that saw it (firstSeenSentUs); firstSeenAnsweredUs is when that answer came back.
struct ReferenceFrameChange {
  qint64 referenceUs = 0;
  qint64 lastBeforeSentUs = 0;
  qint64 firstSeenSentUs = 0;
  qint64 firstSeenAnsweredUs = 0;
};

// Polls the playing reference until its position changes. A player reports the position of the
// frame it shows, which moves in frame steps, so the change lies at a frame's start. None when
// the player went or did not move within the polls. Given an `owner` (what owns `clock`), the
// polls also end, without touching the clock again, once the owner is gone.
QCoro::Task<std::optional<ReferenceFrameChange>> findReferenceFrameChange(QPointer<MediaPlayerController> player,
                                                                          RecordingClock* clock,
                                                                          QPointer<QObject> owner = {});

// One frame change as a sample: the frame's start taken halfway between the two queries.
ReferenceClockSample sampleOfFrameChange(const ReferenceFrameChange& change);
QCoro::Task<std::optional<ReferenceClockSample>> sampleReferenceClock(QPointer<MediaPlayerController> player,
                                                                      RecordingClock* clock,
                                                                      QPointer<QObject> owner = {});

// The sample that `changes` of a reference playing at `speed` agree on. Each change is known
// only within a window of a few milliseconds (under load the query after a frame change waits
// behind that frame's drawing), and a loaded player shows some frames a few milliseconds early
// or late, or answers one query with the frame before, so no one change is true to 2 ms. The
// median of their timebases is: it lies in the middle of what the changes saw, whichever few
// of them were early or late. The sample is the frame start of the median change, placed on
// that timebase. None without changes.
std::optional<ReferenceClockSample> steadySampleOf(const std::vector<ReferenceFrameChange>& changes, double speed);

// The steady sample (steadySampleOf) of `changes` successive frame changes; none when no
// change was found.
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
