/*
 * Validates a take when it is built and maps positions in the reference to positions in the
 * recorded video. Changes go through copyWith, which builds a new take and so runs the validation
 * again. The mapping works in microseconds, and its conversions from milliseconds stop at the
 * qint64 limits where the product would overflow.
 */
#include "features/recording/domain/practice_take.h"

#include <cmath>
#include <limits>

#include "core/errors.h"

namespace vantelo {

namespace {
bool isIdChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
}
}  // namespace

bool PracticeTake::isValidId(const QString& id) {
  if (id.isEmpty()) return false;
  for (QChar c : id) {
    if (!isIdChar(c)) return false;
  }
  return true;
}

QString PracticeTake::sanitizeIdPart(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    if (!isIdChar(c)) c = u'_';
  }
  return out;
}

PracticeTake::PracticeTake(PracticeTakeFields fields) : _f(std::move(fields)) {
  // A take without an alignment has nothing to compare. A NaN speed in the alignment makes the
  // comparison false, so it is refused too.
  const bool alignmentMatches = !_f.alignment || std::fabs(_f.alignment->referenceSpeed() - _f.referenceSpeed) <= 0.001;
  if (!isValidId(_f.id) || _f.referenceStartMs < 0 || _f.referenceEndMs < _f.referenceStartMs ||
      !std::isfinite(_f.referenceSpeed) || !(_f.referenceSpeed > 0) || !std::isfinite(_f.manualOffsetSec) ||
      !alignmentMatches) {
    throw ArgumentError(QStringLiteral("Invalid take metadata"));
  }
}

PracticeTake PracticeTake::copyWith(const PracticeTakeChange& c) const {
  PracticeTakeFields f = _f;
  if (c.videoPath) f.videoPath = *c.videoPath;
  if (c.referencePath) f.referencePath = *c.referencePath;
  if (c.referenceEndMs) f.referenceEndMs = *c.referenceEndMs;
  if (c.referenceMirrored) f.referenceMirrored = *c.referenceMirrored;
  if (c.selfieMirrored) f.selfieMirrored = *c.selfieMirrored;
  if (c.manualOffsetSec) f.manualOffsetSec = *c.manualOffsetSec;
  return PracticeTake(std::move(f));
}

qint64 PracticeTake::automaticOffsetUs() const {
  if (!_f.alignment) return 0;
  qint64 startUs = 0;
  // The constructor refuses a negative start, so only the upper limit can be passed here.
  if (__builtin_mul_overflow(_f.referenceStartMs, qint64{1000}, &startUs)) {
    startUs = std::numeric_limits<qint64>::max();
  }
  return _f.alignment->offsetFor(startUs);
}

TimeMapping PracticeTake::mapping() const {
  const double startUs = static_cast<double>(_f.referenceStartMs) * 1000.0;
  // For a start of 10000 ms at speed 0.5 and no alignment, the offset is -20000000 µs and the
  // scale 2.
  const qint64 offset = saturatingAdd(automaticOffsetUs(), roundHalfAwayFromZero(-startUs / _f.referenceSpeed));
  return TimeMapping(offset, 1.0 / _f.referenceSpeed);
}

qint64 PracticeTake::mappedPositionUs(qint64 referencePositionMs) const {
  qint64 pUs = 0;
  if (__builtin_mul_overflow(referencePositionMs, qint64{1000}, &pUs)) {
    pUs = referencePositionMs < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
  }
  // With alignmentKnown false, the speed and a stored alignment are both left out of the result.
  const qint64 q = _f.alignmentKnown ? mapping().targetTime(pUs) : pUs;
  // The manual offset is rounded to whole milliseconds before it becomes microseconds: 0.0126 s
  // gives 13 ms, so 13000 µs are added.
  const qint64 manualMs = roundHalfAwayFromZero(_f.manualOffsetSec * 1000.0);
  qint64 manualUs = 0;
  if (__builtin_mul_overflow(manualMs, qint64{1000}, &manualUs)) {
    manualUs = manualMs < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
  }
  return saturatingAdd(q, manualUs);
}

qint64 PracticeTake::mappedPosition(qint64 referencePositionMs) const {
  // Integer division drops the fraction on both sides of zero: -1500 µs becomes -1 ms.
  return mappedPositionUs(referencePositionMs) / 1000;
}

}  // namespace vantelo
