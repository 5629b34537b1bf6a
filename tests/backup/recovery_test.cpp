// Recovery of an interrupted restore, for every journal phase and folder state it can meet.
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "backup_expect.h"
#include "backup_fixture.h"
#include "features/library_backup/library_backup_service.h"
#include "features/library_backup/restore_journal.h"
#include "core/fs/file_lock.h"
#include "core/fs/library_lock.h"
#include "features/library_backup/restore_paths.h"
#include "features/library_backup/restore_recovery.h"
#include "support/test_support.h"

using namespace vantelo;
using namespace vantelo::backup;
using namespace vantelo::backup::test;

namespace {

// A well-formed token is 32 lowercase hexadecimal digits; the journal cases below show that a
// shorter one or one with capitals is refused. It is part of the staging and previous folders'
// names.
const QString kToken = QStringLiteral("0123456789abcdef0123456789abcdef");

// Which of the three folders exist before the recovery, each holding a marker file naming it.
struct Folders {
  // The library folder itself. After a crash it may hold the old library or the restored one,
  // depending on how far the restore got.
  bool root;
  // The old library, moved aside by the restore so that it can be brought back.
  bool previous;
  // The folder where the restored library is assembled before it is renamed to the library's
  // place.
  bool stage;
};

// A journal phase together with the folders found on disk, and the outcome this combination must
// have. The phase alone does not decide, because a crash can fall between a rename and the journal
// entry that records it.
struct PhaseCase {
  const char* name;
  const char* phase;
  // Whether a library existed when the restore began. If not, there is no previous copy to bring
  // back, and a missing root is a normal state and not a loss.
  bool hadRoot;
  Folders before;
  // Expected marker in each folder afterwards ("" = folder missing), or an error message.
  const char* rootAfter;
  const char* previousAfter;
  const char* stageAfter;
  // Null when the recovery should succeed. Otherwise the three expected markers are ignored, and
  // the test requires that nothing on disk has changed.
  const char* error;
};

class RecoveryPhase : public BackupFixture, public ::testing::WithParamInterface<PhaseCase> {
 protected:
  // The marker moves along when its folder is renamed, so its text tells which folder this was
  // before the recovery. A missing folder gives a null string, which compares equal to the table's
  // empty text.
  QString marker(const QString& folder) {
    return QFileInfo::exists(folder) ? QString::fromUtf8(vantelo::test::readFile(folder + "/marker")) : QString();
  }
};

TEST_P(RecoveryPhase, SettlesOrRefusesLeavingEverythingInPlace) {
  const PhaseCase& c = GetParam();
  const RestorePaths paths(root());
  if (c.before.root) writeBytes(root() + "/marker", "root");
  if (c.before.previous) writeBytes(paths.previous(kToken) + "/marker", "previous");
  if (c.before.stage) writeBytes(paths.stage(kToken) + "/marker", "stage");
  // The journal is spelled out as text instead of being made by encodeJournal, so the reader is
  // checked against the stored format and not just against its own writer.
  const QByteArray journal = QByteArray(R"({"schemaVersion":1,"rootName":"vantelo","token":")") + kToken.toLatin1() +
                             R"(","hadRoot":)" + (c.hadRoot ? "true" : "false") + R"(,"phase":")" + c.phase + "\"}";
  writeBytes(paths.journal(), journal);
  // A leftover of an unfinished journal update. It must neither be read in place of the real
  // journal nor outlive a successful recovery, yet a refused recovery has to leave it where it is.
  writeBytes(paths.journalPending(), "stale");
  const auto before = treeState(home());

  LibraryBackupService service(root());
  if (c.error) {
    EXPECT_TRUE(failsWith([&] { vantelo::test::await(service.recoverInterruptedRestore()); }, "invalid_journal",
                          QString::fromUtf8(c.error)));
    // The snapshot includes the journal and its pending file, so a refusal keeps the evidence
    // needed for a later attempt.
    EXPECT_EQ(treeState(home()), before);
    return;
  }
  // True means that an interrupted restore was found and settled. The second call at the end
  // returns false, since the journal is gone by then and there is nothing left to do.
  EXPECT_TRUE(vantelo::test::await(service.recoverInterruptedRestore()));
  EXPECT_EQ(marker(root()), QString::fromLatin1(c.rootAfter));
  EXPECT_EQ(marker(paths.previous(kToken)), QString::fromLatin1(c.previousAfter));
  EXPECT_EQ(marker(paths.stage(kToken)), QString::fromLatin1(c.stageAfter));
  EXPECT_FALSE(QFileInfo::exists(paths.journal()));
  EXPECT_FALSE(QFileInfo::exists(paths.journalPending()));
  EXPECT_FALSE(vantelo::test::await(service.recoverInterruptedRestore()));
}

// The folders contradict the journal. In the prepared phase, for instance, the library and its
// previous copy cannot both exist, because the first becomes the second by a rename.
constexpr const char* kInconsistent = "恢复日志与当前目录状态不一致，全部文件保持原样";
// Used when the library's place is taken while the staging folder also still exists, so it cannot
// be told whether the folder there is the restored library.
constexpr const char* kAmbiguous = "恢复目录状态不明确，文件保持原样";

// Read a row as phase, hadRoot, folders before in the order root, previous, stage, then the marker
// expected in each. For MovedAfterStageRename, {true, true, false} ends as "previous", "", "root":
// the old library is back in place and the new one is under the staging name. A prepared restore
// loses its staging folder, one past the move keeps it, and a committed one keeps both the new
// library and the previous copy.
INSTANTIATE_TEST_SUITE_P(
    Phases, RecoveryPhase,
    ::testing::Values(
        // Crash before the library was moved: it stays, the staging work goes.
        PhaseCase{"PreparedRootInPlace", "prepared", true, {true, false, true}, "root", "", "", nullptr},
        // Crash right after the library was moved aside: it comes back.
        PhaseCase{"PreparedRootMovedAside", "prepared", true, {false, true, true}, "previous", "", "", nullptr},
        PhaseCase{"PreparedBothPresent", "prepared", true, {true, true, true}, "", "", "", kInconsistent},
        PhaseCase{"PreparedFirstUse", "prepared", false, {false, false, true}, "", "", "", nullptr},
        PhaseCase{"PreparedFirstUseRootAppeared", "prepared", false, {true, false, true}, "", "", "", kInconsistent},
        // Crash before the new library took its place.
        PhaseCase{"MovedBeforeStageRename",
                  "original_moved",
                  true,
                  {false, true, true},
                  "previous",
                  "",
                  "stage",
                  nullptr},
        // Crash after the new library took its place but before "committed": rolled back, the
        // new library is kept under the staging name.
        PhaseCase{"MovedAfterStageRename", "original_moved", true, {true, true, false}, "previous", "", "root", nullptr},
        PhaseCase{"MovedAmbiguous", "original_moved", true, {true, true, true}, "", "", "", kAmbiguous},
        PhaseCase{"MovedBothMissing",
                  "original_moved",
                  true,
                  {false, false, true},
                  "",
                  "",
                  "",
                  "原库和恢复前副本均缺失，未自动清理任何文件"},
        PhaseCase{"MovedFirstUseAfterRename", "original_moved", false, {true, false, false}, "", "", "root", nullptr},
        PhaseCase{"MovedFirstUseAmbiguous", "original_moved", false, {true, false, true}, "", "", "", kAmbiguous},
        PhaseCase{"MovedFirstUseBeforeRename", "original_moved", false, {false, false, true}, "", "", "stage", nullptr},
        PhaseCase{"CommittedKeepsEverything", "committed", true, {true, true, false}, "root", "previous", "", nullptr},
        PhaseCase{"CommittedRootMissing",
                  "committed",
                  true,
                  {false, true, false},
                  "",
                  "",
                  "",
                  "恢复后的目录缺失，恢复前副本保持原样"}),
    [](const ::testing::TestParamInfo<PhaseCase>& info) { return std::string(info.param.name); });

struct JournalCase {
  const char* name;
  // The complete text of the journal file, valid or not, written to disk unchanged.
  const char* content;
  const char* code;
  const char* message;
};

class RecoveryJournal : public BackupFixture, public ::testing::WithParamInterface<JournalCase> {};

TEST_P(RecoveryJournal, InvalidJournalIsRefusedAndKept) {
  // Gives the library some content, so that the comparison of the tree would reveal a recovery
  // that moved or removed it on the word of a bad journal.
  writeBytes(root() + "/marker", "root");
  const RestorePaths paths(root());
  writeBytes(paths.journal(), GetParam().content);
  const auto before = treeState(home());
  LibraryBackupService service(root());
  EXPECT_TRUE(failsWith([&] { vantelo::test::await(service.recoverInterruptedRestore()); }, GetParam().code,
                        QString::fromUtf8(GetParam().message)));
  EXPECT_EQ(treeState(home()), before);
}

// One message for a journal that parses as JSON but breaks the format. Text that is not JSON at
// all fails earlier, in the reader, with that reader's own code and message.
constexpr const char* kInvalid = "恢复日志无效，文件保持原样，请先保留备份";

// Apart from the last two, each row spoils a single field of an otherwise valid journal. The token
// matters most, since folder names are built from it: one with parent steps could point the
// recovery at folders elsewhere. A hadRoot of 1 is not taken as true, and a journal of schema
// version 2 is refused instead of being read as version 1.
INSTANTIATE_TEST_SUITE_P(
    Journals, RecoveryJournal,
    ::testing::Values(
        JournalCase{
            "OtherRootName",
            R"({"schemaVersion":1,"rootName":"other","token":"0123456789abcdef0123456789abcdef","hadRoot":true,"phase":"prepared"})",
            "invalid_journal", kInvalid},
        JournalCase{"ShortToken",
                    R"({"schemaVersion":1,"rootName":"vantelo","token":"0123","hadRoot":true,"phase":"prepared"})",
                    "invalid_journal", kInvalid},
        JournalCase{
            "UppercaseToken",
            R"({"schemaVersion":1,"rootName":"vantelo","token":"0123456789ABCDEF0123456789abcdef","hadRoot":true,"phase":"prepared"})",
            "invalid_journal", kInvalid},
        JournalCase{
            "TokenWithPath",
            R"({"schemaVersion":1,"rootName":"vantelo","token":"../../../../../../../../../../tmp","hadRoot":true,"phase":"prepared"})",
            "invalid_journal", kInvalid},
        JournalCase{
            "UnknownPhase",
            R"({"schemaVersion":1,"rootName":"vantelo","token":"0123456789abcdef0123456789abcdef","hadRoot":true,"phase":"done"})",
            "invalid_journal", kInvalid},
        JournalCase{
            "HadRootNotBool",
            R"({"schemaVersion":1,"rootName":"vantelo","token":"0123456789abcdef0123456789abcdef","hadRoot":1,"phase":"prepared"})",
            "invalid_journal", kInvalid},
        JournalCase{
            "OtherVersion",
            R"({"schemaVersion":2,"rootName":"vantelo","token":"0123456789abcdef0123456789abcdef","hadRoot":true,"phase":"prepared"})",
            "invalid_journal", kInvalid},
        JournalCase{"NotAnObject", "[]", "invalid_journal", kInvalid},
        JournalCase{"BrokenJson", "{\"schemaVersion\":", "invalid_backup", "索引JSON损坏，原文件保持不变"}),
    [](const ::testing::TestParamInfo<JournalCase>& info) { return std::string(info.param.name); });

TEST_F(BackupFixture, RecoveryRefusesJournalThatIsNoFileAndRootThatIsNoFolder) {
  const RestorePaths paths(root());
  LibraryBackupService service(root());
  // With neither a library nor a journal there is nothing to recover, which is a plain false and
  // not an error.
  EXPECT_FALSE(vantelo::test::await(service.recoverInterruptedRestore()));
  QDir().mkpath(paths.journal());
  EXPECT_TRUE(failsWith([&] { vantelo::test::await(service.recoverInterruptedRestore()); }, "invalid_journal",
                        "恢复日志不是普通文件，未修改练习库"));
  // Frees the name, so that a real journal file can be written there for the second half.
  QDir().rmdir(paths.journal());
  writeBytes(paths.journal(), encodeJournal(RestoreJournal{"vantelo", kToken, true, RestorePhase::Prepared}));
  // The journal is valid this time, so the refusal comes from the library's path holding a file.
  // The journal must stay, because the restore it describes is still unsettled.
  writeBytes(root(), "a file where the library should be");
  EXPECT_TRUE(failsWith([&] { vantelo::test::await(service.recoverInterruptedRestore()); }, "invalid_backup",
                        "目录不是普通文件夹，原文件保持不变"));
  EXPECT_TRUE(QFileInfo::exists(paths.journal()));
}

TEST_F(BackupFixture, RecoveryRefusesAnOversizedJournalAndKeepsIt) {
  const RestorePaths paths(root());
  writeBytes(media("pack_videos/mine.mp4"), "mine");
  // Trailing spaces keep the JSON valid, so only the size can be the reason for the refusal. The
  // padding alone is 16 MiB, and the journal's own text takes the file over the limit.
  const QByteArray huge = encodeJournal(RestoreJournal{"vantelo", kToken, true, RestorePhase::Prepared}) +
                          QByteArray(16 * 1024 * 1024, ' ');
  writeBytes(paths.journal(), huge);
  const auto before = treeState(home());
  LibraryBackupService service(root());
  EXPECT_TRUE(failsWith([&] { vantelo::test::await(service.recoverInterruptedRestore()); }, "metadata_too_large",
                        "索引超过16MiB限制"));
  EXPECT_EQ(treeState(home()), before);
}

TEST(RestoreJournalFormat, WritesKeysInOrder) {
  // Compared as bytes, so the order of the keys and the spelling of the phase are fixed. Journals
  // left by an interrupted run have to be readable at the next start.
  EXPECT_EQ(
      encodeJournal(RestoreJournal{"vantelo", kToken, false, RestorePhase::OriginalMoved}),
      QByteArray(
          R"({"schemaVersion":1,"rootName":"vantelo","token":"0123456789abcdef0123456789abcdef","hadRoot":false,"phase":"original_moved"})"));
  // The prefix is derived from the library folder's name.
  EXPECT_EQ(RestorePaths("/data/vantelo").journal(), "/data/.vantelo-restore-35a21186c55f.journal.json");
  const RestorePaths paths("/data/我的库");
  // A folder name outside ASCII gives the same kind of prefix, 12 hexadecimal digits, and a
  // different value from the one above. Libraries side by side in one parent folder thus keep
  // separate journals.
  EXPECT_EQ(paths.journal(), "/data/.vantelo-restore-c1e23ef88b4a.journal.json");
  EXPECT_EQ(paths.journalPending(), paths.journal() + ".pending");
  EXPECT_EQ(QFileInfo(paths.journal()).fileName().size(),
            QString(".vantelo-restore-").size() + 12 + QString(".journal.json").size());
  // Cutting the 13 characters of ".journal.json" leaves the shared prefix, to which the token and
  // ".stage" are added. The journal and the staging folder therefore lie next to the library, in
  // the same parent folder.
  EXPECT_EQ(paths.stage(kToken), paths.journal().chopped(13) + "-" + kToken + ".stage");
}

}  // namespace

namespace {

// What killed restores leave beside the library, and what the start's clean-up does with it.
struct RestoreWorkCase {
  const char* name;
  bool journal;    // a journal is still there (its recovery has not run or failed)
  bool stageHeld;  // a restore in another process is assembling the staging folder
  // Expected outcome for the staging folder; the field after it is the same for the pending
  // journal file.
  bool stageRemoved;
  bool pendingRemoved;
};

class RestoreWork : public BackupFixture, public ::testing::WithParamInterface<RestoreWorkCase> {};

TEST_P(RestoreWork, StagingWorkOfAKilledRestoreGoesAndNothingElse) {
  const RestoreWorkCase& c = GetParam();
  const RestorePaths paths(root());
  writeBytes(root() + "/packs_index.json", "[]");
  writeBytes(paths.stage(kToken) + "/pack_videos/pack_1.mp4", "staged");
  // The previous copy carries a different but well-formed token, so it belongs to an earlier
  // restore. It may be the user's only copy of that library, and the clean-up must leave it in
  // each case.
  writeBytes(paths.previous(QString(32, 'f')) + "/marker", "the copy before an earlier restore");
  writeBytes(paths.journalPending(), "{}");
  // The content is not a valid journal, and that does not matter: its presence alone has to stop
  // the clean-up, as the recovery may still need the staging folder.
  if (c.journal) writeBytes(paths.journal(), "{}");
  // Another library's work in the same parent folder is not this one's.
  const QString otherStage = RestorePaths(_home + "/other").stage(kToken);
  writeBytes(otherStage + "/marker", "other");
  // Declared outside the condition so that the lock lasts past the clean-up; inside it, the lock
  // would be gone before the call.
  fs::LockedFile held;
  if (c.stageHeld) {
    held = fs::lockIfIdle(paths.stage(kToken), true);
    ASSERT_TRUE(held.held());
  }

  const QStringList removed = removeAbandonedRestoreWork(paths);

  EXPECT_EQ(QFileInfo::exists(paths.stage(kToken)), !c.stageRemoved);
  EXPECT_EQ(QFileInfo::exists(paths.journalPending()), !c.pendingRemoved);
  // The returned list must match what really disappeared: two entries when both the staging folder
  // and the pending file go, none in the other two cases.
  EXPECT_EQ(removed.size(), int(c.stageRemoved) + int(c.pendingRemoved));
  EXPECT_TRUE(QFileInfo::exists(paths.previous(QString(32, 'f')) + "/marker"));
  EXPECT_TRUE(QFileInfo::exists(otherStage + "/marker"));
  EXPECT_EQ(vantelo::test::readFile(root() + "/packs_index.json"), QByteArray("[]"));
}

// The columns after the name are journal, stageHeld, stageRemoved and pendingRemoved. Either a
// journal or a held staging folder is enough to keep both leftovers, since the pending file may
// belong to the restore that is still running.
INSTANTIATE_TEST_SUITE_P(Cases, RestoreWork,
                         ::testing::Values(RestoreWorkCase{"KilledBeforeItsJournal", false, false, true, true},
                                           RestoreWorkCase{"StillRunningElsewhere", false, true, false, false},
                                           RestoreWorkCase{"JournalNotSettled", true, false, false, false}),
                         [](const ::testing::TestParamInfo<RestoreWorkCase>& info) {
                           return std::string(info.param.name);
                         });

// The start's settling (restore recovery, then the clean-up) runs under the library lock: while
// another process holds it nothing is touched and the start ends busy; once it is free the
// recovery inside the settling does not take the lock a second time (that second hold would
// wait for the first and end busy too).
TEST_F(BackupFixture, SettlingInterruptedWorkRunsUnderTheLibraryLock) {
  const std::chrono::milliseconds usual = LibraryLock::defaultTimeout();
  // With no waiting time a held lock gives the busy error at once. The setting is shared by the
  // whole process, so the usual value is put back at the end for the tests that follow.
  LibraryLock::setDefaultTimeout(std::chrono::milliseconds(0));
  writeBytes(root() + "/packs_index.json", "[]");
  const QString leftover = writeBytes(root() + "/pack_videos/.0b6f.partial", "left by a killed copy");
  LibraryBackupService service(root());
  {
    // Stands in for the other process. The braces end the hold before the second attempt, which
    // could not succeed otherwise.
    std::optional<LibraryLock> held = LibraryLock::tryAcquire(root());
    ASSERT_TRUE(held.has_value());
    EXPECT_TRUE(failsWith([&] { vantelo::test::await(service.settleInterruptedWork()); },
                          QString::fromLatin1(LibraryBusyError::kCode), LibraryBusyError().message()));
    EXPECT_TRUE(QFileInfo::exists(leftover));
  }
  EXPECT_NO_THROW(vantelo::test::await(service.settleInterruptedWork()));
  // Shows that the second run really reached the clean-up and did not merely return without an
  // error: the same file survived the busy attempt above.
  EXPECT_FALSE(QFileInfo::exists(leftover));
  LibraryLock::setDefaultTimeout(usual);
}

}  // namespace
