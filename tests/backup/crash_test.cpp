// Crash injection: a child process restores an archive and is stopped at every step boundary
// of the commit, or killed at random moments; afterwards the recovery must leave exactly the
// library as it was before the restore or exactly the committed one, never a mix.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

#include "backup_fixture.h"
#include "features/library_backup/folder_clone.h"
#include "features/library_backup/fs_probe.h"
#include "features/library_backup/library_backup_service.h"
#include "features/library_backup/restore_paths.h"
#include "support/test_support.h"

using namespace vantelo;
using namespace vantelo::backup;
using namespace vantelo::backup::test;

namespace {

// The helper is built next to this test.
QString childPath() {
  const QString beside = QCoreApplication::applicationDirPath() + "/backup_crash_child";
  return QFileInfo::exists(beside) ? beside : QString();
}

enum class Outcome { Before, Committed };

// The paths in which a tree differs from the two it should be one of.
std::string describeDifference(const std::map<QString, QString>& now, const std::map<QString, QString>& before,
                               const std::map<QString, QString>& committed) {
  std::string text;
  for (const auto* expected : {&before, &committed}) {
    text += expected == &before ? "against the library before:" : "\nagainst the committed one:";
    for (const auto& [path, state] : now) {
      const auto it = expected->find(path);
      if (it == expected->end()) text += " +" + path.toStdString();
      else if (it->second != state) text += " ~" + path.toStdString();
    }
    for (const auto& [path, state] : *expected) {
      if (!now.count(path)) text += " -" + path.toStdString();
    }
  }
  return text;
}

class CrashTest : public BackupFixture {
 protected:
  // A target library that holds part of the archive, its pristine copy, and the trees it must
  // end up as: unchanged, or committed.
  void prepare(bool withLibrary) {
    buildSampleLibrary();
    LibraryBackupService source(root());
    _archive = vantelo::test::await(source.exportTo(out("crash.vantelobackup"))).file;
    _target = _dir.filePath("target/vantelo");
    _pristine = _dir.filePath("pristine");
    QDir().mkpath(_pristine);
    if (withLibrary) {
      writeBytes(_pristine + "/pack_videos/pack_1.mp4", vantelo::test::readFile(media("pack_videos/pack_1.mp4")));
      writeBytes(_pristine + "/pack_videos/mine.mp4", contentBytes(200000, 77));
      writeBytes(_pristine + "/notes.txt", "kept as is");
      writeJsonFile(_pristine + "/packs_index.json",
                    Json::array({packRow("pack_1", _target + "/pack_videos/pack_1.mp4"),
                                 packRow("pack_8", _target + "/pack_videos/mine.mp4")}));
    }
    _withLibrary = withLibrary;
    reset();
    _before = treeState(_target);
    LibraryBackupService service(_target);
    vantelo::test::await(service.restore(_archive));
    _committed = treeState(_target);
    ASSERT_NE(_before, _committed);
    reset();
  }

  void reset() {
    const QString parent = QFileInfo(_target).absolutePath();
    removeTree(parent);
    QDir().mkpath(parent);
    if (_withLibrary) {
      QDir().mkpath(_target);
      cloneFolderContents(_pristine, _target);
    }
  }

  int runChild(const QStringList& args, int killAfterMs = -1, int stepPauseMs = 0) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (stepPauseMs > 0) {
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("BACKUP_CRASH_STEP_PAUSE_MS", QString::number(stepPauseMs));
      child.setProcessEnvironment(env);
    }
    child.start(childPath(), args);
    if (!child.waitForStarted(10000)) return -1;
    if (killAfterMs >= 0) {
      if (!child.waitForFinished(killAfterMs)) {
        child.kill();  // SIGKILL
        child.waitForFinished(10000);
        return -9;
      }
    } else {
      child.waitForFinished(60000);
    }
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -9;
  }

  // Runs the recovery and the clean-up as the next start would, then checks the library is one
  // of the two trees and that no work of the restore is left beside it (but the pre-restore
  // copy of a committed one).
  Outcome recoverAndClassify() {
    LibraryBackupService service(_target);
    EXPECT_NO_THROW(vantelo::test::await(service.settleInterruptedWork()));
    EXPECT_FALSE(QFileInfo::exists(RestorePaths(_target).journal()));
    const QStringList work = QDir(QFileInfo(_target).absolutePath())
                                 .entryList({".vantelo-restore-*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString& name : work)
      EXPECT_TRUE(name.endsWith(".previous")) << "left beside the library: " << name.toStdString();
    const auto now = treeState(_target);
    if (now == _committed) {
      // The library as it was is kept next to it, byte for byte.
      if (_withLibrary) {
        const QStringList previous = QDir(QFileInfo(_target).absolutePath())
                                         .entryList({".vantelo-restore-*.previous"}, QDir::Dirs | QDir::Hidden);
        EXPECT_EQ(previous.size(), 1);
        if (previous.size() == 1) {
          EXPECT_EQ(treeState(QFileInfo(_target).absolutePath() + '/' + previous[0]), _before);
        }
      }
      return Outcome::Committed;
    }
    EXPECT_TRUE(now == _before) << "the library is neither as before nor as committed:\n"
                                << describeDifference(now, _before, _committed);
    return Outcome::Before;
  }

  QString _archive;
  QString _target;
  QString _pristine;
  bool _withLibrary = true;
  std::map<QString, QString> _before;
  std::map<QString, QString> _committed;
};

struct StopCase {
  const char* step;
  bool withLibrary;
  Outcome expected;
};

class CrashAtStep : public CrashTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(CrashAtStep, RecoveryLeavesBeforeOrCommittedLibrary) {
  ASSERT_FALSE(childPath().isEmpty());
  prepare(GetParam().withLibrary);
  EXPECT_EQ(runChild({"restore", _target, _archive, QString::fromLatin1(GetParam().step)}), 42);
  EXPECT_EQ(recoverAndClassify(), GetParam().expected);
  // A restore after the recovery still works.
  LibraryBackupService service(_target);
  EXPECT_NO_THROW(vantelo::test::await(service.restore(_archive)));
  EXPECT_EQ(treeState(_target), _committed);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, CrashAtStep,
    ::testing::Values(StopCase{"staged", true, Outcome::Before}, StopCase{"reusable_checked", true, Outcome::Before},
                      StopCase{"journal_pending_prepared", true, Outcome::Before},
                      StopCase{"prepared", true, Outcome::Before}, StopCase{"root_moved", true, Outcome::Before},
                      StopCase{"journal_pending_original_moved", true, Outcome::Before},
                      StopCase{"original_moved", true, Outcome::Before}, StopCase{"stage_moved", true, Outcome::Before},
                      StopCase{"journal_pending_committed", true, Outcome::Before},
                      StopCase{"committed", true, Outcome::Committed},
                      StopCase{"journal_deleted", true, Outcome::Committed},
                      StopCase{"journal_pending_prepared", false, Outcome::Before},
                      StopCase{"prepared", false, Outcome::Before}, StopCase{"original_moved", false, Outcome::Before},
                      StopCase{"stage_moved", false, Outcome::Before},
                      StopCase{"committed", false, Outcome::Committed}),
    [](const ::testing::TestParamInfo<StopCase>& info) {
      return std::string(info.param.step) + (info.param.withLibrary ? "_merge" : "_firstUse");
    });

TEST_F(CrashTest, RecoveryInterruptedItselfIsFinishedByTheNextOne) {
  ASSERT_FALSE(childPath().isEmpty());
  prepare(true);
  EXPECT_EQ(runChild({"restore", _target, _archive, "stage_moved"}), 42);
  // The recovery is stopped after it set the new library aside, before the old one is back.
  EXPECT_EQ(runChild({"restore", _target, _archive, "recovery_new_library_set_aside"}), 42);
  EXPECT_FALSE(QFileInfo::exists(_target));
  EXPECT_EQ(recoverAndClassify(), Outcome::Before);
}

struct KillCase {
  const char* name;
  // Every step boundary of the child waits this long (0: the restore at its own pace).
  int stepPauseMs;
  // Kill moments are drawn from 0 to this share of a whole run's time, in percent.
  int spanPercent;
  quint32 seed;
};

class KilledAtRandom : public CrashTest, public ::testing::WithParamInterface<KillCase> {};

// At its own pace the commit is a few milliseconds of the restore, so few kills land in it; with
// the step boundaries widened it takes most of the run, and the kills fall between its renames
// and journal writes at random.
TEST_P(KilledAtRandom, NeverLeavesAMix) {
  ASSERT_FALSE(childPath().isEmpty());
  const KillCase& c = GetParam();
  prepare(true);
  QElapsedTimer timer;
  timer.start();
  ASSERT_EQ(runChild({"restore", _target, _archive}, -1, c.stepPauseMs), 0);
  const int fullRunMs = std::max<int>(20, static_cast<int>(timer.elapsed()));
  reset();

  QRandomGenerator random(c.seed);
  int committed = 0;
  int before = 0;
  int journalLeft = 0;  // kills that landed inside the commit, between the journal's first and last write
  for (int run = 0; run < 100; ++run) {
    SCOPED_TRACE(run);
    const int delay = static_cast<int>(random.bounded(fullRunMs * c.spanPercent / 100));
    runChild({"restore", _target, _archive}, delay, c.stepPauseMs);
    if (QFileInfo::exists(RestorePaths(_target).journal())) ++journalLeft;
    (recoverAndClassify() == Outcome::Committed ? committed : before)++;
    if (HasFailure()) break;
    reset();
  }
  // Both ends were reached, so the kills spread over the whole restore.
  EXPECT_GT(committed, 0);
  EXPECT_GT(before, 0);
  if (c.stepPauseMs > 0) {
    EXPECT_GT(journalLeft, 0);
  }
  std::printf("random kills (%s): %d rolled back, %d committed, %d inside the commit\n", c.name, before, committed,
              journalLeft);
}

INSTANTIATE_TEST_SUITE_P(Kills, KilledAtRandom,
                         ::testing::Values(KillCase{"OwnPace", 0, 120, 20261231},
                                           KillCase{"WidenedCommit", 15, 100, 20270101}),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

struct ExportKillCase {
  const char* name;
  int stepPauseMs;  // as in KillCase: widens the export's step boundaries
  quint32 seed;
};

class ExportKilledAtRandom : public CrashTest, public ::testing::WithParamInterface<ExportKillCase> {};

// An export killed at any moment of its run: the next start removes the partial archive beside
// the target and the note that names it, the library stays exactly as it was, and the target
// is either missing or a whole archive.
TEST_P(ExportKilledAtRandom, LeavesNoPartialArchiveAndTheLibraryAsItWas) {
  ASSERT_FALSE(childPath().isEmpty());
  const ExportKillCase& c = GetParam();
  buildSampleLibrary();
  const auto before = treeState(root());
  const QString target = out("killed.vantelobackup");
  const QString folder = QFileInfo(target).absolutePath();
  QElapsedTimer timer;
  timer.start();
  ASSERT_EQ(runChild({"export", root(), target}, -1, c.stepPauseMs), 0);
  const int fullRunMs = std::max<int>(20, static_cast<int>(timer.elapsed()));
  ASSERT_TRUE(QFile::remove(target));

  QRandomGenerator random(c.seed);
  int partialLeft = 0;
  int complete = 0;
  for (int run = 0; run < 60; ++run) {
    SCOPED_TRACE(run);
    const int delay = static_cast<int>(random.bounded(fullRunMs * 120 / 100));
    runChild({"export", root(), target}, delay, c.stepPauseMs);
    if (!QDir(folder).entryList({"*.partial"}, QDir::Files | QDir::Hidden).isEmpty()) ++partialLeft;

    LibraryBackupService service(root());
    EXPECT_NO_THROW(vantelo::test::await(service.settleInterruptedWork()));
    EXPECT_EQ(QDir(folder).entryList({"*.partial"}, QDir::Files | QDir::Hidden), QStringList{});
    EXPECT_EQ(treeState(root()), before) << "the export changed the library or left its note";
    if (QFileInfo::exists(target)) {
      ++complete;
      LibraryBackupService elsewhere(_dir.filePath("elsewhere/vantelo"));
      BackupPreview preview;
      EXPECT_NO_THROW(preview = vantelo::test::await(elsewhere.inspect(target)));
      EXPECT_EQ(preview.packsInBackup, 2);
      ASSERT_TRUE(QFile::remove(target));
    }
    if (HasFailure()) break;
  }
  // Kills landed inside the export and after it: the moments spread over the whole run.
  EXPECT_GT(partialLeft, 0);
  EXPECT_GT(complete, 0);
  std::printf("export kills (%s): %d left a partial archive, %d after the archive was complete\n", c.name, partialLeft,
              complete);
}

INSTANTIATE_TEST_SUITE_P(Kills, ExportKilledAtRandom,
                         ::testing::Values(ExportKillCase{"OwnPace", 0, 20261230},
                                           ExportKillCase{"WidenedSteps", 10, 20261229}),
                         [](const ::testing::TestParamInfo<ExportKillCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
