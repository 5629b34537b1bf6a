// The application's start settles an interrupted restore before it reads the library index: a
// crash left the journal, the user's library moved aside and (in one case) the new library in
// its place; the first load must show the user's own records, never the half-committed ones.
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include "app/bootstrap.h"
#include "app/vantelo_app.h"
#include "backup_fixture.h"
#include "core/channel/channel_registry.h"
#include "features/library_backup/restore_paths.h"
#include "features/media_library/data/repositories/local_pack_repository.h"
#include "support/test_support.h"

using namespace vantelo;
using namespace vantelo::backup;
using namespace vantelo::backup::test;

namespace {

bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
  for (int waited = 0; waited < ms; waited += 5) {
    if (done()) return true;
    QTest::qWait(5);
  }
  return done();
}

QByteArray journalText(const QString& token, const char* phase) {
  return QByteArray(R"({"schemaVersion":1,"rootName":"vantelo","token":")") + token.toLatin1() +
         R"(","hadRoot":true,"phase":")" + phase + R"("})";
}

QStringList packIds(LocalPackRepository& packs) {
  QStringList ids;
  for (const DancePack& pack : packs.packs()) ids << pack.id;
  return ids;
}

class StartupRecovery : public BackupFixture {
 protected:
  // The user's library, as a crash left it: moved aside to the previous folder.
  void userLibraryMovedAside(const QString& token) {
    const QString previous = RestorePaths(root()).previous(token);
    writeBytes(previous + "/pack_videos/mine.mp4", "mine");
    writeJsonFile(previous + "/packs_index.json",
                  Json::array({packRow("pack_mine", root() + "/pack_videos/mine.mp4")}));
  }
  // The new library in the library folder (the staging folder had already been moved in).
  void newLibraryInPlace() {
    writeBytes(media("pack_videos/theirs.mp4"), "theirs");
    writeJsonFile(root() + "/packs_index.json", Json::array({packRow("pack_mine", media("pack_videos/mine.mp4")),
                                                             packRow("pack_theirs", media("pack_videos/theirs.mp4"))}));
  }

  // Starts the application on the library and waits for its first load to end.
  std::pair<QStringList, QString> start() {
    ChannelRegistry channels;
    VanteloApplication application({.channels = &channels, .fileDialogs = nullptr, .storageRoot = root()});
    std::unique_ptr<VanteloApp> app(application.createRoot());
    app->show();
    EXPECT_TRUE(waitUntil([&] { return !app->loading(); }));
    return {packIds(application.packs()), app->error()};
  }
};

TEST_F(StartupRecovery, NewLibraryInPlaceIsSetAsideAndTheUsersOwnIsLoaded) {
  const QString token(32, 'b');
  userLibraryMovedAside(token);
  newLibraryInPlace();
  writeBytes(RestorePaths(root()).journal(), journalText(token, "original_moved"));
  const auto [ids, error] = start();
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_EQ(ids, QStringList{"pack_mine"});
  EXPECT_EQ(vantelo::test::readFile(media("pack_videos/mine.mp4")), QByteArray("mine"));
  EXPECT_FALSE(QFileInfo::exists(RestorePaths(root()).journal()));
  EXPECT_FALSE(QFileInfo::exists(RestorePaths(root()).previous(token)));
  // The new library set aside by the recovery is work of the interrupted restore: the start's
  // clean-up removes it (the archive it came from is where it was), and only it.
  EXPECT_FALSE(QFileInfo::exists(RestorePaths(root()).stage(token)));
  EXPECT_TRUE(QDir(QFileInfo(root()).absolutePath())
                  .entryList({".vantelo-restore-*"}, QDir::AllEntries | QDir::Hidden)
                  .isEmpty());
}

TEST_F(StartupRecovery, LibraryFolderMissingAfterTheFirstRenameIsMovedBack) {
  const QString token(32, 'c');
  userLibraryMovedAside(token);
  writeBytes(RestorePaths(root()).stage(token) + "/pack_videos/theirs.mp4", "theirs");
  writeBytes(RestorePaths(root()).journal(), journalText(token, "prepared"));
  const auto [ids, error] = start();
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_EQ(ids, QStringList{"pack_mine"});
  EXPECT_FALSE(QFileInfo::exists(RestorePaths(root()).journal()));
  // Prepared only: the staging work goes.
  EXPECT_FALSE(QFileInfo::exists(RestorePaths(root()).stage(token)));
}

TEST_F(StartupRecovery, UnreadableJournalShowsTheErrorPageAndTouchesNothing) {
  const QString token(32, 'd');
  userLibraryMovedAside(token);
  newLibraryInPlace();
  // Another library folder's journal: not ours to act on.
  QByteArray foreign = journalText(token, "original_moved");
  foreign.replace("\"vantelo\"", "\"other\"");
  writeBytes(RestorePaths(root()).journal(), foreign);
  const auto before = treeState(home());
  const auto [ids, error] = start();
  EXPECT_EQ(error, VanteloApp::loadFailedText());
  EXPECT_TRUE(ids.isEmpty());
  EXPECT_EQ(treeState(home()), before);
}

}  // namespace
