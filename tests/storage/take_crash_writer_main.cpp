// Child process of the take crash test: saves one take after another through
// LocalTakeRepository until it is killed. Each camera recording is written completely before
// its save starts, as the camera finalises its file before a save begins.
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include "core/fs/durable_file.h"
#include "features/recording/data/local_take_repository.h"
#include "take_crash_content.h"

using namespace vantelo;

namespace {

QCoro::Task<void> saveForever(LocalTakeRepository* repo, QString root, QString cameraDir) {
  // The first operation finishes whatever the previous (killed) writer left.
  const QList<PracticeTake> existing = co_await repo->listForPack(QStringLiteral("pack_1"));
  (void)::write(STDOUT_FILENO, "ready\n", 6);
  for (int n = existing.size() + 1; n < 100000 && ::getppid() != 1; ++n) {
    const QString camera = cameraDir + QStringLiteral("/rec_%1.mp4").arg(n);
    fs::writeFileSynced(camera, test::crashRecording(n));
    const PracticeTake take(PracticeTakeFields{.id = test::crashTakeId(n),
                                               .packId = QStringLiteral("pack_1"),
                                               .videoPath = camera,
                                               .referencePath = root + QStringLiteral("/pack_videos/pack_1.mp4"),
                                               .createdAt = DateTime::fromMicros(1717171717000000LL + n),
                                               .referenceStartMs = 0,
                                               .referenceEndMs = 1000});
    co_await repo->save(take);
  }
  QCoreApplication::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) return 64;
  const QString root = QString::fromLocal8Bit(argv[1]);
  const QString cameraDir = QString::fromLocal8Bit(argv[2]);
  fs::createDirectories(cameraDir);
  LocalTakeRepository::Options options;
  options.root = root;
  LocalTakeRepository repo(options);
  QTimer::singleShot(0, &app, [&repo, root, cameraDir]() { auto task = saveForever(&repo, root, cameraDir); });
  return app.exec();
}
