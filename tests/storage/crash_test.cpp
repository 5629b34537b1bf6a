// Kills a writer process with SIGKILL at random moments of its index writes, at least 200 times,
// and checks after every kill that the index is exactly one of the lists written (never a torn
// or mixed file) and that ".previous", when present, is a complete earlier list.
#include <algorithm>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <vector>

#include "core/fs/durable_file.h"
#include "crash_lists.h"
#include "features/recording/data/local_take_repository.h"
#include "infrastructure/storage/interrupted_leftovers.h"
#include "support/test_support.h"
#include "take_crash_content.h"

extern char** environ;

using namespace vantelo;

namespace {

// Reads the index file; fails the test when it does not hold exactly a list the writer wrote.
int checkedRevision(const QString& path, const char* what) {
  const QByteArray bytes = fs::readFile(path);
  Json list;
  try {
    list = parseJson(bytes.toStdString());
  } catch (const std::exception& e) {
    ADD_FAILURE() << what << " does not parse (" << bytes.size() << " bytes): " << e.what();
    return -1;
  }
  const int revision = test::crashRevision(list);
  EXPECT_GE(revision, 1) << what << " has no revision";
  if (revision >= 1) {
    EXPECT_EQ(bytes.toStdString(), dumpJson(test::crashList(revision))) << what << " is not list " << revision;
  }
  return revision;
}

struct Child {
  pid_t pid = -1;
  int out = -1;
};

Child spawnProgram(const QByteArray& program, const QList<QByteArray>& args) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv{const_cast<char*>(program.constData())};
  for (const QByteArray& arg : args) argv.push_back(const_cast<char*>(arg.constData()));
  argv.push_back(nullptr);
  Child child;
  if (::posix_spawn(&child.pid, program.constData(), &actions, nullptr, argv.data(), environ) != 0) child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  child.out = fds[0];
  return child;
}

Child spawnWriter(const QString& index) { return spawnProgram(VANTELO_CRASH_WRITER, {QFile::encodeName(index)}); }

bool waitForReady(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 20000) <= 0) return false;
  char buffer[16];
  return ::read(fd, buffer, sizeof buffer) > 0;
}

// The packs' ids, their videos' and covers' file names, as the index on disk has them.
struct IndexedLibrary {
  QStringList ids;
  QStringList videos;
  QStringList covers;
};

IndexedLibrary readIndexedLibrary(const QString& root) {
  IndexedLibrary library;
  const QString index = root + "/packs_index.json";
  if (!QFile::exists(index)) return library;
  const Json rows = parseJson(fs::readFile(index).toStdString());
  for (const Json& row : rows) {
    library.ids << QString::fromStdString(row.at("id").get<std::string>());
    library.videos << QFileInfo(QString::fromStdString(row.at("videoPath").get<std::string>())).fileName();
    if (row.contains("coverPath") && row["coverPath"].is_string()) {
      library.covers << QFileInfo(QString::fromStdString(row["coverPath"].get<std::string>())).fileName();
    }
  }
  library.videos.sort();
  library.covers.sort();
  return library;
}

QStringList filesIn(const QString& dir) {
  return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

}  // namespace

TEST(CrashSafety, AKilledWriterLeavesTheOldOrTheNewIndexNeverATornOne) {
  QTemporaryDir dir;
  const QString index = dir.filePath("packs_index.json");
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayMicros(0, 25000);
  RecordProperty("seed", std::to_string(seed));

  int lastRevision = 0;
  int killsWithPending = 0;
  int advanced = 0;
  constexpr int kKills = 200;
  for (int i = 0; i < kKills; ++i) {
    Child child = spawnWriter(index);
    ASSERT_GT(child.pid, 0) << "cannot start " << VANTELO_CRASH_WRITER;
    const bool ready = waitForReady(child.out);
    if (ready) std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
    ::kill(child.pid, SIGKILL);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    ::close(child.out);
    ASSERT_TRUE(ready) << "writer did not start (kill " << i << ")";
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer exited by itself with status " << WEXITSTATUS(status)
                                     << " (3: it found an unreadable index)";

    if (QFile::exists(index + ".pending")) ++killsWithPending;
    if (!QFile::exists(index)) {
      ASSERT_EQ(lastRevision, 0) << "the index disappeared after kill " << i;
      continue;
    }
    const int revision = checkedRevision(index, "packs_index.json");
    ASSERT_GE(revision, lastRevision) << "the index went back in time (seed " << seed << ")";
    if (revision > lastRevision) ++advanced;
    if (QFile::exists(index + ".previous")) {
      const int previous = checkedRevision(index + ".previous", "packs_index.json.previous");
      EXPECT_LT(previous, revision);
    }
    lastRevision = revision;
    if (HasFailure()) FAIL() << "after kill " << i << " (seed " << seed << ")";
  }
  std::printf("%d kills, %d with a write in progress, index advanced %d times, last revision %d (seed %u)\n", kKills,
              killsWithPending, advanced, lastRevision, seed);
  // With 200 kills at random moments some must land inside a write, or the test proved nothing.
  EXPECT_GT(killsWithPending, 0);
  EXPECT_GT(lastRevision, 0);
}

// Kills a process saving takes at random moments; after each kill the next operation's recovery
// must leave every indexed take with its complete video and no recovery note behind.
TEST(CrashSafety, AKilledTakeSaveIsCompletedByTheNextOperation) {
  QTemporaryDir dir;
  const QString root = dir.filePath("vantelo");
  const QString cameraDir = dir.filePath("tmp/vantelo_recordings");
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  // Kills land up to this long after the writer is ready. A slow machine (sanitizers, load) may
  // need longer than 30 ms for one whole save; the window then widens until saves complete and
  // kills land inside them, so the kills spread over whole saves on any machine.
  int windowMicros = 30000;
  RecordProperty("seed", std::to_string(seed));
  LocalTakeRepository::Options options;
  options.root = root;
  LocalTakeRepository repo(options);

  int notesFound = 0;
  int last = 0;
  constexpr int kKills = 120;
  for (int i = 0; i < kKills; ++i) {
    Child child = spawnProgram(VANTELO_TAKE_CRASH_WRITER, {QFile::encodeName(root), QFile::encodeName(cameraDir)});
    ASSERT_GT(child.pid, 0);
    const bool ready = waitForReady(child.out);
    if (ready) {
      std::uniform_int_distribution<int> delayMicros(0, windowMicros);
      std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
    }
    ::kill(child.pid, SIGKILL);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    ::close(child.out);
    ASSERT_TRUE(ready) << "writer did not start (kill " << i << ", seed " << seed << ")";
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer exited by itself with status " << WEXITSTATUS(status);

    if (!QDir(root + "/recording_recovery").entryList({"*.json"}, QDir::Files).isEmpty()) ++notesFound;
    const QList<PracticeTake> takes = test::await(repo.listForPack("pack_1"));
    EXPECT_TRUE(QDir(root + "/recording_recovery").entryList({"*.json"}, QDir::Files).isEmpty());
    ASSERT_GE(static_cast<int>(takes.size()), last) << "a take was lost (seed " << seed << ")";
    // Newest first: ids n, n-1, ..., 1, each with its complete recording.
    for (int k = 0; k < takes.size(); ++k) {
      const int n = static_cast<int>(takes.size()) - k;
      ASSERT_EQ(takes[k].id(), test::crashTakeId(n));
      ASSERT_EQ(takes[k].videoPath(), root + "/follow_recordings/" + test::crashTakeId(n) + ".mp4");
      ASSERT_EQ(test::readFile(takes[k].videoPath()), test::crashRecording(n))
          << "torn video of " << n << " after kill " << i << " (seed " << seed << ")";
    }
    last = static_cast<int>(takes.size());
    if ((i + 1) % 20 == 0 && (last == 0 || notesFound == 0)) windowMicros = std::min(windowMicros * 2, 2000000);
  }
  std::printf("%d kills, %d left a save to recover, %d takes stored, window %d µs (seed %u)\n", kKills, notesFound,
              last, windowMicros, seed);
  EXPECT_GT(notesFound, 0);  // some kills must have landed inside a save
  EXPECT_GT(last, 0);
}

// Kills a process importing a video at random moments of its import (the copy, the rename, the
// cover, the index write); after each kill the next start's clean-up must leave the library as
// it was or with the one new pack, every indexed video and cover whole, and not one side file,
// video or cover that the index does not name.
TEST(CrashSafety, AKilledImportLeavesTheOldOrTheNewLibraryAndNothingElse) {
  QTemporaryDir dir;
  const QString root = dir.filePath("vantelo");
  // The child's load looks for a library of an older version under HOME: an empty one here.
  ASSERT_TRUE(QDir().mkpath(dir.filePath("home")));
  qputenv("HOME", QFile::encodeName(dir.filePath("home")));
  QByteArray video(2 * 1024 * 1024 + 3, '\0');
  for (int i = 0; i < video.size(); ++i) video[i] = static_cast<char>((static_cast<unsigned>(i) * 2654435761u) >> 24);
  const QString source = test::writeFile(dir.filePath("source/dance.mp4"), video);
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  RecordProperty("seed", std::to_string(seed));
  // Kills land up to this long after the child is ready; the window adapts (below) so that the
  // kills spread over whole imports on a fast machine and a slow one alike.
  int windowMicros = 40000;

  IndexedLibrary last;
  int interrupted = 0;  // kills that left a side file or an unindexed file for the clean-up
  int imported = 0;     // runs whose import reached the index
  constexpr int kKills = 60;
  for (int i = 0; i < kKills; ++i) {
    SCOPED_TRACE("kill " + std::to_string(i) + ", seed " + std::to_string(seed));
    Child child = spawnProgram(VANTELO_IMPORT_CRASH_WRITER, {QFile::encodeName(root), QFile::encodeName(source)});
    ASSERT_GT(child.pid, 0);
    const bool ready = waitForReady(child.out);
    if (ready) {
      std::uniform_int_distribution<int> delayMicros(0, windowMicros);
      std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
    }
    ::kill(child.pid, SIGKILL);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    ::close(child.out);
    ASSERT_TRUE(ready) << "the importer did not start";
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << "the import failed with status " << WEXITSTATUS(status);

    const IndexedLibrary before = readIndexedLibrary(root);
    if (filesIn(root + "/pack_videos") != before.videos || filesIn(root + "/pack_covers") != before.covers) {
      ++interrupted;
    }
    removeInterruptedLeftovers(root);

    const IndexedLibrary now = readIndexedLibrary(root);
    if (now.ids != last.ids) {
      // The one new pack comes first.
      ASSERT_EQ(now.ids.size(), last.ids.size() + 1) << "neither the old nor the new library";
      ASSERT_EQ(now.ids.mid(1), last.ids) << "neither the old nor the new library";
      ++imported;
    }
    ASSERT_EQ(filesIn(root + "/pack_videos"), now.videos) << "side files or unindexed videos were left";
    ASSERT_EQ(filesIn(root + "/pack_covers"), now.covers) << "side files or unindexed covers were left";
    for (const QString& name : now.videos)
      ASSERT_EQ(test::readFile(root + "/pack_videos/" + name), video) << name.toStdString();
    for (const QString& name : now.covers) {
      ASSERT_TRUE(test::readFile(root + "/pack_covers/" + name).startsWith("cover of ")) << name.toStdString();
    }
    last = now;
    // Every ten kills the window moves towards what is missing: narrower while no kill has landed
    // inside an import yet (the imports finish first: on a fast disk one takes a few
    // milliseconds), wider while none has let an import finish.
    if ((i + 1) % 10 == 0) {
      if (interrupted == 0) {
        windowMicros = std::max(windowMicros / 4, 200);
      } else if (imported == 0) {
        windowMicros = std::min(windowMicros * 2, 2000000);
      }
    }
  }
  std::printf("%d kills, %d left work to clean up, %d imports reached the index, window %d µs (seed %u)\n", kKills,
              interrupted, imported, windowMicros, seed);
  EXPECT_GT(interrupted, 0);
  EXPECT_GT(imported, 0);
}
