/*
 * Exports a sample library, restores the archive into other folders and compares indexes, media
 * and preview figures with the source. Merging is tested against targets that already hold records
 * or files, and refusals are checked by error code and message together with what is left on disk.
 * Changes made in the middle of a restore are injected through the step hook, which reaches the
 * running test by a global pointer; the test sets that pointer before installing the hook and
 * clears both afterwards. Work folders are looked for beside the target, because a restore stages
 * and keeps its folders there and not inside the library.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

#include "backup_expect.h"
#include "backup_fixture.h"
#include "features/library_backup/backup_step_hook.h"
#include "features/library_backup/library_backup_service.h"
#include "features/library_backup/restore_paths.h"
#include "features/media_library/domain/entities/dance_pack.h"
#include "features/recording/data/practice_take_dto.h"
#include "support/test_support.h"

using namespace vantelo;
using namespace vantelo::backup;
using namespace vantelo::backup::test;

namespace {

// Lets the plain function below reach a lambda with captures. It does not own the function, which
// is a local of the running test, so it has to be cleared before that test returns.
std::function<void(const char*)>* g_onStep = nullptr;
void stepHook(const char* step) {
  if (g_onStep) (*g_onStep)(step);
}

// Replaces the old root prefix in every text value of a row.
Json rebased(Json value, const QString& from, const QString& to) {
  if (value.is_string()) {
    QString s = qstr(value.get<std::string>());
    // Since mid starts at the slash after the old root, the separator is carried over:
    // "/a/lib/x.mp4" moved from "/a/lib" to "/b" gives "/b/x.mp4".
    if (s.startsWith(from + '/')) s = to + s.mid(from.size());
    return jsonString(s);
  }
  if (value.is_structured()) {
    // Iterating an object visits its values, so nested paths such as those in the angles are
    // rebased too and the keys stay as they are.
    for (auto& item : value) item = rebased(item, from, to);
  }
  return value;
}

// Maps each media path, relative to the library root, to its state, so that libraries in different
// places can be compared directly. The index files are left out because they hold absolute paths
// and differ after a restore.
std::map<QString, QString> mediaState(const QString& root) {
  std::map<QString, QString> out;
  for (const char* folder : {"pack_videos", "pack_covers", "follow_recordings"}) {
    for (const auto& [path, state] : treeState(root + '/' + folder))
      out[QString::fromLatin1(folder) + '/' + path] = state;
  }
  return out;
}

// The helpers make a new service for the root they are given, so one test can work with the source
// and several targets, and a restore does not depend on an earlier inspect with the same object.
class RestoreTest : public BackupFixture {
 protected:
  // Fills root() before exporting, so tests call this first and may then read the sample's files
  // through media().
  QString exportSample() {
    buildSampleLibrary();
    LibraryBackupService service(root());
    return vantelo::test::await(service.exportTo(out("sample.vantelobackup"))).file;
  }
  BackupPreview inspect(const QString& target, const QString& archive) {
    LibraryBackupService service(target);
    return vantelo::test::await(service.inspect(archive));
  }
  void restore(const QString& target, const QString& archive) {
    LibraryBackupService service(target);
    vantelo::test::await(service.restore(archive));
  }
  // Names next to a library root that belong to restores.
  static QStringList workFiles(const QString& target) {
    // Lists the parent folder, which works even when the target itself does not exist. Hidden is
    // needed because the names begin with a dot.
    return QDir(QFileInfo(target).absolutePath())
        .entryList({".vantelo-restore-*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
  }
};

TEST_F(RestoreTest, RoundTripIntoEmptyFolderOfAnotherName) {
  const QString archive = exportSample();
  const QString target = _dir.filePath("other user/Library Copy");
  const BackupPreview preview = inspect(target, archive);
  EXPECT_EQ(preview.packsInBackup, 2);
  EXPECT_EQ(preview.takesInBackup, 1);
  EXPECT_EQ(preview.newPacks, 2);
  EXPECT_EQ(preview.newTakes, 1);
  // Five files belong to the case below where two are reused; here the target is empty, so the
  // full seven are copied.
  EXPECT_EQ(preview.filesToCopy, 7);
  EXPECT_EQ(preview.reusableFiles, 0);
  EXPECT_TRUE(preview.conflicts.isEmpty());
  // Six sizes stand for seven files, because one sample file is empty. The sum is 735001 bytes.
  EXPECT_EQ(preview.backupBytes, 300000 + 120000 + 90000 + 70001 + 5000 + 150000);
  // Inspecting must not create the target folder.
  EXPECT_FALSE(QFileInfo::exists(target));

  restore(target, archive);
  EXPECT_EQ(mediaState(target), mediaState(root()));
  // There was no library to move aside, so not even a previous folder may remain.
  EXPECT_TRUE(workFiles(target).isEmpty()) << workFiles(target).join(',').toStdString();

  const Json originalPacks = readJsonFile(root() + "/packs_index.json");
  const Json restoredPacks = readJsonFile(target + "/packs_index.json");
  ASSERT_EQ(restoredPacks.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(DancePack::fromJson(restoredPacks[i]), DancePack::fromJson(rebased(originalPacks[i], root(), target)));
  }
  // Checks a path nested inside a row against a literal value, independently of the rebasing
  // helper.
  EXPECT_EQ(qstr(restoredPacks[0]["angles"][0]["videoPath"]), target + "/pack_videos/pack_1_angle_2.mp4");

  const Json originalTakes = readJsonFile(root() + "/takes_index.json");
  const Json restoredTakes = readJsonFile(target + "/takes_index.json");
  ASSERT_EQ(restoredTakes.size(), 1u);
  const PracticeTake before = PracticeTakeDto::decode(originalTakes[0]);
  const PracticeTake after = PracticeTakeDto::decode(restoredTakes[0]);
  EXPECT_EQ(after.videoPath(), target + "/follow_recordings/take_1.mp4");
  EXPECT_EQ(after.referencePath(), target + "/pack_videos/pack_1.mp4");
  ASSERT_TRUE(after.alignment().has_value());
  EXPECT_EQ(after.alignment()->captureHostUs(), 1);
  // With the capture time moved to 1, a value of 11 means that the sample time lay 10 after the
  // capture time in the source.
  EXPECT_EQ(after.alignment()->sampleHostUs(), 11);
  EXPECT_EQ(after.alignment()->displayHostUs(), 1);
  // Only distances between host times enter the mapping: the take lines up exactly as before.
  for (qint64 ms : {0, 2000, 4500, 9000}) EXPECT_EQ(after.mappedPositionUs(ms), before.mappedPositionUs(ms));
}

TEST_F(RestoreTest, MergeKeepsCurrentRecordsReusesIdenticalFilesAndKeepsPreviousFolder) {
  const QString archive = exportSample();
  const QString target = _dir.filePath("second/vantelo");
  // The second library already holds pack_1 (renamed there) with identical media, and a pack of its own.
  for (const char* p : {"pack_videos/pack_1.mp4", "pack_covers/pack_1.jpg"}) {
    writeBytes(target + '/' + p, vantelo::test::readFile(media(p)));
  }
  writeBytes(target + "/pack_videos/own.mp4", "own video");
  Json mine = packRow("pack_1", target + "/pack_videos/pack_1.mp4");
  mine["title"] = "我的版本";
  mine["coverPath"] = (target + "/pack_covers/pack_1.jpg").toStdString();
  writeJsonFile(target + "/packs_index.json", Json::array({mine, packRow("pack_3", target + "/pack_videos/own.mp4")}));
  // Taken once the target is fully set up, to be compared with the folder that the restore leaves
  // beside it.
  const auto libraryBefore = treeState(target);

  const BackupPreview preview = inspect(target, archive);
  // Packs are matched by id: pack_1 exists on both sides, so pack_2 is the one new pack.
  EXPECT_EQ(preview.newPacks, 1);
  EXPECT_EQ(preview.newTakes, 1);
  EXPECT_EQ(preview.reusableFiles, 2);
  EXPECT_EQ(preview.filesToCopy, 5);
  // These are the five files the target lacks, the empty one written as 0, which makes 430001
  // bytes.
  const qint64 toCopy = 120000 + 90000 + 70001 + 150000 + 0;
  // The space needed also covers the media the target already holds: the video and cover of
  // pack_1, the 9 bytes of "own video", and the present index.
  const qint64 current = 300000 + 5000 + 9 + QFileInfo(target + "/packs_index.json").size();
  // The merged indexes add their own size; they are larger than the current pack index alone.
  EXPECT_GT(preview.requiredBytes, toCopy + current);
  // The margin leaves room for the merged indexes, whose size varies with the length of the paths
  // written in them.
  EXPECT_LT(preview.requiredBytes, toCopy + current + 8000);

  restore(target, archive);
  const Json packs = readJsonFile(target + "/packs_index.json");
  ASSERT_EQ(packs.size(), 3u);
  EXPECT_EQ(packs[0]["title"], "我的版本");
  // Current rows keep their order at the front and the new pack from the archive follows them.
  EXPECT_EQ(packs[1]["id"], "pack_3");
  EXPECT_EQ(packs[2]["id"], "pack_2");
  EXPECT_EQ(qstr(packs[2]["videoPath"]), target + "/pack_videos/pack_2.MOV");
  EXPECT_EQ(readJsonFile(target + "/takes_index.json").size(), 1u);
  EXPECT_EQ(vantelo::test::readFile(target + "/pack_videos/own.mp4"), QByteArray("own video"));
  // The library as it was stays next to it, byte for byte.
  const QStringList left = workFiles(target);
  ASSERT_EQ(left.size(), 1) << left.join(',').toStdString();
  // The staging folder must be gone, so the single entry left is the old library.
  EXPECT_TRUE(left[0].endsWith(".previous"));
  EXPECT_EQ(treeState(QFileInfo(target).absolutePath() + '/' + left[0]), libraryBefore);

  // Restoring the same archive again: everything is already there.
  const BackupPreview again = inspect(target, archive);
  EXPECT_EQ(again.newPacks, 0);
  EXPECT_EQ(again.newTakes, 0);
  EXPECT_EQ(again.filesToCopy, 0);
  // The two files that matched before and the five copied by the first restore now count as
  // reusable.
  EXPECT_EQ(again.reusableFiles, 7);
  EXPECT_TRUE(again.conflicts.isEmpty());
  restore(target, archive);
  // A repeated restore adds no duplicate rows.
  EXPECT_EQ(readJsonFile(target + "/packs_index.json").size(), 3u);
}

TEST_F(RestoreTest, ConflictsAreListedAndRefusedBeforeAnythingIsWritten) {
  const QString archive = exportSample();
  const QString target = _dir.filePath("third/vantelo");
  writeBytes(target + "/pack_videos/pack_1.mp4", "different content");
  // Differs from the archive's pack_2.MOV in case alone. That counts as the same name, so the file
  // is a conflict and not a separate one beside it.
  writeBytes(target + "/pack_videos/PACK_2.mov", "same name in another case");
  // Covers the parent folder, so a work folder left next to the target would show up in the
  // comparison as well.
  const auto before = treeState(QFileInfo(target).absolutePath());
  const BackupPreview preview = inspect(target, archive);
  // Conflicts are reported under the names used in the archive, hence pack_2.MOV and not
  // PACK_2.mov.
  EXPECT_EQ(preview.conflicts, (QStringList{"pack_videos/pack_1.mp4", "pack_videos/pack_2.MOV"}));
  EXPECT_TRUE(failsWith([&] { restore(target, archive); }, "conflict", "同名素材内容不同，恢复已停止，当前库未修改"));
  EXPECT_EQ(treeState(QFileInfo(target).absolutePath()), before);
}

TEST_F(RestoreTest, CurrentRowReferringOutsideTheLibraryIsRefused) {
  const QString archive = exportSample();
  const QString target = _dir.filePath("fourth/vantelo");
  // The row points to an existing file beside the library, so the refusal is about where the file
  // lies and not about a missing file.
  writeJsonFile(target + "/packs_index.json", Json::array({packRow("pack_7", writeBytes(out("elsewhere.mp4"), "x"))}));
  EXPECT_TRUE(failsWith([&] { inspect(target, archive); }, "external_media", "索引引用库外素材，请先导入练习库再备份"));
}

// One change made to the target at a named step of the restore, with the error it must lead to.
struct ChangeCase {
  // Becomes part of the test's name, so it has to be unique and made of characters that gtest
  // accepts there.
  const char* name;
  const char* step;
  // A plain function pointer, so the lambdas of the cases cannot capture and are handed the target
  // instead.
  void (*change)(const QString& target);
  const char* code;
  const char* message;
};

// Finds the staging folder beside the target, or gives an empty string if there is none. Its name
// is not known beforehand, so a case has to look it up while the restore is stopped in the hook.
QString stagedFolder(const QString& target) {
  const QStringList stages =
      QDir(QFileInfo(target).absolutePath()).entryList({".vantelo-restore-*.stage"}, QDir::Dirs | QDir::Hidden);
  return stages.isEmpty() ? QString() : QFileInfo(target).absolutePath() + '/' + stages.first();
}

class RestoreChange : public RestoreTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(RestoreChange, ChangeDuringRestoreStopsBeforeCommitAndRemovesStaging) {
  const QString archive = exportSample();
  const QString target = _dir.filePath("busy/vantelo");
  // The same bytes as in the archive, so the restore plans to reuse this file; the case that
  // rewrites a reused file depends on it.
  writeBytes(target + "/pack_videos/pack_1.mp4", vantelo::test::readFile(media("pack_videos/pack_1.mp4")));
  writeJsonFile(target + "/packs_index.json", Json::array({packRow("pack_1", target + "/pack_videos/pack_1.mp4")}));
  std::function<void(const char*)> action = [&](const char* step) {
    // The hook is called for other steps too, so the change is made only when the name matches.
    if (QString::fromLatin1(step) == QString::fromLatin1(GetParam().step)) GetParam().change(target);
  };
  g_onStep = &action;
  setBackupStepHook(&stepHook);
  EXPECT_TRUE(failsWith([&] { restore(target, archive); }, GetParam().code, QString::fromUtf8(GetParam().message)));
  // Taken out before the checks below, and before the local function behind the pointer goes away.
  setBackupStepHook(nullptr);
  g_onStep = nullptr;
  EXPECT_TRUE(workFiles(target).isEmpty()) << workFiles(target).join(',').toStdString();
  // The sample archive would have added a take index and pack_2, so their absence shows that
  // nothing was committed.
  EXPECT_FALSE(QFileInfo::exists(target + "/takes_index.json"));
  EXPECT_FALSE(QFileInfo::exists(target + "/pack_videos/pack_2.MOV"));
}

// The cases run from planning through staging to just before the commit. Several share the code
// library_changed, so the message is what tells which check stopped the restore.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreChange,
    ::testing::Values(ChangeCase{"IndexRewrittenWhilePlanning", "restore_planned",
                                 [](const QString& t) {
                                   // Only a title changes while ids and paths stay the same, yet
                                   // this must stop the restore, or the new name would be lost.
                                   Json rows = readJsonFile(t + "/packs_index.json");
                                   rows[0]["title"] = "刚改的名字";
                                   writeJsonFile(t + "/packs_index.json", rows);
                                 },
                                 "library_changed", "练习库在恢复期间发生变化，原库未修改"},
                      ChangeCase{"IndexRewritten", "staged",
                                 [](const QString& t) {
                                   // The added row uses a video that is already there, so the
                                   // index is the only thing that changes.
                                   writeJsonFile(t + "/packs_index.json",
                                                 Json::array({packRow("pack_1", t + "/pack_videos/pack_1.mp4"),
                                                              packRow("pack_5", t + "/pack_videos/pack_1.mp4")}));
                                 },
                                 "library_changed", "练习库在恢复期间发生变化，原库未修改"},
                      ChangeCase{"TakeSaveStarted", "staged",
                                 [](const QString& t) { writeBytes(t + "/recording_recovery/take_5.json", "{}"); },
                                 "recovery_pending", "仍有待恢复的录像，请先完成录像保存"},
                      ChangeCase{"ReusedFileRewritten", "staged",
                                 [](const QString& t) { writeBytes(t + "/pack_videos/pack_1.mp4", "rewritten"); },
                                 "library_changed", "当前库在恢复准备期间有更新，已停止提交"},
                      ChangeCase{
                          "StagedCopyChanged", "staged",
                          [](const QString& t) { writeBytes(stagedFolder(t) + "/pack_videos/pack_1.mp4", "tampered"); },
                          "library_changed", "现有素材在复制期间有变化，已保留原库"},
                      ChangeCase{"IndexRewrittenBeforeCommit", "reusable_checked",
                                 [](const QString& t) { writeJsonFile(t + "/packs_index.json", Json::array()); },
                                 "library_changed", "当前记录在提交前改变，已停止恢复"}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST_F(RestoreTest, PendingJournalFileInTheWayRollsBackCleanly) {
  const QString archive = exportSample();
  const QString target = _dir.filePath("fifth/vantelo");
  writeBytes(target + "/pack_videos/mine.mp4", "mine");
  // A folder at the path of the pending journal keeps the restore from writing its journal file
  // there.
  QDir().mkpath(RestorePaths(target).journalPending());
  const auto before = treeState(target);
  EXPECT_TRUE(failsWith([&] { restore(target, archive); }, "invalid_journal", "恢复临时日志不是普通文件"));
  EXPECT_EQ(treeState(target), before);
  // The obstructing folder is itself named like a work file, so it is the one entry expected; the
  // staging folder must have been removed.
  EXPECT_EQ(workFiles(target), QStringList{QFileInfo(RestorePaths(target).journalPending()).fileName()});
}

TEST_F(RestoreTest, LeftoverJournalIsSettledBeforeRestoring) {
  const QString archive = exportSample();
  const QString target = _dir.filePath("sixth/vantelo");
  const RestorePaths paths(target);
  // A crash after the library was moved aside: the previous folder holds the user's library.
  const QString token(32, 'a');
  // The target does not exist at this point. The token in this folder's name must be the one in
  // the journal below, as it ties the two together.
  writeBytes(paths.previous(token) + "/pack_videos/mine.mp4", "mine");
  // The root name is the last part of the target path, and hadRoot with this phase describes a
  // library that was moved away and not yet replaced.
  writeBytes(paths.journal(), QByteArray(R"({"schemaVersion":1,"rootName":"vantelo","token":")") + token.toLatin1() +
                                  R"(","hadRoot":true,"phase":"original_moved"})");
  restore(target, archive);
  // The file is back under the target, so the old library was put back first and the archive was
  // then merged into it.
  EXPECT_EQ(vantelo::test::readFile(target + "/pack_videos/mine.mp4"), QByteArray("mine"));
  // The old library had no index, so both rows come from the archive.
  EXPECT_EQ(readJsonFile(target + "/packs_index.json").size(), 2u);
}

TEST_F(RestoreTest, FolderInTheWayOfAnArchiveFileIsAConflictWhileStaging) {
  const QString archive = exportSample();
  const QString target = _dir.filePath("seventh/vantelo");
  // Not a file, so not in the library's inventory: only the staging finds it in the way.
  QDir().mkpath(target + "/pack_videos/pack_2.MOV/inside");
  const auto before = treeState(QFileInfo(target).absolutePath());
  // The code is the same as for differing content, but the message is another one, which shows
  // that the staging check refused it.
  EXPECT_TRUE(failsWith([&] { restore(target, archive); }, "conflict", "目标路径与当前库文件冲突，未覆盖原库"));
  EXPECT_EQ(treeState(QFileInfo(target).absolutePath()), before);
}

TEST_F(RestoreTest, MergedIndexesOverTheLimitAreRefused) {
  const QString target = _dir.filePath("eighth/vantelo");
  Json mine = packRow("pack_1", target + "/pack_videos/a.mp4");
  // Each index stays below the limit by itself with a title of 9 MiB; merged, the two titles alone
  // make 18 MiB, which is over 16 MiB.
  mine["title"] = std::string(9 * 1024 * 1024, 'a');
  writeBytes(target + "/pack_videos/a.mp4", "a");
  writeJsonFile(target + "/packs_index.json", Json::array({mine}));
  // Rows inside an archive carry paths relative to the library root, unlike the absolute ones in
  // an index on disk.
  Json theirs = packRow("pack_2", "pack_videos/b.mp4");
  theirs["title"] = std::string(9 * 1024 * 1024, 'b');
  // The archive is put together by hand from a manifest and the bytes of its one file, so no
  // second library has to be built and exported.
  const QString archive = writeBytes(
      out("big.vantelobackup"),
      archiveBytes(
          QByteArray::fromStdString(dumpJson(manifestFor({{"pack_videos/b.mp4", "b"}}, Json::array({theirs})))),
          {"b"}));
  // Inspecting is enough to get the refusal, so an oversized merge is found before a restore is
  // begun.
  EXPECT_TRUE(failsWith([&] { inspect(target, archive); }, "metadata_too_large", "合并后的索引超过16MiB限制"));
}

}  // namespace
