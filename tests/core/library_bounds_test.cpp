// The library root as a boundary: which paths lie inside it once ".." and links are applied as
// the kernel applies them, and which record ids may become parts of file names.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/fs/library_bounds.h"
#include "support/test_support.h"

using namespace vantelo;

namespace {

// base/vantelo is the root; base/vantelo2 a sibling sharing its name as a prefix; base/elsewhere
// a folder outside. Links: vantelo/pack_videos/out → elsewhere, vantelo/pack_videos/in →
// vantelo/pack_covers, vantelo/dangling → elsewhere/none, vantelo/loop → vantelo/loop,
// base/alias → vantelo (a root reached through a link).
class InsideRoot : public ::testing::Test {
 protected:
  // A failed ASSERT here is fatal and makes GoogleTest skip the test body, so no case runs against
  // a half-built tree.
  void SetUp() override {
    for (const char* d : {"vantelo/pack_videos", "vantelo/pack_covers", "vantelo2", "elsewhere"}) {
      ASSERT_TRUE(QDir().mkpath(base + "/" + d));
    }
    test::writeFile(base + "/elsewhere/file.mp4", "x");
    ASSERT_TRUE(QFile::link(base + "/elsewhere", root + "/pack_videos/out"));
    ASSERT_TRUE(QFile::link(root + "/pack_covers", root + "/pack_videos/in"));
    // The target is deliberately never created: a link can point to a missing name, and a file
    // written through it would appear in elsewhere.
    ASSERT_TRUE(QFile::link(base + "/elsewhere/none", root + "/dangling"));
    ASSERT_TRUE(QFile::link(root + "/loop", root + "/loop"));
    ASSERT_TRUE(QFile::link(root, base + "/alias"));
  }
  // The order of these three members matters: base is computed from dir and root from base, and
  // members are initialised in declaration order. canonicalPath resolves links in the temporary
  // folder's own path, so the only links in play are those SetUp makes.
  QTemporaryDir dir;
  QString base = QDir(dir.path()).canonicalPath();
  QString root = base + "/vantelo";
};

// In the table, inMediaFolder is the narrower answer: it is true only where inside is. The index
// file in the root and the folder pack_videos itself are inside the root but not in a media
// folder.
struct InsideCase {
  const char* name;
  const char* path;  // relative to base, or absolute
  bool inside;
  bool inMediaFolder;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base next to the one InsideRoot already has.
class InsideRootCases : public InsideRoot, public ::testing::WithParamInterface<InsideCase> {};

TEST_P(InsideRootCases, FollowsDotDotAndLinksAsTheKernelDoes) {
  const QString p = QString::fromUtf8(GetParam().path);
  const QString full = p.startsWith('/') ? p : base + "/" + p;
  EXPECT_EQ(liesInsideRoot(root, full), GetParam().inside) << full.toStdString();
  EXPECT_EQ(liesInMediaFolder(root, full), GetParam().inMediaFolder) << full.toStdString();
  // The throwing form must agree with the boolean one in every case, so callers can use either
  // without a different idea of the boundary.
  if (GetParam().inside) {
    EXPECT_NO_THROW(requireInsideRoot(root, full));
  } else {
    EXPECT_THROW(requireInsideRoot(root, full), FileSystemError);
  }
}

// Paths are walked component by component. In pack_videos/out/../vantelo/x, out leads to
// base/elsewhere, ".." to base, and vantelo/x back into the root, though not into a media folder.
// In pack_covers/none/../../../x, the missing folder none still counts as a level, so the three
// ".." end at base and x lies outside. A link loop has no final location and counts as outside.
INSTANTIATE_TEST_SUITE_P(
    Paths, InsideRootCases,
    ::testing::Values(InsideCase{"ExistingMediaFolder", "vantelo/pack_videos", true, false},
                      InsideCase{"FileToBeWritten", "vantelo/pack_videos/new.mp4", true, true},
                      InsideCase{"NotYetCreatedFolders", "vantelo/pack_covers/a/b/c.jpg", true, true},
                      InsideCase{"IndexInTheRoot", "vantelo/packs_index.json", true, false},
                      InsideCase{"TheRootItself", "vantelo", false, false},
                      InsideCase{"TheRootWithATrailingSlash", "vantelo/", false, false},
                      InsideCase{"DotDotOut", "vantelo/pack_covers/../../elsewhere/file.mp4", false, false},
                      InsideCase{"DotDotBackIn", "vantelo/../vantelo/pack_covers/x.jpg", true, true},
                      InsideCase{"DotDotWithinTheRoot", "vantelo/pack_covers/../pack_videos/x.mp4", true, true},
                      InsideCase{"DotDotInTheMissingPart", "vantelo/pack_covers/none/../../../x", false, false},
                      InsideCase{"SiblingWithTheRootAsPrefix", "vantelo2/x.mp4", false, false},
                      InsideCase{"Parent", ".", false, false},
                      InsideCase{"OtherAbsolutePath", "/etc/passwd", false, false},
                      InsideCase{"LinkLeadingOut", "vantelo/pack_videos/out/file.mp4", false, false},
                      InsideCase{"NewFileBehindALinkLeadingOut", "vantelo/pack_videos/out/new.mp4", false, false},
                      // The link is followed first, then "..": from elsewhere, not from pack_videos.
                      InsideCase{"DotDotAfterALinkLeadingOut", "vantelo/pack_videos/out/../vantelo/x", true, false},
                      InsideCase{"DotDotAfterALinkLeadingOutStaysOut", "vantelo/pack_videos/out/../elsewhere/x", false,
                                 false},
                      InsideCase{"LinkStayingInside", "vantelo/pack_videos/in/x.jpg", true, true},
                      InsideCase{"DanglingLinkLeadingOut", "vantelo/dangling", false, false},
                      InsideCase{"LinkLoop", "vantelo/loop/x", false, false},
                      InsideCase{"RootReachedThroughALink", "alias/pack_videos/x.mp4", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Root and path may reach the same folder by different names, so both need their links resolved
// before they are compared; as plain text, base/alias is no prefix of base/vantelo.
TEST_F(InsideRoot, ARootThatIsALinkHoldsWhatItsTargetHolds) {
  EXPECT_TRUE(liesInsideRoot(base + "/alias", root + "/pack_videos/x.mp4"));
  EXPECT_TRUE(liesInMediaFolder(base + "/alias", root + "/pack_covers/x.jpg"));
  EXPECT_FALSE(liesInsideRoot(base + "/alias", base + "/elsewhere/file.mp4"));
  // An empty root or an empty path contains nothing and is answered with false rather than an
  // exception.
  EXPECT_FALSE(liesInsideRoot(QString(), root + "/x"));
  EXPECT_FALSE(liesInsideRoot(root, QString()));
}

// The id is a QString, not a char pointer, so that a case can hold an embedded NUL or a text of
// computed length.
struct IdCase {
  const char* name;
  QString id;
  bool safe;
};

class RecordIds : public ::testing::TestWithParam<IdCase> {};

TEST_P(RecordIds, OnlyIdsThatCannotLeaveAFolderAreSafe) {
  EXPECT_EQ(isSafeRecordId(GetParam().id), GetParam().safe);
  if (GetParam().safe) {
    // An accepted id comes back unchanged, so the call can be used in place while a file name is
    // being built.
    EXPECT_EQ(requireSafeRecordId(GetParam().id, "pack"), GetParam().id);
  } else {
    EXPECT_THROW(requireSafeRecordId(GetParam().id, "pack"), FormatError);
  }
}

// Dots are refused only when they make up the whole id, as "." or ".."; "a..b" and ".hidden" are
// ordinary names. Separators are refused anywhere, the backslash included, and so are control
// characters. The limit is inclusive: exactly kMaxRecordIdLength characters pass and one more
// fails.
INSTANTIATE_TEST_SUITE_P(
    Ids, RecordIds,
    ::testing::Values(IdCase{"Pack", "pack_1735600000000", true}, IdCase{"Angle", "angle_1735600000000", true},
                      IdCase{"Slot", "slot_1735600000000", true}, IdCase{"Take", "take_1735600000000123_4", true},
                      IdCase{"Chinese", QStringLiteral("舞段一"), true}, IdCase{"DotsInside", "a..b", true},
                      IdCase{"LeadingDot", ".hidden", true},
                      IdCase{"AtTheLengthLimit", QString(kMaxRecordIdLength, 'a'), true},
                      IdCase{"OverTheLengthLimit", QString(kMaxRecordIdLength + 1, 'a'), false},
                      IdCase{"Empty", "", false}, IdCase{"Dot", ".", false}, IdCase{"DotDot", "..", false},
                      IdCase{"ClimbingOut", "../x", false}, IdCase{"Absolute", "/abs", false},
                      IdCase{"Slash", "a/b", false}, IdCase{"TrailingSlash", "a/", false},
                      IdCase{"Backslash", "a\\b", false}, IdCase{"Nul", QString("a") + QChar(0) + "b", false},
                      IdCase{"NewLine", "a\nb", false}, IdCase{"Delete", "a\x7f", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
