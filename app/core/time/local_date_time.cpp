#include "core/time/local_date_time.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <atomic>
#include <limits>
#include <ctime>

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

// Local-time conversions without Qt's per-call zone lookup.
//
// QDateTime's local time calls tzset() before every conversion, and with TZ unset glibc then
// stats /etc/localtime each time (several microseconds, far more on a busy disk), which made
// reading a large index slow. Here the C library's zone is re-checked at most once a second and
// localtime_r (which uses the loaded zone as it is) answers the offsets. Only plain cases take
// this path: years 1971-2099, where QDateTime itself uses the same C library functions, and
// local times with no change of UTC offset within two days around them. Everything else
// (times in or near a daylight-saving change, far years) goes through QDateTime as before, so
// gaps and repeated hours are resolved exactly as Qt resolves them.
constexpr int kFastFirstYear = 1971;
constexpr int kFastLastYear = 2099;
constexpr qint64 kSecondsPerDay = 86400;

void refreshZoneAtMostOncePerSecond() {
  static std::atomic<qint64> lastCheck{std::numeric_limits<qint64>::min()};
  const qint64 now = steadyMicros() / 1'000'000;
  qint64 last = lastCheck.load(std::memory_order_relaxed);
  if (last == now) return;
  if (lastCheck.compare_exchange_strong(last, now, std::memory_order_relaxed)) ::tzset();
}

// The UTC offset (seconds) of local time at a UTC instant, or nullopt when the C library
// cannot convert it.
std::optional<qint64> utcOffsetAt(qint64 utcSeconds, struct tm* fields = nullptr) {
  const time_t t = static_cast<time_t>(utcSeconds);
  struct tm tm {};
  if (::localtime_r(&t, &tm) == nullptr) return std::nullopt;
  if (fields) *fields = tm;
  return static_cast<qint64>(tm.tm_gmtoff);
}

// Days from 1970-01-01 to a proleptic Gregorian date.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d) {
  y -= m <= 2;
  const qint64 era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<qint64>(doe) - 719468;
}

// Local wall-clock seconds (as if the local time were UTC) → UTC seconds, when the offset is
// the same for two days on either side; nullopt sends the caller to the exact slow path.
std::optional<qint64> fastLocalToUtc(int year, int month, int day, int hour, int minute, int second) {
  if (year < kFastFirstYear || year > kFastLastYear) return std::nullopt;
  refreshZoneAtMostOncePerSecond();
  const qint64 wall = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * kSecondsPerDay +
                      hour * 3600 + minute * 60 + second;
  const auto guess = utcOffsetAt(wall);
  if (!guess) return std::nullopt;
  const qint64 utc = wall - *guess;
  for (const qint64 probe : {utc, utc - 2 * kSecondsPerDay, utc + 2 * kSecondsPerDay}) {
    const auto offset = utcOffsetAt(probe);
    if (!offset || *offset != *guess) return std::nullopt;
  }
  return utc;
}

struct LocalFields {
  int year, month, day, hour, minute, second;
};

// Wall-clock seconds (as if UTC) → their calendar fields (inverse of daysFromCivil).
LocalFields fieldsOfWallSeconds(qint64 wall) {
  const qint64 days = floorDiv(wall, kSecondsPerDay);
  const qint64 secs = wall - days * kSecondsPerDay;
  const qint64 z = days + 719468;
  const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const qint64 y = static_cast<qint64>(yoe) + era * 400 + (m <= 2);
  return LocalFields{static_cast<int>(y),
                     static_cast<int>(m),
                     static_cast<int>(d),
                     static_cast<int>(secs / 3600),
                     static_cast<int>(secs / 60 % 60),
                     static_cast<int>(secs % 60)};
}

// A wall-clock time the local zone skips (a daylight-saving gap) → the UTC instant it reaches
// when moved forward by the length of the gap, as local-time libraries read such times: the
// wall time taken with the offset in force before the gap. Nullopt when no gap is found there.
std::optional<qint64> gapLocalToUtc(qint64 wall) {
  // UTC offsets lie within -12 h .. +14 h, so a change that makes `wall` skipped lies inside
  // this window of instants.
  qint64 lo = wall - 15 * 3600;
  qint64 hi = wall + 13 * 3600;
  const auto before = utcOffsetAt(lo);
  const auto after = utcOffsetAt(hi);
  if (!before || !after || *after <= *before) return std::nullopt;
  // The first instant with a different offset: the change.
  while (hi - lo > 1) {
    const qint64 mid = lo + (hi - lo) / 2;
    const auto offset = utcOffsetAt(mid);
    if (!offset) return std::nullopt;
    (*offset == *before ? lo : hi) = mid;
  }
  const auto changedTo = utcOffsetAt(hi);
  if (!changedTo) return std::nullopt;
  const qint64 gapStart = hi + *before;
  const qint64 gapEnd = hi + *changedTo;
  if (wall < gapStart || wall >= gapEnd) return std::nullopt;
  return wall - *before;
}

// UTC seconds → local fields, for the years where QDateTime uses the same C library call.
std::optional<LocalFields> fastUtcToLocal(qint64 utcSeconds) {
  // 1971-01-02 .. 2099-12-30 in UTC keeps the local year inside the fast range in every zone.
  constexpr qint64 kFirst = 365 * kSecondsPerDay + kSecondsPerDay;
  constexpr qint64 kLast = 4102444800LL - 2 * kSecondsPerDay;  // 2100-01-01T00:00:00Z - 2 days
  if (utcSeconds < kFirst || utcSeconds > kLast) return std::nullopt;
  refreshZoneAtMostOncePerSecond();
  struct tm tm {};
  if (!utcOffsetAt(utcSeconds, &tm)) return std::nullopt;
  // A leap second (tm_sec 60) only exists in "right/" zones; leave it to QDateTime.
  if (tm.tm_sec > 59) return std::nullopt;
  return LocalFields{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

QString isoText(int year, int month, int day, int hour, int minute, int second, int millis, int micros, bool utc) {
  QString out = yearText(year) + u'-' + pad(month, 2) + u'-' + pad(day, 2) + u'T' + pad(hour, 2) + u':' +
                pad(minute, 2) + u':' + pad(second, 2) + u'.' + pad(millis, 3);
  if (micros != 0) out += pad(micros, 3);
  if (utc) out += u'Z';
  return out;
}

}  // namespace

QString DateTime::toIso8601() const {
  const qint64 ms = floorDiv(_micros, 1000);
  const int us = static_cast<int>(_micros - ms * 1000);
  if (!_utc && _inGap) {
    const LocalFields f = fieldsOfWallSeconds(_gapWallSeconds);
    return isoText(f.year, f.month, f.day, f.hour, f.minute, f.second, static_cast<int>(ms - floorDiv(ms, 1000) * 1000),
                   us, false);
  }
  if (!_utc) {
    const qint64 seconds = floorDiv(ms, 1000);
    if (const auto f = fastUtcToLocal(seconds)) {
      return isoText(f->year, f->month, f->day, f->hour, f->minute, f->second, static_cast<int>(ms - seconds * 1000),
                     us, false);
    }
  }
  const QDateTime dt = QDateTime::fromMSecsSinceEpoch(ms, _utc ? Qt::UTC : Qt::LocalTime);
  const QDate d = dt.date();
  const QTime t = dt.time();
  return isoText(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec(), us, _utc);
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
  } else if (const auto utc = endOfDay ? std::nullopt : fastLocalToUtc(year, month, day, hour, minute, second)) {
    ms = *utc * 1000;
  } else {
    QDateTime dt(endOfDay ? date.addDays(1) : date, time, Qt::LocalTime);
    if (dt.isValid()) {
      ms = dt.toMSecsSinceEpoch();
    } else {
      // Qt leaves a skipped local time invalid; read it as moved forward by the gap.
      const QDate day = endOfDay ? date.addDays(1) : date;
      const qint64 wall = daysFromCivil(day.year(), static_cast<unsigned>(day.month()),
                                        static_cast<unsigned>(day.day())) *
                              kSecondsPerDay +
                          time.hour() * 3600 + time.minute() * 60 + time.second();
      ::tzset();
      const auto utc = gapLocalToUtc(wall);
      if (!utc) return std::nullopt;
      DateTime out = fromMicros(*utc * 1'000'000 + micro, false);
      out._inGap = true;
      out._gapWallSeconds = wall;
      return out;
    }
  }
  return fromMicros(ms * 1000 + micro, hasZone);
}

}  // namespace vantelo
