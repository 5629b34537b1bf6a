// An archive's rows are hostile: ids that could leave a folder, and rows the export itself would
// refuse, are refused at inspection and restore, and nothing appears or disappears anywhere.
#include <QDir>
#include <gtest/gtest.h>

#include "backup_expect.h"
#include "backup_fixture.h"
#include "core/fs/library_lock.h"
#include "features/library_backup/archive_reader.h"
#include "features/library_backup/library_backup_service.h"
#include "support/test_support.h"

using namespace vantelo;
using namespace vantelo::backup;
using namespace vantelo::backup::test;

namespace {

const QByteArray kVideo = contentBytes(4000, 21);
const QByteArray kAngle = contentBytes(3000, 22);

// One pack with an angle and a slot, and one take of it; `change` edits the rows.
QByteArray archiveWith(void (*change)(Json& packs, Json& takes)) {
  Json pack = packRow("pack_9", "pack_videos/new.mp4");
  pack["angles"] = Json::array({Json{{"id", "angle_1"}, {"label", "侧面"}, {"videoPath", "pack_videos/side.mp4"}}});
  pack["slots"] = Json::array({Json{{"id", "slot_1"}, {"name", "整段"}}});
  Json packs = Json::array({pack});
  Json takes = Json::array({takeRow("take_1", "pack_9", "pack_videos/side.mp4", "pack_videos/new.mp4")});
  change(packs, takes);
  const Json m = manifestFor({{"pack_videos/new.mp4", kVideo}, {"pack_videos/side.mp4", kAngle}}, packs, takes);
  return archiveBytes(QByteArray::fromStdString(dumpJson(m)), {kVideo, kAngle});
}

struct RowCase {
  const char* name;
  void (*change)(Json& packs, Json& takes);
  const char* message;  // always invalid_backup
};

class UnsafeArchiveRows : public BackupFixture, public ::testing::WithParamInterface<RowCase> {};

TEST_P(UnsafeArchiveRows, InspectAndRestoreRefuseAndNothingChangesAnywhere) {
  buildSampleLibrary();
  // Sentinels beside the library and beside its parent: where a climbing id would lead.
  writeBytes(home() + "/other/sentinel.jpg", "keep");
  writeBytes(_dir.filePath("outside/sentinel.jpg"), "keep");
  const QString archive = writeBytes(out("crafted.vantelobackup"), archiveWith(GetParam().change));
  // The library's lock file (beside the library, kept for good once made) is there already, as
  // after any earlier change: the restore takes the lock before it looks at the archive.
  LibraryLock::acquireBlocking(root()).release();
  const auto before = treeState(_dir.path());
  LibraryBackupService service(root());
  const QString message = QString::fromUtf8(GetParam().message);
  EXPECT_TRUE(failsWith([&] { vantelo::test::await(service.inspect(archive)); }, "invalid_backup", message));
  EXPECT_TRUE(failsWith([&] { vantelo::test::await(service.restore(archive)); }, "invalid_backup", message));
  EXPECT_EQ(treeState(_dir.path()), before);
}

const char* const kBadId = "索引存在重复或无效ID";
const char* const kBadContent = "备份索引内容无效";

INSTANTIATE_TEST_SUITE_P(
    Rows, UnsafeArchiveRows,
    ::testing::Values(
        RowCase{"PackIdClimbingOut", [](Json& p, Json&) { p[0]["id"] = "../../outside/sentinel"; }, kBadId},
        RowCase{"PackIdAbsolute", [](Json& p, Json&) { p[0]["id"] = "/abs"; }, kBadId},
        RowCase{"PackIdWithSlash", [](Json& p, Json&) { p[0]["id"] = "a/b"; }, kBadId},
        RowCase{"PackIdDotDot", [](Json& p, Json&) { p[0]["id"] = ".."; }, kBadId},
        RowCase{"PackIdEmpty", [](Json& p, Json&) { p[0]["id"] = ""; }, kBadId},
        RowCase{"PackIdBackslash", [](Json& p, Json&) { p[0]["id"] = "a\\b"; }, kBadId},
        RowCase{"PackIdControlCharacter", [](Json& p, Json&) { p[0]["id"] = std::string("a\0b", 3); }, kBadId},
        RowCase{"TakeIdClimbingOut", [](Json&, Json& t) { t[0]["id"] = "../../outside/sentinel"; }, kBadId},
        RowCase{"TakeIdAbsolute", [](Json&, Json& t) { t[0]["id"] = "/abs"; }, kBadId},
        RowCase{"AngleIdWithSlash", [](Json& p, Json&) { p[0]["angles"][0]["id"] = "x/../../y"; }, kBadContent},
        RowCase{"AngleIdDotDot", [](Json& p, Json&) { p[0]["angles"][0]["id"] = ".."; }, kBadContent},
        RowCase{"SlotIdClimbingOut", [](Json& p, Json&) { p[0]["slots"][0]["id"] = "../s"; }, kBadContent},
        // Rows the export refuses are refused here too, with the export's own words.
        RowCase{"PackWithoutVideoPath", [](Json& p, Json&) { p[0].erase("videoPath"); }, "索引缺少必需素材路径"},
        RowCase{"PackWithEmptyVideoPath", [](Json& p, Json&) { p[0]["videoPath"] = ""; }, "索引缺少必需素材路径"},
        RowCase{"PackWithNullVideoPath", [](Json& p, Json&) { p[0]["videoPath"] = nullptr; }, "索引缺少必需素材路径"},
        RowCase{"AngleWithoutVideoPath", [](Json& p, Json&) { p[0]["angles"][0].erase("videoPath"); }, "机位索引无效"},
        RowCase{"AngleNotAnObject", [](Json& p, Json&) { p[0]["angles"] = Json::array({"x"}); }, "机位索引无效"},
        RowCase{"CoverPathNotText", [](Json& p, Json&) { p[0]["coverPath"] = 5; }, "索引素材路径无效"},
        RowCase{"TakeWithoutReferencePath", [](Json&, Json& t) { t[0].erase("referencePath"); },
                "索引缺少必需素材路径"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackupFixture, TheUnchangedArchiveOfTheRowTableIsAccepted) {
  // The table's archive differs from an accepted one only by each case's change.
  const QString archive = writeBytes(out("good.vantelobackup"), archiveWith([](Json&, Json&) {}));
  LibraryBackupService service(root());
  EXPECT_EQ(vantelo::test::await(service.inspect(archive)).newPacks, 1);
}

// One rule for export and inspection: a library row the export refuses is refused with the same
// words when an archive carries it.
struct SharedRuleCase {
  const char* name;
  void (*change)(Json& pack);
  const char* message;
};

class SameRuleAsExport : public BackupFixture, public ::testing::WithParamInterface<SharedRuleCase> {};

TEST_P(SameRuleAsExport, ExportAndInspectionRefuseTheSameRow) {
  buildSampleLibrary();
  const QString message = QString::fromUtf8(GetParam().message);
  const Json good = readJsonFile(root() + "/packs_index.json");
  Json packs = good;
  GetParam().change(packs[1]);
  writePacks(packs);
  LibraryBackupService service(root());
  EXPECT_TRUE(
      failsWith([&] { vantelo::test::await(service.exportTo(out("lib.vantelobackup"))); }, "invalid_backup", message));

  // The library is sound again: only the archive's row can be refused now.
  writePacks(good);

  Json archivePacks = Json::array({packRow("pack_9", "pack_videos/new.mp4")});
  GetParam().change(archivePacks[0]);
  const Json m = manifestFor({{"pack_videos/new.mp4", kVideo}}, archivePacks);
  const QString archive = writeBytes(out("crafted.vantelobackup"),
                                     archiveBytes(QByteArray::fromStdString(dumpJson(m)), {kVideo}));
  EXPECT_TRUE(failsWith([&] { vantelo::test::await(service.inspect(archive)); }, "invalid_backup", message));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SameRuleAsExport,
    ::testing::Values(SharedRuleCase{"NoVideoPath", [](Json& p) { p.erase("videoPath"); }, "索引缺少必需素材路径"},
                      SharedRuleCase{"EmptyVideoPath", [](Json& p) { p["videoPath"] = ""; }, "索引缺少必需素材路径"},
                      SharedRuleCase{"AngleWithoutVideoPath",
                                     [](Json& p) {
                                       p["angles"] = Json::array({Json{{"id", "angle_7"}, {"label", "x"}}});
                                     },
                                     "机位索引无效"},
                      SharedRuleCase{"CompareVideoPathNotText", [](Json& p) { p["compareVideoPath"] = 1; },
                                     "索引素材路径无效"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
