/*
 * Turns the data of a pack into the short texts on its card. cardState() reduces a pack to one of
 * three states, and statusText() and actionWord() choose their words from that state. The
 * functions keep no state and do not look at the disk.
 */
#include "features/media_library/presentation/widgets/library_format.h"

#include <QLocale>
#include <QStringList>
#include <cmath>
#include <cstdio>

#include "features/media_library/domain/entities/dance_pack.h"

namespace vantelo {

QString formatPositionMs(qint64 ms) {
  // A negative position reads as "00:00"; fractions of a second are cut, not rounded, so 59 999
  // gives "00:59".
  if (ms < 0) ms = 0;
  const qint64 totalSeconds = ms / 1000;
  return QStringLiteral("%1:%2")
      .arg(totalSeconds / 60, 2, 10, QLatin1Char('0'))
      .arg(totalSeconds % 60, 2, 10, QLatin1Char('0'));
}

QString formatBytes(qint64 n) {
  if (n < 1024) return QString::number(n) + QStringLiteral(" B");
  // MB is the largest unit, so 2 147 483 648 bytes read "2048.0 MB". The unit is chosen before
  // rounding: 1 048 575 is still KB and reads "1024.0 KB".
  if (n >= 1048576) return QString::number(double(n) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
  return QString::number(double(n) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

QString formatSpeed(double speed) {
  // Shortest round-trip form; a whole number keeps ".0".
  QString text = QString::number(speed, 'g', QLocale::FloatingPointShortest);
  // 1.0 comes out as "1" and gets its ".0"; 0.75 is left alone, as are exponent forms such as
  // "1e+20", infinity and NaN.
  if (std::isfinite(speed) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) {
    text += QStringLiteral(".0");
  }
  return text;
}

// A saved slot is enough by itself, so a started pack can still show "00:00" as its last position.
bool isStarted(const DancePack& pack) { return pack.lastPositionMs >= 1 || pack.lastSlotId.has_value(); }

PackCardState cardState(const DancePack& pack, bool videoExists) {
  // Checked first, so a missing video hides any saved progress.
  if (!videoExists) return PackCardState::missingVideo;
  return isStarted(pack) ? PackCardState::started : PackCardState::fresh;
}

QString statusText(const DancePack& pack, PackCardState state) {
  switch (state) {
    case PackCardState::missingVideo:
      return QStringLiteral("视频找不到了，点此重新选择");
    case PackCardState::fresh:
      return QStringLiteral("已添加 · 可以开始练习");
    case PackCardState::started:
      return QStringLiteral("上次 ") + formatPositionMs(pack.lastPositionMs) + QStringLiteral(" · ") +
             formatSpeed(pack.lastSpeed) + QStringLiteral("×");
  }
  return {};
}

QString actionWord(PackCardState state) {
  switch (state) {
    case PackCardState::missingVideo:
      return QStringLiteral("重新选择");
    case PackCardState::fresh:
      return QStringLiteral("开始练习");
    case PackCardState::started:
      return QStringLiteral("继续练习");
  }
  return {};
}

QString coverPlaceholderText(const DancePack& pack) {
  if (pack.tags.isEmpty()) return QStringLiteral("暂无封面");
  // mid() stops at the end of the list, so a single tag appears without a separator.
  return QStringList(pack.tags.mid(0, 2)).join(QStringLiteral(" · "));
}

}  // namespace vantelo
