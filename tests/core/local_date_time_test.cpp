#include "core/time/local_date_time.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

#include "support/test_support.h"

#include <ctime>
#include <optional>

using vantelo::DateTime;

TEST(DateTime, LocalTimeWritesMillisAndOptionalMicros) {
  const QDateTime local(QDate(2024, 3, 9), QTime(18, 5, 7, 250), Qt::LocalTime);
  const qint64 us = local.toMSecsSinceEpoch() * 1000;
  EXPECT_EQ(DateTime::fromMicros(us).toIso8601(), QStringLiteral("2024-03-09T18:05:07.250"));
  EXPECT_EQ(DateTime::fromMicros(us + 42).toIso8601(), QStringLiteral("2024-03-09T18:05:07.250042"));
}

TEST(DateTime, UtcWritesZ) {
  EXPECT_EQ(DateTime::fromMicros(1'000'001, true).toIso8601(), QStringLiteral("1970-01-01T00:00:01.000001Z"));
}

TEST(DateTime, RoundTripKeepsMicroseconds) {
  const DateTime now = DateTime::now();
  const auto back = DateTime::tryParse(now.toIso8601());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, now);
}

struct ParseCase {
  const char* text;
  bool ok;
  qint64 utcMicros;  // checked for zoned inputs only
};

class DateTimeParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(DateTimeParse, AcceptsIsoForms) {
  const auto p = GetParam();
  const auto parsed = DateTime::tryParse(QString::fromUtf8(p.text));
  EXPECT_EQ(parsed.has_value(), p.ok) << p.text;
  if (parsed && p.utcMicros >= 0) {
    EXPECT_EQ(parsed->microsSinceEpoch(), p.utcMicros) << p.text;
    EXPECT_TRUE(parsed->isUtc());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DateTimeParse,
    ::testing::Values(ParseCase{"1970-01-01T00:00:00Z", true, 0}, ParseCase{"1970-01-01T00:00:01.5Z", true, 1'500'000},
                      ParseCase{"1970-01-01T01:00:00+01:00", true, 0},
                      ParseCase{"1970-01-01T00:00:00.1234567Z", true, 123'456},
                      ParseCase{"19700101T000002Z", true, 2'000'000}, ParseCase{"2024-03-09", true, -1},
                      ParseCase{"2024-03-09 18:05", true, -1}, ParseCase{"2024-02-30T00:00:00", false, -1},
                      ParseCase{"2024-13-01T00:00:00", false, -1}, ParseCase{"not a date", false, -1},
                      ParseCase{"2024-03-09T25:00:00", false, -1}, ParseCase{"", false, -1}));

// The local conversions must agree with QDateTime's own local time in every zone, including the
// hours around daylight-saving changes (gaps and repeated hours), half-hour changes and a zone
// that skipped a whole day.
using vantelo::test::ScopedZone;

bool hasZoneData(const char* zone) { return ScopedZone::available(QString::fromUtf8(zone)); }

class DateTimeInZone : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!hasZoneData(GetParam())) GTEST_SKIP() << "no zone data for " << GetParam();
    _zone.emplace(QString::fromUtf8(GetParam()));
  }
  void TearDown() override { _zone.reset(); }

 private:
  std::optional<ScopedZone> _zone;
};

TEST_P(DateTimeInZone, AgreesWithQtLocalTimeAroundEveryOffsetChange) {
  // Every 10 minutes through the days around each change of 2011 (Apia skipped 30 December) and
  // 2024, plus a spread of instants over the whole range.
  QList<qint64> instantsMs;
  for (const int year : {2011, 2024}) {
    const qint64 start = QDateTime(QDate(year, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 end = QDateTime(QDate(year + 1, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    for (qint64 ms = start; ms < end; ms += 6 * 3600 * 1000LL) {
      const QDateTime a = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
      const QDateTime b = QDateTime::fromMSecsSinceEpoch(ms + 6 * 3600 * 1000LL, Qt::LocalTime);
      if (a.offsetFromUtc() == b.offsetFromUtc()) continue;
      for (qint64 t = ms - 24 * 3600 * 1000LL; t < ms + 30 * 3600 * 1000LL; t += 10 * 60 * 1000LL) instantsMs.append(t);
    }
  }
  for (qint64 ms = -5'000'000'000'000LL; ms < 9'000'000'000'000LL; ms += 7'777'777'777LL) instantsMs.append(ms);
  ASSERT_FALSE(instantsMs.isEmpty());

  for (const qint64 ms : instantsMs) {
    const QDateTime qt = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    const QString expected = qt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    const DateTime ours = DateTime::fromMicros(ms * 1000 + 7);
    ASSERT_EQ(ours.toIso8601(), expected + QStringLiteral("007")) << ms;

    // Reading the local text back: the instant Qt gives the same wall-clock time.
    const QDateTime wall(qt.date(), qt.time(), Qt::LocalTime);
    const auto parsed = DateTime::tryParse(expected + QStringLiteral("007"));
    ASSERT_TRUE(parsed.has_value()) << expected.toStdString();
    EXPECT_EQ(parsed->microsSinceEpoch(), wall.toMSecsSinceEpoch() * 1000 + 7) << expected.toStdString();
    EXPECT_FALSE(parsed->isUtc());
  }
}

TEST_P(DateTimeInZone, WallClockTimesInGapsAndRepeatsReadAsQtReadsThem) {
  // Every quarter hour of the local days that hold an offset change, written as local text.
  for (const int year : {2011, 2024}) {
    for (QDate d(year, 1, 1); d.year() == year; d = d.addDays(1)) {
      const QDateTime startOfDay(d, QTime(0, 0), Qt::LocalTime);
      const QDateTime nextDay(d.addDays(1), QTime(0, 0), Qt::LocalTime);
      if (startOfDay.isValid() && nextDay.isValid() && startOfDay.offsetFromUtc() == nextDay.offsetFromUtc()) continue;
      for (int minutes = 0; minutes < 24 * 60; minutes += 15) {
        const QTime t(minutes / 60, minutes % 60);
        const QDateTime qt(d, t, Qt::LocalTime);
        const QString text = d.toString(Qt::ISODate) + u'T' + t.toString(QStringLiteral("HH:mm:ss"));
        const auto parsed = DateTime::tryParse(text);
        ASSERT_TRUE(parsed.has_value()) << text.toStdString();
        if (qt.isValid()) {
          EXPECT_EQ(parsed->microsSinceEpoch(), qt.toMSecsSinceEpoch() * 1000) << text.toStdString();
        } else {
          // Skipped by the zone: the wall time taken with the offset of the day before, that
          // is moved forward by the gap; written back as it was read.
          const int offsetBefore = QDateTime(d.addDays(-1), t, Qt::LocalTime).offsetFromUtc();
          const qint64 expectedMs = QDateTime(d, t, Qt::UTC).toMSecsSinceEpoch() - offsetBefore * 1000LL;
          EXPECT_EQ(parsed->microsSinceEpoch(), expectedMs * 1000) << text.toStdString();
          EXPECT_EQ(parsed->toIso8601(), text + QStringLiteral(".000"));
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Zones, DateTimeInZone,
                         ::testing::Values("UTC", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe",
                                           "Asia/Kolkata", "Pacific/Apia", "America/Sao_Paulo"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (c == '/') c = '_';
                           }
                           return name;
                         });

// Local times inside a spring-forward gap of the zone they are read in.
struct GapCase {
  const char* zone;
  const char* text;        // a local time the zone skips
  const char* utcText;     // the instant it reads as (moved forward by the gap)
  const char* movedLocal;  // that instant's own local time
};

void PrintTo(const GapCase& c, std::ostream* os) { *os << c.zone << " " << c.text; }

class DateTimeInGap : public ::testing::TestWithParam<GapCase> {};

TEST_P(DateTimeInGap, ReadsMovedForwardAndWritesTheSameText) {
  const GapCase c = GetParam();
  if (!hasZoneData(c.zone)) GTEST_SKIP() << "no zone data for " << c.zone;
  const ScopedZone zone(QString::fromUtf8(c.zone));
  const QString text = QString::fromUtf8(c.text);

  const auto parsed = DateTime::tryParse(text);
  ASSERT_TRUE(parsed.has_value()) << c.text;
  EXPECT_FALSE(parsed->isUtc());
  const auto utc = DateTime::tryParse(QString::fromUtf8(c.utcText));
  ASSERT_TRUE(utc.has_value());
  EXPECT_EQ(parsed->microsSinceEpoch(), utc->microsSinceEpoch()) << c.text;

  // Written back unchanged, and read again to the same instant and text.
  EXPECT_EQ(parsed->toIso8601(), text);
  const auto again = DateTime::tryParse(parsed->toIso8601());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *parsed);
  EXPECT_EQ(again->toIso8601(), text);

  // The same instant made from its number is shown as the local time that exists.
  EXPECT_EQ(DateTime::fromMicros(parsed->microsSinceEpoch()).toIso8601(), QString::fromUtf8(c.movedLocal));
}

INSTANTIATE_TEST_SUITE_P(
    Zones, DateTimeInGap,
    ::testing::Values(
        GapCase{"Europe/Berlin", "2026-03-29T02:30:00.000", "2026-03-29T01:30:00Z", "2026-03-29T03:30:00.000"},
        GapCase{"Europe/Berlin", "2026-03-29T02:00:00.000", "2026-03-29T01:00:00Z", "2026-03-29T03:00:00.000"},
        GapCase{"Europe/Berlin", "2026-03-29T02:59:59.999123", "2026-03-29T01:59:59.999123Z",
                "2026-03-29T03:59:59.999123"},
        GapCase{"America/New_York", "2026-03-08T02:30:00.000", "2026-03-08T07:30:00Z", "2026-03-08T03:30:00.000"},
        GapCase{"Australia/Lord_Howe", "2026-10-04T02:15:00.000", "2026-10-03T15:45:00Z", "2026-10-04T02:45:00.000"},
        GapCase{"Pacific/Apia", "2011-12-30T12:00:00.250", "2011-12-30T22:00:00.250Z", "2011-12-31T12:00:00.250"}));
