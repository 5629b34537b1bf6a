/*
 * Runs the library export through LibraryBackupService on a library built by the fixture and
 * checks the archive, the size estimate and the refusals. A usual test builds the sample library,
 * spoils or extends it on disk, exports, and then reads the archive back with readArchive or
 * expects an error by code and message. Tests of changes made midway go through one global step
 * hook, which calls the action the test has stored, so that action must be set before the export
 * and both must be cleared before the action goes out of scope. The refusal table is run against
 * the export and the estimate alike, because both must reject the same libraries.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

#include "backup_expect.h"
#include "backup_fixture.h"
#include "core/fs/file_lock.h"
#include "features/library_backup/archive_reader.h"
#include "features/library_backup/backup_manifest.h"
#include "features/library_backup/backup_step_hook.h"
#include "features/library_backup/library_backup_service.h"
#include "features/library_backup/restore_paths.h"
#include "support/test_support.h"

using namespace vantelo;
using namespace vantelo::backup;
using namespace vantelo::backup::test;

namespace {

class ExportTest : public BackupFixture {
 protected:
  // Waits for the export to end before returning, so the local service is still alive during the
  // whole operation and a failure surfaces here as an exception, which exportFails hands to
  // failsWith.
  QString exportTo(const QString& target) {
    LibraryBackupService service(root());
    return vantelo::test::await(service.exportTo(target)).file;
  }
  ::testing::AssertionResult exportFails(const QString& code, const QString& message, QString target = {}) {
    // An empty target means the default name in the output folder. RefusesAndLeavesNothing and
    // ChangesDuringExportAreDetected look for exactly this name afterwards, so it has to change in
    // those places together.
    if (target.isEmpty()) target = out("b.vantelobackup");
    // The outcome is kept rather than returned at once, so the folder is still searched for
    // leftovers. A leftover partial file takes precedence over a wrong code or message in what is
    // reported.
    auto result = failsWith([&] { exportTo(target); }, code, message);
    // No partial file or target is left behind.
    const QStringList left = QDir(QFileInfo(target).absolutePath()).entryList({"*.partial"}, QDir::Files | QDir::Hidden);
    if (!left.isEmpty()) return ::testing::AssertionFailure() << "partial left: " << left.join(',').toStdString();
    return result;
  }
};

// A copy still being written (its writer holds it, so no clean-up removes it) is no part of the
// library: neither the estimate nor the archive counts or carries it.
TEST_F(ExportTest, SideFilesOfCopiesInProgressAreLeftOut) {
  buildSampleLibrary();
  LibraryBackupService service(root());
  // Measured before the partial files exist. Together they add 900000 bytes, so counting either of
  // them would make the later estimate or the archive size differ from this number.
  const qint64 clean = vantelo::test::await(service.estimateExportBytes());
  const QString importing = media("pack_videos/pack_9.mp4.partial");
  const QString saving = media("follow_recordings/take_9.mp4.partial");
  // Both handles stay in scope until the test ends, so the two files are held during the estimate
  // and the export alike.
  fs::LockedFile importWriter = fs::openLockedForWriting(importing);
  fs::LockedFile takeWriter = fs::openLockedForWriting(saving);
  writeBytes(importing, contentBytes(500000, 1));
  writeBytes(saving, contentBytes(400000, 2));

  EXPECT_EQ(vantelo::test::await(service.estimateExportBytes()), clean);
  const QString file = exportTo(out("lib.vantelobackup"));
  EXPECT_EQ(QFileInfo(file).size(), clean);
  for (const auto& entry : readArchive(file).files)
    EXPECT_FALSE(entry.path.endsWith(".partial")) << entry.path.toStdString();
  EXPECT_TRUE(QFileInfo::exists(importing));  // the export only reads
}

TEST_F(ExportTest, ManifestHoldsSortedFilesLogicalRowsAndRelativeClock) {
  buildSampleLibrary();
  const QString file = exportTo(out("lib.vantelobackup"));
  const BackupArchive archive = readArchive(file);
  QStringList paths;
  for (const auto& f : archive.files) paths << f.path;
  // Paths are ordered by character code: the dot in pack_1.mp4 sorts before the underscore in
  // pack_1_angle_2.mp4, and follow_recordings comes ahead of pack_covers. The expected list also
  // shows that the extension keeps its case, as in pack_2.MOV.
  EXPECT_EQ(paths, (QStringList{"follow_recordings/empty.mp4", "follow_recordings/take_1.mp4", "pack_covers/pack_1.jpg",
                                "pack_videos/pack_1.mp4", "pack_videos/pack_1_angle_2.mp4",
                                "pack_videos/pack_1_compare_3.mov", "pack_videos/pack_2.MOV"}));
  ASSERT_EQ(archive.packs.size(), 2u);
  EXPECT_EQ(archive.packs[0]["videoPath"], "pack_videos/pack_1.mp4");
  EXPECT_EQ(archive.packs[0]["coverPath"], "pack_covers/pack_1.jpg");
  EXPECT_EQ(archive.packs[0]["compareVideoPath"], "pack_videos/pack_1_compare_3.mov");
  EXPECT_EQ(archive.packs[0]["lastFollowRecordingPath"], "follow_recordings/take_1.mp4");
  EXPECT_EQ(archive.packs[0]["angles"][0]["videoPath"], "pack_videos/pack_1_angle_2.mp4");
  EXPECT_EQ(archive.packs[0]["angles"][0]["label"], "背面");
  EXPECT_EQ(archive.packs[0]["lastSpeed"], 0.75);
  const Json& alignment = archive.takes[0]["alignment"];
  // Host times are stored relative to the capture, which itself becomes 1. The sample at 11
  // therefore lies 10 units after the capture, and the display time of 1 coincides with it.
  EXPECT_EQ(alignment["captureHostUs"], 1);
  EXPECT_EQ(alignment["sampleHostUs"], 11);
  EXPECT_EQ(alignment["displayHostUs"], 1);
  EXPECT_EQ(alignment["referenceAtCaptureUs"], 2000000);
  EXPECT_EQ(archive.takes[0]["videoPath"], "follow_recordings/take_1.mp4");
  EXPECT_EQ(archive.takes[0]["referencePath"], "pack_videos/pack_1.mp4");
  // The manifest's own key order.
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray head = f.read(160);
  // The manifest's JSON begins at byte 16 of the archive, after a fixed-size head. Comparing raw
  // bytes instead of a parsed object is what makes key order and the absence of whitespace part of
  // the check.
  EXPECT_TRUE(head.mid(16).startsWith(R"({"schemaVersion":1,"clockOrigin":"relative-capture","files":[{"path":)"))
      << head.toStdString();
  // readArchive has only been asked for the index so far; this goes through the media bytes behind
  // it as well.
  EXPECT_NO_THROW(readPayload(file, archive));
}

TEST_F(ExportTest, EmptyLibraryGivesEmptyArraysAndEstimateMatchesSize) {
  // Creates the library folder with one empty media folder and no index files. Missing indexes
  // have to count as empty lists here, not as a damaged library.
  QDir().mkpath(media("pack_videos"));
  LibraryBackupService service(root());
  const qint64 estimate = vantelo::test::await(service.estimateExportBytes());
  const QString file = exportTo(out("empty.vantelobackup"));
  EXPECT_EQ(QFileInfo(file).size(), estimate);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The comparison covers the whole rest of the file, so it also proves that nothing follows the
  // manifest when there is no media.
  EXPECT_EQ(f.readAll().mid(16),
            QByteArray(R"({"schemaVersion":1,"clockOrigin":"relative-capture","files":[],"packs":[],"takes":[]})"));
}

TEST_F(ExportTest, EstimateEqualsExportSizeOfSampleLibrary) {
  buildSampleLibrary();
  LibraryBackupService service(root());
  const qint64 estimate = vantelo::test::await(service.estimateExportBytes());
  // The estimate has to be exact to the byte, manifest included, and not just an upper bound.
  EXPECT_EQ(QFileInfo(exportTo(out("x.vantelobackup"))).size(), estimate);
}

TEST_F(ExportTest, ReplacesAnExistingTargetFile) {
  buildSampleLibrary();
  writeBytes(out("old.vantelobackup"), "old content");
  const QString file = exportTo(out("old.vantelobackup"));
  // Reading the result as an archive shows that the old content was replaced as a whole; an export
  // that left it in place would fail to parse.
  EXPECT_NO_THROW(readArchive(file));
}

TEST_F(ExportTest, MissingLibraryIsRefused) {
  // The fixture does not create the library folder by itself, so without buildSampleLibrary the
  // root is simply absent. The next step puts a plain file at the same path, which must give a
  // different error from a missing folder.
  EXPECT_TRUE(exportFails("missing_library", "练习库目录不存在"));
  writeBytes(root(), "not a folder");
  EXPECT_TRUE(exportFails("invalid_backup", "目录不是普通文件夹，原文件保持不变"));
}

TEST_F(ExportTest, TargetInsideLibraryOrThroughLinkIsRefused) {
  buildSampleLibrary();
  EXPECT_TRUE(exportFails("invalid_target", "备份文件请保存在练习库之外", media("b.vantelobackup")));
  // The folders new/folder do not exist yet, so the target has to be recognised as inside the
  // library from its nearest existing parent, before anything is created. The last check of this
  // test confirms that no folder was made on the way.
  EXPECT_TRUE(exportFails("invalid_target", "备份文件请保存在练习库之外", media("new/folder/b.vantelobackup")));
  // The link lies outside the library but leads into it. A comparison of path texts alone would
  // accept link/b.vantelobackup and write the archive among the library's own files.
  ASSERT_EQ(::symlink(QFile::encodeName(root()).constData(), QFile::encodeName(out("link")).constData()), 0);
  EXPECT_TRUE(exportFails("invalid_target", "备份文件请保存在练习库之外", out("link/b.vantelobackup")));
  EXPECT_FALSE(QFile::exists(media("b.vantelobackup")));
  EXPECT_FALSE(QFileInfo::exists(media("new")));
}

TEST_F(ExportTest, TargetThatIsNoFileOrBehindDanglingLinkIsRefused) {
  buildSampleLibrary();
  QDir().mkpath(out("folder.vantelobackup"));
  EXPECT_TRUE(exportFails("invalid_target", "目标不是普通文件，原文件未修改", out("folder.vantelobackup")));
  // The link's destination does not exist, so the target's real location cannot be determined. The
  // export must refuse instead of treating the path as a folder that it may create.
  ASSERT_EQ(::symlink("/nonexistent/place", QFile::encodeName(out("dangling")).constData()), 0);
  EXPECT_TRUE(exportFails("invalid_target", "目标目录链接失效，未修改文件", out("dangling/sub/b.vantelobackup")));
}

// One way to spoil a library and the error it must cause. The name becomes part of the test's
// name, so it may hold only letters, digits and underscores, and must be unique in the table.
struct RefusalCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture; they get the fixture and
  // the library root as arguments instead. An ASSERT inside one leaves only that lambda, and the
  // test body goes on.
  void (*arrange)(BackupFixture&, const QString& root);
  const char* code;
  const char* message;
};

// Adds only the parameter interface, because ExportTest already brings in the gtest base class;
// TestWithParam would bring in a second one.
class ExportRefusal : public ExportTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ExportRefusal, RefusesAndLeavesNothing) {
  buildSampleLibrary();
  GetParam().arrange(*this, root());
  // Taken after the damage was arranged, so the spoiled state is the expected one: a refused
  // export must neither repair nor clean up anything under the home folder.
  const auto before = treeState(home());
  EXPECT_TRUE(exportFails(GetParam().code, QString::fromUtf8(GetParam().message)));
  EXPECT_FALSE(QFile::exists(out("b.vantelobackup")));
  EXPECT_EQ(treeState(home()), before);
  // The estimate makes the same checks.
  LibraryBackupService service(root());
  EXPECT_TRUE(failsWith([&] { vantelo::test::await(service.estimateExportBytes()); }, GetParam().code,
                        QString::fromUtf8(GetParam().message)));
}

Json packs(const QString& root) { return readJsonFile(root + "/packs_index.json"); }
// Overwrites the whole pack index, so a case reads the rows with packs(), edits them and passes
// them all back.
void setPacks(const QString& root, const Json& rows) { writeJsonFile(root + "/packs_index.json", rows); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportRefusal,
    ::testing::Values(
        RefusalCase{
            "SymlinkInMediaFolder",
            [](BackupFixture&, const QString& root) {
              // The link sits one level below the media folder, so the case fails unless the scan
              // descends into subfolders.
              QDir().mkpath(root + "/pack_covers/deep");
              ASSERT_EQ(::symlink("/etc/hostname", QFile::encodeName(root + "/pack_covers/deep/x.jpg").constData()), 0);
            },
            "invalid_backup", "媒体目录包含符号链接，未打包库外文件"},
        RefusalCase{"MediaFolderIsLink",
                    [](BackupFixture&, const QString& root) {
                      QDir(root + "/pack_covers").removeRecursively();
                      ASSERT_EQ(::symlink("/tmp", QFile::encodeName(root + "/pack_covers").constData()), 0);
                      Json rows = packs(root);
                      // The covers folder is now a link, and the row's cover went with the removed
                      // folder. Dropping the reference leaves the linked folder itself as the
                      // reason for the refusal.
                      rows[0].erase("coverPath");
                      setPacks(root, rows);
                    },
                    "invalid_backup", "目录不是普通文件夹，原文件保持不变"},
        RefusalCase{"CaseCollision",
                    [](BackupFixture&, const QString& root) { writeBytes(root + "/pack_videos/PACK_1.mp4", "x"); },
                    "invalid_backup", "媒体文件存在大小写冲突"},
        RefusalCase{"BadFileName",
                    [](BackupFixture&, const QString& root) { writeBytes(root + "/pack_videos/a:b.mp4", "x"); },
                    "invalid_backup", "备份包含无效或越界路径"},
        RefusalCase{
            "PendingTakeSave",
            [](BackupFixture&, const QString& root) { writeBytes(root + "/recording_recovery/take_9.json", "{}"); },
            "recovery_pending", "仍有待恢复的录像，请先完成录像保存"},
        RefusalCase{"RestoreJournalExists",
                    [](BackupFixture&, const QString& root) { writeBytes(RestorePaths(root).journal(), "{}"); },
                    "recovery_pending", "仍有待恢复的目录操作，请重新打开App完成恢复"},
        RefusalCase{"ExternalMedia",
                    [](BackupFixture& f, const QString& root) {
                      Json rows = packs(root);
                      // The file exists and is readable; what makes it unacceptable is its place
                      // outside the library. This separates the case from MissingMedia, where the
                      // file cannot be found at all.
                      rows[0]["coverPath"] = writeBytes(f.out("outside.jpg"), "jpg").toStdString();
                      setPacks(root, rows);
                    },
                    "external_media", "索引引用库外素材，请先导入练习库再备份"},
        RefusalCase{"MissingMedia",
                    [](BackupFixture&, const QString& root) {
                      Json rows = packs(root);
                      // A path from an older library location is normally mapped by its media
                      // folder and file name, as MissingFileUnderOldLibraryCopyMapsToOwnFile
                      // shows. This library has no pack_videos/gone.mp4 either, so the mapping
                      // finds nothing and the message quotes the path as stored.
                      rows[1]["videoPath"] = "/old/home/vantelo/pack_videos/gone.mp4";
                      setPacks(root, rows);
                    },
                    "missing_media", "素材缺失，未生成不完整备份：/old/home/vantelo/pack_videos/gone.mp4"},
        RefusalCase{"RequiredPathMissing",
                    [](BackupFixture&, const QString& root) {
                      Json rows = packs(root);
                      rows[1]["videoPath"] = "";
                      setPacks(root, rows);
                    },
                    "invalid_backup", "索引缺少必需素材路径"},
        RefusalCase{"PathNotText",
                    [](BackupFixture&, const QString& root) {
                      Json rows = packs(root);
                      rows[0]["coverPath"] = 17;
                      setPacks(root, rows);
                    },
                    "invalid_backup", "索引素材路径无效"},
        RefusalCase{"AngleWithoutPath",
                    [](BackupFixture&, const QString& root) {
                      Json rows = packs(root);
                      // The new angle has an id but no videoPath, and gets its own message instead
                      // of the one for a pack without a video.
                      rows[0]["angles"].push_back(Json::object({{"id", "angle_9"}}));
                      setPacks(root, rows);
                    },
                    "invalid_backup", "机位索引无效"},
        RefusalCase{"DuplicateId",
                    [](BackupFixture&, const QString& root) {
                      Json rows = packs(root);
                      rows[1]["id"] = "pack_1";
                      setPacks(root, rows);
                    },
                    "invalid_backup", "索引存在重复或无效ID"},
        RefusalCase{"UndecodablePack",
                    [](BackupFixture&, const QString& root) {
                      Json rows = packs(root);
                      // The row is still valid JSON and its paths are fine, but the speed is text
                      // where a number is expected, so the refusal comes from decoding the row's
                      // contents.
                      rows[1]["lastSpeed"] = "fast";
                      setPacks(root, rows);
                    },
                    "invalid_backup", "备份索引内容无效"},
        RefusalCase{"IndexNotArray",
                    [](BackupFixture&, const QString& root) { writeBytes(root + "/takes_index.json", "{}"); },
                    "invalid_backup", "索引必须为记录数组"},
        RefusalCase{"IndexMalformed",
                    [](BackupFixture&, const QString& root) { writeBytes(root + "/takes_index.json", "[{"); },
                    "invalid_backup", "索引JSON损坏，原文件保持不变"},
        RefusalCase{"IndexIsFolder",
                    [](BackupFixture&, const QString& root) {
                      // The file has to go first, since a folder cannot be created while a file
                      // has its name.
                      QFile::remove(root + "/takes_index.json");
                      QDir().mkpath(root + "/takes_index.json");
                    },
                    "invalid_backup", "练习库索引不是普通文件"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(ExportTest, OversizedIndexesAreRefused) {
  buildSampleLibrary();
  LibraryBackupService service(root());
  // Two files within the per-file limit whose sum exceeds it.
  const QByteArray nine = "[" + QByteArray(9 * 1024 * 1024, ' ') + "]";
  // Each file is a valid empty array padded to 9437186 bytes. Two of them make 18874372, above the
  // limit of 16777216, although either one alone would pass.
  writeBytes(root() + "/takes_index.json", nine);
  writeBytes(root() + "/packs_index.json", nine);
  EXPECT_TRUE(exportFails("metadata_too_large", "当前索引超过16MiB限制"));
  // One file over the limit: the export's signatures refuse it first, the estimate's reader.
  writeBytes(root() + "/packs_index.json", "[]");
  // The other index is cut back to two bytes first, so now this single file of 16777218 bytes is
  // what exceeds the limit. Export and estimate reach it through different checks, hence the two
  // codes and messages below.
  writeBytes(root() + "/takes_index.json", "[" + QByteArray(16 * 1024 * 1024, ' ') + "]");
  EXPECT_TRUE(exportFails("invalid_backup", "索引超过大小限制"));
  EXPECT_TRUE(failsWith([&] { vantelo::test::await(service.estimateExportBytes()); }, "metadata_too_large",
                        "当前索引超过16MiB限制"));
}

TEST_F(ExportTest, MissingFileUnderOldLibraryCopyMapsToOwnFile) {
  buildSampleLibrary();
  Json rows = packs(root());
  rows[0]["coverPath"] = "/Users/someone/Documents/vantelo/pack_covers/pack_1.jpg";
  // Backslashes and a drive letter need the same mapping as the slash form above: the part from
  // the media folder on is kept, and the archive stores it with forward slashes.
  rows[1]["videoPath"] = "C:\\Users\\x\\vantelo\\pack_videos\\pack_2.MOV";
  setPacks(root(), rows);
  const BackupArchive archive = readArchive(exportTo(out("b.vantelobackup")));
  EXPECT_EQ(archive.packs[0]["coverPath"], "pack_covers/pack_1.jpg");
  EXPECT_EQ(archive.packs[1]["videoPath"], "pack_videos/pack_2.MOV");
}

// The step hook runs on the export's worker; the test's action is held in a global.
std::function<void(const char*)>* g_onStep = nullptr;
// The hook is a plain function without a context argument, so it reaches the test's action through
// the global. With no action set it does nothing.
void stepHook(const char* step) {
  if (g_onStep) (*g_onStep)(step);
}

TEST_F(ExportTest, ChangesDuringExportAreDetected) {
  buildSampleLibrary();
  struct Case {
    const char* step;
    std::function<void(const QString&)> change;
    const char* message;
  };
  // Media changed after the snapshot and an index changed after the media was written are caught
  // by different checks, so each case names the step at which its change happens. The last case
  // starts a pending recording save midway, which the export must notice although it was absent at
  // the beginning.
  const std::vector<Case> cases{
      {"export_snapshot_taken",
       [](const QString& r) { writeBytes(r + "/pack_videos/pack_2.MOV", contentBytes(70001, 99)); },
       "素材在备份期间发生变化，请停止录制后重试"},
      {"export_snapshot_taken", [](const QString& r) { writeBytes(r + "/follow_recordings/empty.mp4", "grown"); },
       "素材在备份期间发生变化，请停止录制后重试"},
      {"export_snapshot_taken", [](const QString& r) { QFile::remove(r + "/pack_covers/pack_1.jpg"); },
       "素材在备份期间发生变化，请停止录制后重试"},
      {"export_files_written",
       [](const QString& r) {
         Json rows = packs(r);
         rows[1]["title"] = "改名";
         setPacks(r, rows);
       },
       "练习记录在备份期间发生变化，请重试"},
      {"export_files_written", [](const QString& r) { writeBytes(r + "/recording_recovery/take_2.json", "{}"); },
       "仍有待恢复的录像，请先完成录像保存"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Each round starts from a fresh sample library, because the round before has altered or
    // deleted some of its files. The recovery folder is removed too, so a pending save cannot
    // cause the refusal in a round that is about something else.
    buildSampleLibrary();
    QDir(root() + "/recording_recovery").removeRecursively();
    std::function<void(const char*)> action = [&](const char* step) {
      // The hook is called at every step the export reports, so the change is made only at the one
      // the case names.
      if (QString::fromLatin1(step) == QString::fromLatin1(c.step)) c.change(root());
    };
    g_onStep = &action;
    setBackupStepHook(&stepHook);
    // The expected code follows from the message: the pending recording is recovery_pending, the
    // other texts are library_changed. A new case with a third code needs more than a line in the
    // table.
    const QString code = QString::fromUtf8(c.message).startsWith("仍有") ? "recovery_pending" : "library_changed";
    EXPECT_TRUE(exportFails(code, QString::fromUtf8(c.message)));
    // The hook goes before the action does: action is local to this round, and a pointer left in
    // the global would dangle once the round ends.
    setBackupStepHook(nullptr);
    g_onStep = nullptr;
    EXPECT_FALSE(QFile::exists(out("b.vantelobackup")));
  }
}

TEST_F(ExportTest, TargetChangedOrAppearingDuringExportIsNotOverwritten) {
  buildSampleLibrary();
  writeBytes(out("b.vantelobackup"), "user file");
  std::function<void(const char*)> rewrite = [&](const char* step) {
    // At this step the new archive is complete under its partial name but has not taken the
    // target's place. The edit therefore falls between the first look at the target and the
    // replacement, and the user's new text must survive.
    if (QString::fromLatin1(step) == "export_partial_closed") writeBytes(out("b.vantelobackup"), "user file, edited");
  };
  g_onStep = &rewrite;
  setBackupStepHook(&stepHook);
  EXPECT_TRUE(exportFails("target_changed", "目标文件在备份期间改变，未覆盖"));
  EXPECT_EQ(vantelo::test::readFile(out("b.vantelobackup")), QByteArray("user file, edited"));

  std::function<void(const char*)> appear = [&](const char* step) {
    if (QString::fromLatin1(step) == "export_partial_closed") writeBytes(out("c.vantelobackup"), "appeared");
  };
  // Only the action is exchanged; the hook is still registered from the first half. This time the
  // target did not exist when the export began, so its mere presence at the end is the conflict.
  g_onStep = &appear;
  EXPECT_TRUE(exportFails("target_changed", "目标文件已出现，请重新选择位置", out("c.vantelobackup")));
  EXPECT_EQ(vantelo::test::readFile(out("c.vantelobackup")), QByteArray("appeared"));
  setBackupStepHook(nullptr);
  g_onStep = nullptr;
}

TEST_F(ExportTest, SecondOperationOnSameRootIsBusy) {
  buildSampleLibrary();
  LibraryBackupService first(root());
  // Another spelling of the same folder, with a parent step and a trailing slash. The two services
  // must still exclude each other, so the lock cannot depend on the path's text.
  LibraryBackupService second(root() + "/../vantelo/");
  auto running = first.exportTo(out("b.vantelobackup"));  // holds the root until it ends
  EXPECT_TRUE(
      failsWith([&] { vantelo::test::await(second.estimateExportBytes()); }, "busy", "练习库正在处理中，请稍后重试"));
  EXPECT_TRUE(failsWith([&] { vantelo::test::await(second.recoverInterruptedRestore()); }, "busy",
                        "练习库正在处理中，请稍后重试"));
  // Waiting for the first operation gives the root free again; the estimate after it shows that
  // the refusals above left nothing locked.
  vantelo::test::await(std::move(running));
  EXPECT_GT(vantelo::test::await(second.estimateExportBytes()), 0);
}

TEST(BackupManifestEncoding, ManifestOverTheLimitIsRefused) {
  std::vector<InventoryEntry> files;
  const QString longName = "pack_videos/" + QString(120, 'x');
  for (int i = 0; i < 90000; ++i) {
    // A path has at least 133 characters and a digest 64, so 90000 entries come to more than 17.7
    // million bytes before any JSON keys, above the limit of 16777216. The 1000 entries kept below
    // stay far under it.
    files.push_back(InventoryEntry{longName + QString::number(i), 1, QString(64, '0')});
  }
  EXPECT_TRUE(failsWith([&] { encodeManifest(files, Json::array(), Json::array()); }, "metadata_too_large",
                        "备份索引超过16MiB限制"));
  files.resize(1000);
  EXPECT_NO_THROW(encodeManifest(files, Json::array(), Json::array()));
}

TEST_F(ExportTest, OperationOutlivesItsServiceObject) {
  buildSampleLibrary();
  auto service = std::make_unique<LibraryBackupService>(root());
  auto running = service->exportTo(out("b.vantelobackup"));
  // The running operation must own what it needs, such as the root path and the lock, since the
  // service is destroyed before the result is awaited.
  service.reset();  // e.g. the backup screen closed while the export runs
  EXPECT_EQ(vantelo::test::await(std::move(running)).file, out("b.vantelobackup"));
  EXPECT_NO_THROW(readArchive(out("b.vantelobackup")));
}

}  // namespace
