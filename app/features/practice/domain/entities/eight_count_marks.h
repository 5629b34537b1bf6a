#pragma once

// Where each eight-count's "1" lies on a video, for the marks under the timeline.

#include <QList>
#include <QtGlobal>

#include "features/practice/domain/entities/pack_beats.h"

namespace vantelo {

inline constexpr int kMaxCountOneMarks = 4096;

// The positions count1Ms + k × eight beats (k = 0, 1, …; rounded to whole milliseconds with
// halves away from zero) that lie within 0 … `durationMs`, in order, at most `maxMarks`. The
// windows start at count "1" as the live count's do, so there is no mark before it. Empty
// without a usable grid or a positive duration.
QList<qint64> countOneMarks(const PackBeats& beats, qint64 durationMs, int maxMarks = kMaxCountOneMarks);

}  // namespace vantelo
