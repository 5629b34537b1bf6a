#include "features/practice/domain/entities/eight_count_marks.h"

#include <cmath>

namespace vantelo {

QList<qint64> countOneMarks(const PackBeats& beats, qint64 durationMs, int maxMarks) {
  QList<qint64> marks;
  if (!beats.isUsable() || durationMs <= 0 || maxMarks <= 0) return marks;
  const double eight = 8.0 * 60000.0 / *beats.bpm;
  if (!std::isfinite(eight) || eight <= 0.0) return marks;
  const double c1 = double(*beats.count1Ms);
  // A count "1" far before the video starts: begin at the first window that reaches 0 ms.
  double k = c1 < 0.0 ? std::ceil(-c1 / eight) : 0.0;
  for (; marks.size() < maxMarks; k += 1.0) {
    const double at = std::round(c1 + k * eight);
    if (!std::isfinite(at) || at > double(durationMs)) break;
    if (at >= 0.0) marks.append(qint64(at));
  }
  return marks;
}

}  // namespace vantelo
