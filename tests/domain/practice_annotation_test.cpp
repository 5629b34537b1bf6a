/*
 * Checks practice annotations from the single mark up to the figures and the CSV built from lists
 * of marks. The PracticeAnnotation constructor validates bounds first and members second, and
 * fromJson is held to the same rules. Marks then feed annotationUnion, annotationDuration and
 * annotationIntersection, which treat them as time ranges, and memberStatistics, which gives such
 * figures per member. The figure tests build their input through mark(), so they work on marks
 * that have already passed validation.
 */
#include "features/practice_annotations/practice_annotation.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/errors.h"
#include "features/practice_annotations/annotation_statistics.h"

using namespace vantelo;

namespace {

// Turns the outcome into one string, so that success and failure can both be checked by a plain
// comparison. Only VanteloError is caught; another exception passes through and gtest reports it.
QString errorMessage(const std::function<void()>& f) {
  try {
    f();
  } catch (const VanteloError& e) {
    return e.message();
  }
  return QStringLiteral("<no error>");
}

// Shared by all marks in the process so that each gets its own id. The numbers depend on which
// tests ran before, so no test should compare them.
int counter = 0;
// Goes through the validating constructor: a call with bad bounds or too many members for its kind
// throws before the function under test is reached.
PracticeAnnotation mark(AnnotationKind kind, qint64 start, qint64 end, QStringList members = {}) {
  return PracticeAnnotation(QStringLiteral("mark_%1").arg(++counter), kind, start, end, QStringLiteral("x"),
                            QStringLiteral("primary"), std::move(members));
}

}  // namespace

TEST(AnnotationKind, NamesLabelsAndVocalFlag) {
  const QStringList names = {"note", "musicSection", "movement", "center", "vocalSolo", "vocalRap", "vocalGroup"};
  const QStringList labels = {"动作备注", "音乐段落 / Break", "元素 / 难点", "C位", "独唱", "说唱", "合唱"};
  int i = 0;
  // Names and labels are matched by position, so both lists must follow the order of
  // kAllAnnotationKinds. The vocal kinds are the last three, from index 4 on; a kind added before
  // them shifts that limit.
  for (AnnotationKind k : kAllAnnotationKinds) {
    EXPECT_EQ(annotationKindName(k), names[i]);
    EXPECT_EQ(annotationKindLabel(k), labels[i]);
    EXPECT_EQ(annotationKindFromName(names[i]), k);
    EXPECT_EQ(isVocal(k), i >= 4);
    ++i;
  }
  // Lookup is case-sensitive, and an unknown name gives an empty optional, not an error.
  EXPECT_FALSE(annotationKindFromName("Note"));
}

struct AnnotationCase {
  const char* id;
  AnnotationKind kind;
  qint64 start;
  qint64 end;
  const char* label;
  const char* source;
  QStringList members;
  const char* message;  // empty: valid
};
void PrintTo(const AnnotationCase& c, std::ostream* os) {
  *os << annotationKindName(c.kind).toStdString() << ' ' << c.start << '-' << c.end << " members "
      << c.members.join(',').toStdString() << " label '" << c.label << "' id '" << c.id << "' source '" << c.source
      << "'";
}
class AnnotationValidation : public ::testing::TestWithParam<AnnotationCase> {};
TEST_P(AnnotationValidation, ChecksInOrder) {
  const AnnotationCase& c = GetParam();
  // The strings are passed on unchanged, so blank labels and names with spaces reach the
  // constructor as the case states them.
  const QString m = errorMessage(
      [&] { PracticeAnnotation(c.id, c.kind, c.start, c.end, c.label, c.source, c.members); });
  // An empty expected message means that construction must succeed, which errorMessage reports
  // with its marker text.
  EXPECT_EQ(m, *c.message ? QString(c.message) : QStringLiteral("<no error>"));
}
using K = AnnotationKind;
// One message covers an empty id, an empty source, a negative start, a reversed range, a blank
// label and a zero length where the kind does not allow it.
constexpr const char* kBounds = "Invalid annotation bounds or label";
// A note may have zero length (5 to 5), while a movement or center may not. Names are compared
// untrimmed, so "A" and " A" are two members, but a blank name or a repeated one is refused. The
// repeat check comes before the limit per kind: a center with A, A, C fails as "Invalid members",
// not as having too many. An empty member list is accepted even for vocalGroup, which otherwise
// needs two; musicSection takes three without complaint.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnnotationValidation,
    ::testing::Values(
        AnnotationCase{"a", K::note, 5, 5, "n", "primary", {}, ""},
        AnnotationCase{"a", K::movement, 5, 5, "n", "primary", {}, kBounds},
        AnnotationCase{"", K::note, 0, 1, "n", "primary", {}, kBounds},
        AnnotationCase{"a", K::note, 0, 1, "n", "", {}, kBounds},
        AnnotationCase{"a", K::note, -1, 1, "n", "primary", {}, kBounds},
        AnnotationCase{"a", K::note, 2, 1, "n", "primary", {}, kBounds},
        AnnotationCase{"a", K::note, 0, 1, " \t", "primary", {}, kBounds},
        // the bounds check comes before the members check
        AnnotationCase{"a", K::center, 1, 1, "n", "primary", {"", ""}, kBounds},
        AnnotationCase{"a", K::center, 0, 1, "n", "primary", {" "}, "Invalid members"},
        AnnotationCase{"a", K::note, 0, 1, "n", "primary", {"A", "A"}, "Invalid members"},
        AnnotationCase{"a", K::note, 0, 1, "n", "primary", {"A", " A"}, ""},
        AnnotationCase{"a", K::center, 0, 1, "n", "primary", {"A", "B"}, ""},
        AnnotationCase{"a", K::center, 0, 1, "n", "primary", {"A", "B", "C"}, "At most two centers"},
        AnnotationCase{"a", K::center, 0, 1, "n", "primary", {"A", "A", "C"}, "Invalid members"},
        AnnotationCase{"a",
                       K::vocalSolo,
                       0,
                       1,
                       "n",
                       "primary",
                       {"A", "B"},
                       "Solo/rap attribution must be a single member or unknown"},
        AnnotationCase{"a",
                       K::vocalRap,
                       0,
                       1,
                       "n",
                       "primary",
                       {"A", "B"},
                       "Solo/rap attribution must be a single member or unknown"},
        AnnotationCase{"a", K::vocalSolo, 0, 1, "n", "primary", {"A"}, ""},
        AnnotationCase{"a", K::vocalGroup, 0, 1, "n", "primary", {"A"}, "A group needs two members or unknown"},
        AnnotationCase{"a", K::vocalGroup, 0, 1, "n", "primary", {}, ""},
        AnnotationCase{"a", K::vocalGroup, 0, 1, "n", "angle_1", {"A", "B", "C"}, ""},
        AnnotationCase{"a", K::musicSection, 0, 1, "n", "primary", {"A", "B", "C"}, ""}));

TEST(PracticeAnnotation, JsonFormAndDefaults) {
  const PracticeAnnotation a("mark_1", K::vocalGroup, 100, 2500, "副歌", "angle_2", {"甲", "乙"});
  const std::string text = dumpJson(a.toJson());
  EXPECT_EQ(text, R"({"id":"mark_1","kind":"vocalGroup","startMs":100,"endMs":2500,"label":"副歌",)"
                  R"("sourceId":"angle_2","members":["甲","乙"]})");
  EXPECT_EQ(PracticeAnnotation::fromJson(parseJson(text)), a);

  const auto b = PracticeAnnotation::fromJson(
      parseJson(R"({"id":"m","kind":"note","startMs":0,"endMs":0,"label":"l"})"));
  EXPECT_EQ(b.sourceId(), "primary");
  EXPECT_TRUE(b.members().isEmpty());
  // An explicit null for sourceId or members gives the same result as leaving the key out.
  const auto c = PracticeAnnotation::fromJson(
      parseJson(R"({"id":"m","kind":"note","startMs":0,"endMs":0,"label":"l","sourceId":null,"members":null})"));
  EXPECT_EQ(c, b);
}

class AnnotationJsonFails : public ::testing::TestWithParam<const char*> {};
TEST_P(AnnotationJsonFails, Rejects) {
  // The common base class is expected because the cases fail for different reasons: missing keys,
  // wrong types, an unknown kind.
  EXPECT_THROW(PracticeAnnotation::fromJson(parseJson(GetParam())), VanteloError) << GetParam();
}
// The movement from 3 to 3 has the right types throughout, so it fails only because fromJson
// applies the constructor's rules too. In the members case one number among the names rejects the
// whole record; it is not skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnnotationJsonFails,
    ::testing::Values(R"({"kind":"note","startMs":0,"endMs":0,"label":"l"})",
                      R"({"id":"m","kind":"dance","startMs":0,"endMs":1,"label":"l"})",
                      R"({"id":"m","startMs":0,"endMs":1,"label":"l"})",
                      R"({"id":"m","kind":"note","startMs":0.5,"endMs":1,"label":"l"})",
                      R"({"id":"m","kind":"note","startMs":0,"label":"l"})",
                      R"({"id":"m","kind":"note","startMs":0,"endMs":1})",
                      R"({"id":"m","kind":"note","startMs":0,"endMs":1,"label":"l","sourceId":1})",
                      R"({"id":"m","kind":"note","startMs":0,"endMs":1,"label":"l","members":"A"})",
                      R"({"id":"m","kind":"note","startMs":0,"endMs":1,"label":"l","members":["A",1]})",
                      R"({"id":"m","kind":"movement","startMs":3,"endMs":3,"label":"l"})", R"([])"));

TEST(AnnotationFigures, UnionMergesOverlapsAndTouchingRanges) {
  // The lengths add up to 7000, but the second from 3000 to 4000 is shared and counts once.
  EXPECT_EQ(annotationDuration({mark(K::center, 0, 4000), mark(K::center, 3000, 6000)}), 6000);
  // The later range comes first here, so the input need not be sorted.
  EXPECT_EQ(annotationDuration({mark(K::center, 4000, 6000), mark(K::center, 0, 4000)}), 6000);
  // The range from 2000 to 3000 lies inside the first and adds nothing: 10000 + 500 = 10500.
  EXPECT_EQ(annotationDuration({mark(K::note, 0, 10000), mark(K::note, 2000, 3000), mark(K::note, 20000, 20500)}),
            10500);
  EXPECT_EQ(annotationDuration({}), 0);
  // 0-2 and 2-3 touch at 2 and become one range. The result is in order of start, though 5-9 was
  // given first.
  EXPECT_EQ(annotationUnion({mark(K::note, 5, 9), mark(K::note, 0, 2), mark(K::note, 2, 3)}),
            (QList<AnnotationRange>{{0, 3}, {5, 9}}));
}

TEST(AnnotationFigures, IntersectionCountsTimeCoveredByBoth) {
  const QList<PracticeAnnotation> a = {mark(K::center, 0, 10000), mark(K::center, 20000, 30000)};
  const QList<PracticeAnnotation> b = {mark(K::vocalSolo, 5000, 25000), mark(K::vocalSolo, 29000, 40000)};
  // The shared stretches are 5000-10000, 20000-25000 and 29000-30000. One range in b overlaps both
  // ranges in a, so matching ranges pairwise by index would miss time.
  EXPECT_EQ(annotationIntersection(a, b), 5000 + 5000 + 1000);
  EXPECT_EQ(annotationIntersection(b, a), 11000);
  EXPECT_EQ(annotationIntersection(a, {}), 0);
  // Ranges that only touch share no time, although a union would merge them.
  EXPECT_EQ(annotationIntersection({mark(K::note, 0, 5)}, {mark(K::note, 5, 9)}), 0);
}

TEST(MemberStatistics, CenterAndSoloOverlap) {
  const auto stats = memberStatistics({mark(K::center, 0, 10000, {"A"}), mark(K::vocalSolo, 5000, 15000, {"A"})});
  ASSERT_EQ(stats.size(), 1);
  // The values stand in the order of the JSON keys below: center, solo, rap, group, vocal,
  // intersection. The last is the time in which center and vocal marks overlap, here 5000 to
  // 10000.
  EXPECT_EQ(stats["A"], (MemberStatistics{10000, 10000, 0, 0, 10000, 5000}));
  EXPECT_EQ(dumpJson(stats["A"].toJson()),
            R"({"centerMs":10000,"soloMs":10000,"rapMs":0,"groupMs":0,"vocalMs":10000,"intersectionMs":5000})");
}

TEST(MemberStatistics, VocalCountsOverlapsOnceAndMembersAreSorted) {
  const auto stats = memberStatistics({
      mark(K::vocalSolo, 0, 5000, {"B"}),
      mark(K::vocalGroup, 3000, 8000, {"B", "A"}),
      mark(K::vocalRap, 8000, 9000, {"B"}),
      mark(K::note, 0, 100000, {"C"}),
      mark(K::center, 0, 1000, {}),
      mark(K::center, 0, 2000, {"A", "B"}),
  });
  EXPECT_EQ(stats.keys(), (QStringList{"A", "B", "C"}));
  // B's solo, group and rap marks add up to 11000, but the solo and the group overlap from 3000 to
  // 5000, so vocal time is 9000. The center time 0-2000 lies wholly inside it, which gives 2000
  // for the intersection.
  EXPECT_EQ(stats["B"], (MemberStatistics{2000, 5000, 1000, 5000, 9000, 2000}));
  // A's center ends at 2000 and the group starts at 3000, so there is no intersection.
  EXPECT_EQ(stats["A"], (MemberStatistics{2000, 0, 0, 5000, 5000, 0}));
  // A member named only in a note still gets an entry, with all figures at zero.
  EXPECT_EQ(stats["C"], MemberStatistics{});
  // A mark without members is credited to nobody; in the list above, the memberless center adds
  // nothing to A or B either.
  EXPECT_TRUE(memberStatistics({mark(K::center, 0, 1000)}).isEmpty());
}

TEST(AnnotationsCsv, QuotesEveryCellAndJoinsRowsWithCrLf) {
  const QList<PracticeAnnotation> list = {
      PracticeAnnotation("m1", K::note, 0, 0, QStringLiteral("他说\"好\""), "primary", {}),
      PracticeAnnotation("m2", K::vocalGroup, 1200, 3400, "a,b", "angle_1", {"甲", "乙"}),
  };
  // Quotes inside a cell are doubled, members are joined with a semicolon, and an empty member
  // list is written as "unknown". CRLF stands between rows, with none after the last.
  EXPECT_EQ(annotationsCsv(list),
            QStringLiteral("\"kind\",\"start_ms\",\"end_ms\",\"label\",\"members\",\"provenance\",\"source_id\"\r\n"
                           "\"note\",\"0\",\"0\",\"他说\"\"好\"\"\",\"unknown\",\"manual\",\"primary\"\r\n"
                           "\"vocalGroup\",\"1200\",\"3400\",\"a,b\",\"甲;乙\",\"manual\",\"angle_1\""));
  // With no annotations the header row is still written.
  EXPECT_EQ(annotationsCsv({}),
            QStringLiteral("\"kind\",\"start_ms\",\"end_ms\",\"label\",\"members\",\"provenance\",\"source_id\""));
}
