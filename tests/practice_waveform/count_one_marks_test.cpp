// Where each eight-count's "1" is marked under the timeline: a table of tempo, count "1" and
// video length against the mark times.

#include <gtest/gtest.h>

#include "features/practice/domain/entities/eight_count_marks.h"

namespace vantelo {
namespace {

struct MarksCase {
  const char* name;
  std::optional<double> bpm;
  std::optional<qint64> count1Ms;
  qint64 durationMs;
  QList<qint64> expected;
};
void PrintTo(const MarksCase& c, std::ostream* out) { *out << c.name; }


class CountOneMarksTest : public ::testing::TestWithParam<MarksCase> {};

TEST_P(CountOneMarksTest, MarksEveryEightBeatsFromCountOne) {
  PackBeats beats;
  beats.bpm = GetParam().bpm;
  beats.count1Ms = GetParam().count1Ms;
  EXPECT_EQ(countOneMarks(beats, GetParam().durationMs), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CountOneMarksTest,
                         ::testing::Values(
                             // 120 BPM: eight beats are 4 s.
                             MarksCase{"bpm120_from_1s", 120.0, 1000, 20000, {1000, 5000, 9000, 13000, 17000}},
                             // A mark exactly at the end of the video is kept.
                             MarksCase{"mark_at_the_end", 120.0, 0, 8000, {0, 4000, 8000}},
                             // 100 BPM: 4 800 ms windows.
                             MarksCase{"bpm100", 100.0, 250, 15000, {250, 5050, 9850, 14650}},
                             // 128 BPM: 3 750 ms windows.
                             MarksCase{"bpm128", 128.0, 300, 12000, {300, 4050, 7800, 11550}},
                             // 90 BPM: 5 333.33 ms windows, each rounded on its own so the error does not add up.
                             MarksCase{"bpm90_rounded_each", 90.0, 0, 16500, {0, 5333, 10667, 16000}},
                             // Nothing before count "1": the windows start there.
                             MarksCase{"none_before_count_one", 120.0, 9000, 18000, {9000, 13000, 17000}},
                             // A count "1" set before the video's start (a beat file's): marks from 0 on.
                             MarksCase{"count_one_before_zero", 120.0, -6000, 7000, {2000, 6000}},
                             MarksCase{"count_one_past_the_end", 120.0, 30000, 20000, {}},
                             MarksCase{"no_bpm", std::nullopt, 1000, 20000, {}},
                             MarksCase{"zero_bpm", 0.0, 1000, 20000, {}},
                             MarksCase{"no_count_one", 120.0, std::nullopt, 20000, {}},
                             MarksCase{"no_duration", 120.0, 1000, 0, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CountOneMarksLimitTest, AFastTempoOverALongVideoStopsAtTheLimit) {
  PackBeats beats;
  beats.bpm = 300.0;  // eight-counts of 1.6 s
  beats.count1Ms = 0;
  const QList<qint64> marks = countOneMarks(beats, qint64(10) * 3600 * 1000);
  ASSERT_EQ(marks.size(), kMaxCountOneMarks);
  EXPECT_EQ(marks[1], 1600);
  EXPECT_EQ(countOneMarks(beats, 8000, 3), (QList<qint64>{0, 1600, 3200}));
}

}  // namespace
}  // namespace vantelo
