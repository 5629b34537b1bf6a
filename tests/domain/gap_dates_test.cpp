// Records whose dates are local times the reading zone skips (a spring-forward night): they
// read, and write the same dates back.
#include <gtest/gtest.h>

#include "core/json/json_io.h"
#include "features/media_library/domain/entities/dance_pack.h"
#include "features/recording/data/practice_take_dto.h"
#include "support/test_support.h"

using namespace vantelo;

namespace {

struct GapDate {
  const char* zone;
  const char* text;
};

void PrintTo(const GapDate& c, std::ostream* os) { *os << c.zone << " " << c.text; }

class RecordsWithGapDates : public ::testing::TestWithParam<GapDate> {
 protected:
  void SetUp() override {
    // GTEST_SKIP() returns from SetUp at once and keeps the test body from running, so no date is
    // read in whatever zone the machine has. TearDown still runs, and resetting an empty optional
    // does nothing.
    if (!test::ScopedZone::available(QString::fromUtf8(GetParam().zone))) GTEST_SKIP() << "no zone data";
    _zone.emplace(QString::fromUtf8(GetParam().zone));
  }
  void TearDown() override { _zone.reset(); }

 private:
  // Stays empty until SetUp, because the zone name is known only from GetParam(), and when the
  // test is skipped.
  std::optional<test::ScopedZone> _zone;
};

TEST_P(RecordsWithGapDates, TakeReadsAndWritesTheSameText) {
  // The same text is also the expected output, so its key order, spacing and number forms (1.0,
  // 0.0) must match what encode and dumpJson produce.
  const std::string text =
      std::string(R"({"id":"take_1","packId":"p","videoPath":"/v","referencePath":"/r","createdAt":")") +
      GetParam().text +
      R"(","referenceStartMs":0,"referenceEndMs":10,"referenceSpeed":1.0,"referenceMirrored":false,)"
      R"("selfieMirrored":true,"alignmentEstimated":true,"alignmentKnown":true,"manualOffsetSec":0.0})";
  const PracticeTake take = PracticeTakeDto::decode(parseJson(text));
  EXPECT_EQ(take.createdAt().toIso8601(), QString::fromUtf8(GetParam().text));
  EXPECT_EQ(dumpJson(PracticeTakeDto::encode(take)), text);
}

TEST_P(RecordsWithGapDates, PackKeepsItsDates) {
  const QString gap = QString::fromUtf8(GetParam().text);
  DancePack p;
  p.id = QStringLiteral("pack_1");
  // An ordinary date fills the fields; the gap text replaces it in the JSON below and so enters
  // the pack through fromJson.
  p.createdAt = DateTime::fromMicros(1700000000000000);
  p.updatedAt = p.createdAt;
  Json j = p.toJson();
  j["createdAt"] = gap.toStdString();
  j["updatedAt"] = gap.toStdString();
  const std::string written = dumpJson(j);
  const DancePack back = DancePack::fromJson(parseJson(written));
  EXPECT_EQ(back.createdAt.toIso8601(), gap);
  ASSERT_TRUE(back.updatedAt.has_value());
  EXPECT_EQ(back.updatedAt->toIso8601(), gap);
  EXPECT_EQ(dumpJson(back.toJson()), written);
}

// Both zones jump from 02:00 to 03:00 on these nights. The last case lies 250 µs into the gap, so
// all six fraction digits must survive.
INSTANTIATE_TEST_SUITE_P(Zones, RecordsWithGapDates,
                         ::testing::Values(GapDate{"Europe/Berlin", "2026-03-29T02:30:00.000"},
                                           GapDate{"America/New_York", "2026-03-08T02:30:00.000"},
                                           GapDate{"America/New_York", "2026-03-08T02:00:00.000250"}));

}  // namespace
