#pragma once

#include <QString>
#include <optional>

namespace vantelo {

// A point in time with microsecond precision, shown either in local time (the normal case,
// written without a zone designator) or in UTC (written with a trailing "Z").
class DateTime {
 public:
  DateTime() = default;
  static DateTime fromMicros(qint64 microsSinceEpoch, bool utc = false);
  static DateTime now();

  qint64 microsSinceEpoch() const { return _micros; }
  bool isUtc() const { return _utc; }

  // "YYYY-MM-DDTHH:MM:SS.mmm", plus "uuu" when the microseconds are not zero, plus "Z" in UTC.
  QString toIso8601() const;
  // Accepts the ISO-8601 forms a standard reader takes: date alone, "T" or space, optional
  // minutes/seconds/fraction, compact or extended, "Z" or an offset (both give a UTC time).
  // A local time that does not exist (inside a daylight-saving gap of the local zone) reads as
  // the instant moved forward by the gap, and keeps its own wall-clock fields so that writing
  // it again gives the text that was read.
  static std::optional<DateTime> tryParse(const QString& text);

  // Equal instants are equal, whatever wall-clock text they keep.
  friend bool operator==(const DateTime& a, const DateTime& b) { return a._micros == b._micros && a._utc == b._utc; }
  friend auto operator<=>(const DateTime& a, const DateTime& b) { return a._micros <=> b._micros; }

 private:
  qint64 _micros = 0;
  // For a local time read from inside a gap: its wall-clock seconds (as if they were UTC),
  // written back instead of the local time of the instant.
  qint64 _gapWallSeconds = 0;
  bool _utc = false;
  bool _inGap = false;
};

}  // namespace vantelo
