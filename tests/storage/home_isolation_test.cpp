// Every test process runs with a home of its own: a library under the home it was started
// with is never read, and never copied into a test's library by the migration.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/fs/paths.h"
#include "features/media_library/data/repositories/local_pack_repository.h"
#include "support/test_support.h"

using namespace vantelo;
using namespace vantelo::test;

namespace {

// Set by the parent test below for the child run of this same program: the home folder it
// started the child with, holding a planted library.
constexpr const char* kPlantedHome = "VANTELO_TEST_PLANTED_HOME";

QString plantLibrary(const QString& home) {
  const QString library = home + "/Documents/vantelo";
  DancePack pack;
  pack.id = "pack_planted";
  pack.title = "planted";
  pack.videoPath = library + "/pack_videos/pack_planted.mp4";
  writeFile(library + "/packs_index.json", LocalPackRepository::encodeIndex({pack}));
  writeFile(pack.videoPath, "planted video");
  return library;
}

TEST(HomeIsolation, TheTestHomeIsAFreshTemporaryFolder) {
  const QString home = qEnvironmentVariable("HOME");
  ASSERT_FALSE(home.isEmpty());
  EXPECT_NE(home, originalHome());
  EXPECT_TRUE(home.startsWith(QDir::tempPath() + "/")) << home.toStdString();
  EXPECT_TRUE(QFileInfo(home).isDir());
  EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), home + "/Documents");
  EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), home + "/.config");
  // Programs the tests start see the same home.
  QProcess shell;
  shell.start("sh", {"-c", "printf %s \"$HOME\""});
  ASSERT_TRUE(shell.waitForFinished(10000));
  EXPECT_EQ(QString::fromLocal8Bit(shell.readAllStandardOutput()), home);
}

// The child's part of the test below (disabled in normal runs; the test below runs it in a
// child process started with HOME set to a folder holding a library): that library stays out
// of sight.
TEST(HomeIsolation, DISABLED_ChildSide) {
  const QString planted = qEnvironmentVariable(kPlantedHome);
  ASSERT_FALSE(planted.isEmpty()) << "runs as the child of PlantedLibraryUnderTheStartingHomeIsNotMigrated";
  EXPECT_EQ(originalHome(), planted);
  EXPECT_NE(qEnvironmentVariable("HOME"), planted);

  QTemporaryDir dir;
  for (const std::optional<QString>& root :
       {std::optional<QString>(dir.filePath("vantelo")), std::optional<QString>()}) {
    LocalPackRepository::Options options;
    options.root = root;
    LocalPackRepository repo(options);
    await(repo.load());
    EXPECT_TRUE(repo.packs().isEmpty()) << (root ? root->toStdString() : "default root");
    const QString used = await(repo.storageDirectory(false));
    EXPECT_FALSE(used.startsWith(planted)) << used.toStdString();
    EXPECT_FALSE(QFileInfo::exists(used + "/pack_videos/pack_planted.mp4"));
  }
}

TEST(HomeIsolation, PlantedLibraryUnderTheStartingHomeIsNotMigrated) {
  QTemporaryDir startingHome;
  const QString library = plantLibrary(startingHome.path());
  const QByteArray index = readFile(library + "/packs_index.json");

  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", startingHome.path());
  env.insert(kPlantedHome, startingHome.path());
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=HomeIsolation.DISABLED_ChildSide"});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString output = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
  // The planted library is as it was.
  EXPECT_EQ(readFile(library + "/packs_index.json"), index);
  EXPECT_EQ(QDir(startingHome.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"Documents"});
}

}  // namespace
