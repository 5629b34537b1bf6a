/*
 * Turns a series of tap times into a tempo and a hint. `tap` drops stale or surplus taps, filters
 * the intervals around their median, and takes the tempo from the median of those kept.
 */
#include "features/practice/presentation/widgets/tap_tempo.h"

#include <algorithm>
#include <vector>

namespace vantelo {

namespace {

// The element at floor(n / 2) of the sorted list: the upper middle for an even count.
qint64 upperMedian(std::vector<qint64> values) {
  // `values` must not be empty, or the index is out of range. 480, 500, 510, 900 gives 510.
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

bool TapTempo::tap(qint64 nowMs) {
  bool restarted = false;
  if (!_taps.isEmpty() && nowMs - _taps.last() > kRestartAfterMs) {
    _taps.clear();
    _shownTempo.reset();
    _hint = QStringLiteral("间隔太久，已重新开始");
    restarted = true;
  }
  _taps.append(nowMs);
  while (_taps.size() > kMaxTaps) _taps.removeFirst();
  if (_taps.size() < kMinTaps) {
    _shownTempo.reset();
    if (!restarted)
      _hint = QStringLiteral("再点 ") + QString::number(kMinTaps - _taps.size()) +
              QStringLiteral(" 次（点错就按「重测」）");
    return false;
  }
  std::vector<qint64> intervals;
  for (int i = 1; i < _taps.size(); ++i) intervals.push_back(_taps[i] - _taps[i - 1]);
  // With m = 500, intervals from 350 to 675 ms are kept, so a missed beat of 1000 drops out.
  const double m = double(upperMedian(intervals));
  std::vector<qint64> kept;
  for (qint64 iv : intervals)
    if (double(iv) >= 0.7 * m && double(iv) <= 1.35 * m) kept.push_back(iv);
  if (kept.size() < 3) {
    _hint = QStringLiteral("点拍不稳定，建议用「分析视频节拍」");
    return false;
  }
  const qint64 m2 = upperMedian(kept);
  if (m2 < 250 || m2 > 1200) {
    _hint = QStringLiteral("节奏超出范围，试试分析视频");
    return false;
  }
  // 500 ms gives 120. The clamp matters at the ends: 250 ms would be 240 and becomes 200, 1200 ms
  // would be 50 and becomes 60.
  _shownTempo = std::clamp(60000.0 / double(m2), 60.0, 200.0);
  const auto [smallest, largest] = std::minmax_element(kept.begin(), kept.end());
  const double spread = double(*largest - *smallest) / double(m2);
  _hint = spread > 0.25 ? QStringLiteral("波动偏大，更推荐「分析视频节拍」")
                        : QStringLiteral("可继续点校准；点错请「重测」");
  return true;
}

void TapTempo::reset() {
  _taps.clear();
  _shownTempo.reset();
  _hint = QStringLiteral("已清空，重新跟着鼓点点");
}

}  // namespace vantelo
