// The real camera, recorder and take repository in a child process killed with SIGKILL at
// random moments while a take is recorded and saved: at the next start every take in the index
// has a complete, playable video, no recovery note is left for a take whose camera file was
// complete, and no index entry points at a missing or empty video.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>

#include "features/recording/data/local_take_repository.h"
#include "features/recording/data/take_recovery_note.h"
#include "support/test_support.h"

namespace vantelo::test {
namespace {

int videoFrames(const QString& file) {
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"),
              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
               QStringLiteral("-select_streams"), QStringLiteral("v"), QStringLiteral("-show_entries"),
               QStringLiteral("stream=nb_read_frames"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
  probe.waitForFinished(30000);
  return QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toInt();
}

TEST(TakeCrash, KilledAnywhereLeavesOnlyCompleteTakes) {
  const QString writer = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("take_crash_writer"));
  QTemporaryDir dir;
  const QString root = dir.filePath("library");
  const QString cameraDir = dir.filePath("camera");
  QRandomGenerator random(20261231);
  int completed = 0, killed = 0;
  for (int run = 0; run < 50; ++run) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(writer, {root, cameraDir});
    ASSERT_TRUE(child.waitForStarted(10000));
    const int killAfterMs = int(random.bounded(1400));
    if (!child.waitForFinished(killAfterMs)) {
      ::kill(pid_t(child.processId()), SIGKILL);
      child.waitForFinished(10000);
      ++killed;
    } else if (child.exitCode() == 0) {
      ++completed;
    }
  }
  // The next start: the repository finishes what a kill interrupted.
  LocalTakeRepository::Options options;
  options.root = root;
  LocalTakeRepository takes(options);
  const QList<PracticeTake> stored = await(takes.listForPack(QStringLiteral("pack_1")));
  EXPECT_GE(int(stored.size()), completed);
  for (const PracticeTake& take : stored) {
    const QFileInfo video(take.videoPath());
    ASSERT_TRUE(video.isFile()) << take.videoPath().toStdString();
    EXPECT_GT(video.size(), 0);
    EXPECT_GT(videoFrames(take.videoPath()), 0) << "playable: " << take.videoPath().toStdString();
  }
  // A note left behind may only name a camera file that is gone: the recording's own file was
  // then never complete enough to be saved.
  const QDir notes(QDir(root).filePath(QStringLiteral("recording_recovery")));
  for (const QString& name : notes.entryList({QStringLiteral("*.json")}, QDir::Files)) {
    const TakeRecoveryNote note = TakeRecoveryNote::decode(readFile(notes.filePath(name)));
    const QString source = note.pendingSourcePath.value_or(note.take.videoPath());
    EXPECT_FALSE(QFileInfo(source).size() > 0) << "a note for a complete camera file: " << name.toStdString();
  }
  std::printf("runs: %d completed, %d killed, %lld takes stored\n", completed, killed, qlonglong(stored.size()));
}

}  // namespace
}  // namespace vantelo::test
