// A restore that commits while other writers are adding media to the library: a copy still
// being written keeps its path in the restored library, and a writer that starts while the
// restore has moved the library folder away waits for the lock instead of making a folder in
// its place.
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "backup_fixture.h"
#include "core/fs/file_lock.h"
#include "core/fs/library_lock.h"
#include "features/library_backup/backup_step_hook.h"
#include "features/library_backup/interrupted_work.h"
#include "features/library_backup/library_backup_service.h"
#include "features/library_backup/library_restore.h"
#include "features/library_backup/restore_paths.h"
#include "features/media_library/data/repositories/local_pack_repository.h"
#include "support/test_support.h"

using namespace vantelo;
using namespace vantelo::backup;
using namespace vantelo::backup::test;

namespace {

std::function<void(const char*)>* g_onStep = nullptr;
void stepHook(const char* step) {
  if (g_onStep) (*g_onStep)(step);
}

class RestoreBesideWriters : public BackupFixture {
 protected:
  void TearDown() override {
    setBackupStepHook(nullptr);
    g_onStep = nullptr;
    BackupFixture::TearDown();
  }
  // An archive of another library with one pack of its own.
  QString otherArchive() {
    const QString other = _dir.filePath("other/vantelo");
    writeBytes(other + "/pack_videos/pack_9.mp4", contentBytes(4096, 9));
    writeJsonFile(other + "/packs_index.json", Json::array({packRow("pack_9", other + "/pack_videos/pack_9.mp4")}));
    LibraryBackupService service(other);
    return vantelo::test::await(service.exportTo(out("other.vantelobackup"))).file;
  }
  static ino_t inodeOf(const QString& file) {
    struct stat st {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : 0;
  }
  static bool indexHas(const QString& root, const QString& id) {
    const QList<DancePack> packs = LocalPackRepository::decodeIndex(
        vantelo::test::readFile(root + "/packs_index.json"));
    return std::any_of(packs.begin(), packs.end(), [&](const DancePack& p) { return p.id == id; });
  }
};

TEST_F(RestoreBesideWriters, ACopyStillBeingWrittenKeepsItsPathInTheRestoredLibrary) {
  buildSampleLibrary();
  const QString archive = otherArchive();
  // Another writer's copy in progress: created and held, half written.
  const QString partial = root() + "/pack_videos/.live-copy.partial";
  fs::LockedFile writing = fs::openLockedForWriting(partial, O_EXCL);
  const QByteArray first = contentBytes(3000, 1);
  const QByteArray rest = contentBytes(2000, 2);
  ASSERT_EQ(::write(writing.fd(), first.constData(), first.size()), first.size());

  LibraryBackupService service(root());
  vantelo::test::await(service.restore(archive));
  ASSERT_TRUE(indexHas(root(), "pack_9"));

  // The writer goes on through its open file, and its path names that same file in the
  // library as it now is, so that it can rename it into place there.
  struct stat held {};
  ASSERT_EQ(::fstat(writing.fd(), &held), 0);
  EXPECT_EQ(inodeOf(partial), held.st_ino);
  ASSERT_EQ(::write(writing.fd(), rest.constData(), rest.size()), rest.size());
  EXPECT_EQ(vantelo::test::readFile(partial), first + rest);
  // The library as it was before keeps no second name of the copy.
  const QStringList work = QDir(QFileInfo(root()).absolutePath())
                               .entryList({".vantelo-restore-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QString& name : work) {
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(root()).absolutePath() + "/" + name + "/pack_videos/.live-copy.partial"))
        << name.toStdString();
  }
}

TEST_F(RestoreBesideWriters, AnImportStartedWhileTheLibraryIsMovedAwayLeavesItsPlaceToTheRestore) {
  buildSampleLibrary();
  const QString archive = otherArchive();
  const QString source = writeBytes(_dir.filePath("in/clip.mp4"), contentBytes(2048, 7));
  LocalPackRepository::Options options;
  options.root = root();
  options.lockTimeout = std::chrono::milliseconds(60);
  LocalPackRepository program(options);
  vantelo::test::await(program.load());

  // Between the two renames of the commit, the library folder does not exist; the restore
  // holds the library lock then.
  bool tried = false;
  QString importError;
  std::function<void(const char*)> action = [&](const char* step) {
    if (QString::fromLatin1(step) != QLatin1String("root_moved")) return;
    tried = true;
    EXPECT_FALSE(QFileInfo::exists(root()));
    try {
      vantelo::test::await(program.importVideo(source, "imported meanwhile"));
    } catch (const std::exception& error) {
      importError = errorText(error);
    }
    EXPECT_FALSE(QFileInfo::exists(root())) << "the import made a folder where the restored library goes";
  };
  g_onStep = &action;
  setBackupStepHook(&stepHook);
  // On this thread, so that the import runs while the restore waits in the hook.
  EXPECT_NO_THROW(restoreArchive(root(), archive, {}));
  setBackupStepHook(nullptr);
  ASSERT_TRUE(tried);
  EXPECT_EQ(importError, errorText(LibraryBusyError()));
  EXPECT_TRUE(indexHas(root(), "pack_9"));
  EXPECT_TRUE(indexHas(root(), "pack_1"));
  EXPECT_FALSE(QFileInfo::exists(RestorePaths(root()).journal()));
  // Once the restore is done the same import goes through, into the restored library.
  const DancePack imported = vantelo::test::await(program.importVideo(source, "imported after"));
  EXPECT_TRUE(imported.videoPath.startsWith(root() + "/pack_videos/"));
  EXPECT_TRUE(QFileInfo(imported.videoPath).isFile());
  EXPECT_TRUE(indexHas(root(), imported.id));
}

TEST_F(RestoreBesideWriters, TheCleanUpOfAnotherStartNeverTakesTheNewStagingFolderForAbandonedWork) {
  buildSampleLibrary();
  const QString archive = otherArchive();
  // The staging folder exists but is not locked yet; another process starting now settles the
  // library's interrupted work.
  bool tried = false;
  bool stageKept = false;
  QString settleError;
  const std::chrono::milliseconds timeoutBefore = LibraryLock::defaultTimeout();
  LibraryLock::setDefaultTimeout(std::chrono::milliseconds(60));
  std::function<void(const char*)> action = [&](const char* step) {
    if (QString::fromLatin1(step) != QLatin1String("stage_made")) return;
    tried = true;
    try {
      settleInterruptedWorkAt(root());
    } catch (const std::exception& error) {
      settleError = errorText(error);
    }
    const QStringList stages =
        QDir(QFileInfo(root()).absolutePath()).entryList({".vantelo-restore-*.stage"}, QDir::Dirs | QDir::Hidden);
    stageKept = stages.size() == 1;
  };
  g_onStep = &action;
  setBackupStepHook(&stepHook);
  EXPECT_NO_THROW(restoreArchive(root(), archive, {}));
  setBackupStepHook(nullptr);
  LibraryLock::setDefaultTimeout(timeoutBefore);
  ASSERT_TRUE(tried);
  EXPECT_TRUE(stageKept);
  // It waited for the restore's hold instead.
  EXPECT_EQ(settleError, errorText(LibraryBusyError()));
  EXPECT_TRUE(indexHas(root(), "pack_9"));
  EXPECT_TRUE(indexHas(root(), "pack_1"));
}

}  // namespace
