#include "core/time/local_date_time.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include "core/time/clock.h"

namespace vantelo {

DateTime DateTime::fromMicros(qint64 micros, bool utc) {
  DateTime d;
  d._micros = micros;
  d._utc = utc;
  return d;
}

DateTime DateTime::now() { return fromMicros(nowMicros(), false); }

namespace {

QString pad(int value, int width) { return QString::number(value).rightJustified(width, u'0'); }

QString yearText(int y) {
  if (y >= 0 && y <= 9999) return pad(y, 4);
  return (y < 0 ? QStringLiteral("-") : QStringLiteral("+")) + pad(std::abs(y), 6);
}

}  // namespace

QString DateTime::toIso8601() const {
  const qint64 ms = floorDiv(_micros, 1000);
  const int us = static_cast<int>(_micros - ms * 1000);
  const QDateTime dt = QDateTime::fromMSecsSinceEpoch(ms, _utc ? Qt::UTC : Qt::LocalTime);
  const QDate d = dt.date();
  const QTime t = dt.time();
  QString out = yearText(d.year()) + u'-' + pad(d.month(), 2) + u'-' + pad(d.day(), 2) + u'T' +
                pad(t.hour(), 2) + u':' + pad(t.minute(), 2) + u':' + pad(t.second(), 2) + u'.' +
                pad(t.msec(), 3);
  if (us != 0) out += pad(us, 3);
  if (_utc) out += u'Z';
  return out;
}

std::optional<DateTime> DateTime::tryParse(const QString& text) {
  static const QRegularExpression re(QStringLiteral(
      R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const int year = m.captured(1).toInt();
  const int month = m.captured(2).toInt();
  const int day = m.captured(3).toInt();
  const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
  const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
  const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
  // Fraction digits beyond microseconds are dropped, as standard readers do.
  const QString fraction = m.captured(7);
  int micro = 0;
  for (int i = 0; i < 6; ++i) {
    micro *= 10;
    if (i < fraction.size()) micro += fraction.at(i).digitValue();
  }
  const bool hasZone = !m.captured(8).isEmpty();

  const QDate date(year, month, day);
  if (!date.isValid() || date.month() != month || date.day() != day) return std::nullopt;
  bool endOfDay = false;
  if (hour == 24) {
    if (minute != 0 || second != 0 || micro != 0) return std::nullopt;
    endOfDay = true;
  }
  if ((!endOfDay && hour > 23) || minute > 59 || second > 59) return std::nullopt;
  const QTime time(endOfDay ? 0 : hour, minute, second);
  if (!time.isValid()) return std::nullopt;

  qint64 ms;
  if (hasZone) {
    QDateTime dt(endOfDay ? date.addDays(1) : date, time, Qt::UTC);
    ms = dt.toMSecsSinceEpoch();
    if (!m.captured(9).isEmpty()) {
      const int sign = m.captured(9) == QStringLiteral("-") ? -1 : 1;
      const int offH = m.captured(10).toInt();
      const int offM = m.captured(11).isEmpty() ? 0 : m.captured(11).toInt();
      ms -= sign * (offH * 60 + offM) * 60 * 1000LL;
    }
  } else {
    QDateTime dt(endOfDay ? date.addDays(1) : date, time, Qt::LocalTime);
    if (!dt.isValid()) return std::nullopt;
    ms = dt.toMSecsSinceEpoch();
  }
  return fromMicros(ms * 1000 + micro, hasZone);
}

}  // namespace vantelo
