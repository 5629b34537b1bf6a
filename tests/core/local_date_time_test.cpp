#include "core/time/local_date_time.h"

#include <QDateTime>
#include <gtest/gtest.h>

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
                      ParseCase{"1970-01-01T01:00:00+01:00", true, 0}, ParseCase{"1970-01-01T00:00:00.1234567Z", true, 123'456},
                      ParseCase{"19700101T000002Z", true, 2'000'000}, ParseCase{"2024-03-09", true, -1},
                      ParseCase{"2024-03-09 18:05", true, -1}, ParseCase{"2024-02-30T00:00:00", false, -1},
                      ParseCase{"2024-13-01T00:00:00", false, -1}, ParseCase{"not a date", false, -1},
                      ParseCase{"2024-03-09T25:00:00", false, -1}, ParseCase{"", false, -1}));
