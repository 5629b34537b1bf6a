// Several processes on one library: the program's library code (this test process, through
// LocalPackRepository as the program uses it) and vantelo-cli imports, renames, deletes and a
// restore, all at once. Every change that reports success is in the index with its own media
// file; every reported failure changed nothing. A command that cannot have the library's lock
// refuses as "library_busy".
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "core/fs/library_lock.h"
#include "core/json/json_io.h"
#include "features/media_library/data/repositories/local_pack_repository.h"
#include "support/test_support.h"

using namespace vantelo;

namespace {

constexpr int kRunTimeoutMs = 120000;
const QString kBusy = QStringLiteral("library_busy: 练习库正被另一个 Vantelo 进程使用，请稍后再试");

struct CliRun {
  int status = -1;
  QString out;
  QString err;
};

class CliSharing : public ::testing::Test {
 protected:
  void SetUp() override {
    // A real (tiny) video, so that an import that checks its source accepts it.
    video = dir.filePath("in/clip.mp4");
    QDir().mkpath(dir.filePath("in"));
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t", "1",
                            "-pix_fmt", "yuv420p", video});
    if (!ffmpeg.waitForStarted() || !ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
      GTEST_SKIP() << "ffmpeg cannot make the test video";
    }
    QDir().mkpath(dir.filePath("home"));
  }

  // A vantelo-cli process with its own HOME, waiting `lockTimeoutMs` for a busy library.
  std::unique_ptr<QProcess> start(QStringList args, int lockTimeoutMs = kRunTimeoutMs, const QString& on = {}) {
    args << "--root" << (on.isEmpty() ? root : on);
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.filePath("home"));
    env.insert("VANTELO_LOCK_TIMEOUT_MS", QString::number(lockTimeoutMs));
    process->setProcessEnvironment(env);
    process->start(QStringLiteral(VANTELO_CLI), args);
    EXPECT_TRUE(process->waitForStarted());
    return process;
  }
  static CliRun finish(QProcess& process) {
    if (process.state() != QProcess::NotRunning) {
      EXPECT_TRUE(process.waitForFinished(kRunTimeoutMs));
    }
    return CliRun{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                  QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
                  QString::fromUtf8(process.readAllStandardError()).trimmed()};
  }
  CliRun cli(const QStringList& args, int lockTimeoutMs = kRunTimeoutMs, const QString& on = {}) {
    auto process = start(args, lockTimeoutMs, on);
    return finish(*process);
  }
  DancePack importedByCli(const QString& title, const QString& on = {}) {
    const CliRun r = cli({"library", "import", "--title", title, video}, kRunTimeoutMs, on);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    return DancePack::fromJson(parseJson(r.out.toStdString()));
  }
  QList<DancePack> stored() const {
    return LocalPackRepository::decodeIndex(test::readFile(root + "/packs_index.json"));
  }
  static std::optional<DancePack> find(const QList<DancePack>& list, const QString& id) {
    for (const DancePack& pack : list) {
      if (pack.id == id) return pack;
    }
    return std::nullopt;
  }
  // The program's library: the repository the program keeps for its whole run.
  std::unique_ptr<LocalPackRepository> program() {
    LocalPackRepository::Options options;
    options.root = root;
    return std::make_unique<LocalPackRepository>(options);
  }

  QTemporaryDir dir;
  QString root = dir.filePath("lib/vantelo");
  QString video;
};

TEST_F(CliSharing, TheProgramsNextWriteKeepsThePackACommandImported) {
  auto app = program();
  test::await(app->load());
  DancePack own;
  own.id = "pack_1";
  test::await(app->upsert(own));
  const DancePack theirs = importedByCli("from the command line");
  // The program still holds its list of before the import; its next progress write must not
  // replace the index with that list.
  test::await(app->upsert(own.copyWith({.lastPositionMs = 1500})));
  const QList<DancePack> onDisk = stored();
  ASSERT_TRUE(find(onDisk, theirs.id)) << "the command's pack was dropped";
  EXPECT_EQ(find(onDisk, "pack_1")->lastPositionMs, 1500);
  EXPECT_TRUE(app->byId(theirs.id).has_value());
  // And a command run after the program's write sees both.
  const CliRun listed = cli({"library", "list"});
  ASSERT_EQ(listed.status, 0) << listed.err.toStdString();
  EXPECT_EQ(parseJson(listed.out.toStdString()).size(), 2u);
}

TEST_F(CliSharing, ChangesOfManyProcessesAtOnceAllLandOrReallyFail) {
  // Before: the program's pack, and two packs the commands will rename and delete.
  auto app = program();
  test::await(app->load());
  const DancePack own = test::await(app->importVideo(video, "the program's"));
  const QString ownId = own.id;
  const DancePack toRename = importedByCli("rename me");
  const DancePack toDelete = importedByCli("delete me");
  // An archive of another library, restored into this one while everything else runs.
  const QString other = dir.filePath("other/vantelo");
  const DancePack archived = importedByCli("from the archive", other);
  const CliRun exported = cli({"backup", "export", dir.filePath("other.vantelobackup")}, kRunTimeoutMs, other);
  ASSERT_EQ(exported.status, 0) << exported.err.toStdString();

  constexpr int kImports = 8;
  std::vector<std::unique_ptr<QProcess>> imports;
  for (int i = 0; i < kImports; ++i) {
    imports.push_back(start({"library", "import", "--title", QString("import %1").arg(i), video}));
  }
  auto rename = start({"library", "rename", toRename.id, "renamed"});
  auto remove = start({"library", "delete", toDelete.id});
  auto restore = start({"backup", "restore", exported.out});

  // The program writes its progress all the while, as the practice screen does every second.
  const auto running = [&] {
    for (const auto& p : imports) {
      if (p->state() != QProcess::NotRunning) return true;
    }
    return rename->state() != QProcess::NotRunning || remove->state() != QProcess::NotRunning ||
           restore->state() != QProcess::NotRunning;
  };
  int position = 0;
  int programFailures = 0;
  QElapsedTimer bound;
  bound.start();
  while (running() && bound.elapsed() < kRunTimeoutMs) {
    try {
      test::await(app->upsert(own.copyWith({.lastPositionMs = ++position})));
    } catch (const std::exception& error) {
      ++programFailures;
      ADD_FAILURE() << "the program's write failed: " << errorText(error).toStdString();
    }
    QCoreApplication::processEvents();
  }
  ASSERT_FALSE(running()) << "the commands did not end";
  // One more write of the program after all of them.
  test::await(app->upsert(own.copyWith({.lastPositionMs = ++position})));

  const QList<DancePack> onDisk = stored();
  QSet<QString> videos;
  for (const DancePack& pack : onDisk) {
    if (pack.videoPath.isEmpty()) continue;
    EXPECT_TRUE(QFileInfo(pack.videoPath).isFile()) << pack.id.toStdString() << " has no video";
    EXPECT_FALSE(videos.contains(pack.videoPath)) << "two packs on " << pack.videoPath.toStdString();
    videos.insert(pack.videoPath);
  }
  QSet<QString> ids;
  for (const DancePack& pack : onDisk) {
    EXPECT_FALSE(ids.contains(pack.id)) << "two packs with id " << pack.id.toStdString();
    ids.insert(pack.id);
  }

  int succeeded = 0;
  QStringList importErrors;
  for (int i = 0; i < kImports; ++i) {
    const CliRun r = finish(*imports[i]);
    const QString title = QString("import %1").arg(i);
    const bool inIndex = std::any_of(onDisk.begin(), onDisk.end(),
                                     [&](const DancePack& p) { return p.title == title; });
    if (r.status == 0) {
      ++succeeded;
      const DancePack reported = DancePack::fromJson(parseJson(r.out.toStdString()));
      const std::optional<DancePack> kept = find(onDisk, reported.id);
      ASSERT_TRUE(kept) << title.toStdString() << " reported success but is not in the index";
      EXPECT_EQ(kept->title, title);
      EXPECT_EQ(kept->videoPath, reported.videoPath);
    } else {
      EXPECT_EQ(r.status, 2) << r.err.toStdString();
      EXPECT_FALSE(r.err.isEmpty());
      importErrors << r.err;
      EXPECT_FALSE(inIndex) << title.toStdString() << " reported failure but is in the index";
    }
  }
  const CliRun restored = finish(*restore);
  const CliRun renamed = finish(*rename);
  const CliRun deleted = finish(*remove);
  // Nothing here gives a reason to fail but the restore, which stops when the library changes
  // under it; every other command must have had its turn.
  EXPECT_EQ(succeeded, kImports) << importErrors.join(u'\n').toStdString();
  ASSERT_EQ(renamed.status, 0) << renamed.err.toStdString();
  ASSERT_EQ(deleted.status, 0) << deleted.err.toStdString();
  ASSERT_TRUE(find(onDisk, toRename.id));
  EXPECT_EQ(find(onDisk, toRename.id)->title, "renamed");
  EXPECT_FALSE(find(onDisk, toDelete.id));
  EXPECT_FALSE(QFileInfo::exists(toDelete.videoPath));
  if (restored.status == 0) {
    EXPECT_TRUE(find(onDisk, archived.id)) << "the restore reported success but its pack is missing";
  } else {
    EXPECT_EQ(restored.status, 2);
    EXPECT_TRUE(restored.err.startsWith("library_changed: ") || restored.err.startsWith("library_busy: "))
        << restored.err.toStdString() << " status " << restored.status;
    EXPECT_FALSE(find(onDisk, archived.id)) << "the restore reported failure but its pack is in the index";
  }
  ASSERT_TRUE(find(onDisk, ownId));
  EXPECT_EQ(find(onDisk, ownId)->lastPositionMs, position);
  EXPECT_EQ(programFailures, 0);
  // The program's list is the file's: it shows every other process's packs.
  EXPECT_EQ(app->packs(), onDisk);
}

struct BusyCommand {
  const char* name;
  QStringList args;  // "ID" stands for the library's pack, "ARCHIVE" for an archive
};
class CliBusy : public CliSharing, public ::testing::WithParamInterface<BusyCommand> {};

TEST_P(CliBusy, ACommandRefusesWhileAnotherProcessHoldsTheLibrary) {
  const DancePack pack = importedByCli("held");
  const QString archive = dir.filePath("held.vantelobackup");
  const QString other = dir.filePath("other/vantelo");
  importedByCli("elsewhere", other);
  ASSERT_EQ(cli({"backup", "export", archive}, kRunTimeoutMs, other).status, 0);
  const QByteArray before = test::readFile(root + "/packs_index.json");
  const QStringList videosBefore = QDir(root + "/pack_videos").entryList(QDir::Files | QDir::Hidden);

  QStringList args;
  for (const QString& arg : GetParam().args) {
    args << (arg == "ID" ? pack.id : arg == "ARCHIVE" ? archive : arg == "VIDEO" ? video : arg);
  }
  CliRun r;
  {
    std::optional<LibraryLock> held = LibraryLock::tryAcquire(root);
    ASSERT_TRUE(held.has_value());
    r = cli(args, 200);
  }
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, kBusy);
  EXPECT_TRUE(r.out.isEmpty());
  EXPECT_EQ(test::readFile(root + "/packs_index.json"), before);
  EXPECT_EQ(QDir(root + "/pack_videos").entryList(QDir::Files | QDir::Hidden), videosBefore);
  // Once the lock is free the same command goes through.
  EXPECT_EQ(cli(args).status, 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, CliBusy,
                         ::testing::Values(BusyCommand{"Import", {"library", "import", "VIDEO"}},
                                           BusyCommand{"Rename", {"library", "rename", "ID", "new"}},
                                           BusyCommand{"Delete", {"library", "delete", "ID"}},
                                           BusyCommand{"Restore", {"backup", "restore", "ARCHIVE"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
