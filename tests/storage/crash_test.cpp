// Kills a writer process with SIGKILL at random moments of its index writes, at least 200 times,
// and checks after every kill that the index is exactly one of the lists written (never a torn
// or mixed file) and that ".previous", when present, is a complete earlier list.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <thread>

#include "core/fs/durable_file.h"
#include "crash_lists.h"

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

Child spawnWriter(const QString& index) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  const QByteArray program = VANTELO_CRASH_WRITER;
  const QByteArray arg = QFile::encodeName(index);
  char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(arg.constData()), nullptr};
  Child child;
  if (::posix_spawn(&child.pid, program.constData(), &actions, nullptr, argv, environ) != 0) child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  child.out = fds[0];
  return child;
}

bool waitForReady(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 20000) <= 0) return false;
  char buffer[16];
  return ::read(fd, buffer, sizeof buffer) > 0;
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
  std::printf("%d kills, %d with a write in progress, index advanced %d times, last revision %d (seed %u)\n",
              kKills, killsWithPending, advanced, lastRevision, seed);
  // With 200 kills at random moments some must land inside a write, or the test proved nothing.
  EXPECT_GT(killsWithPending, 0);
  EXPECT_GT(lastRevision, 0);
}
