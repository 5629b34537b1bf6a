// Child process of the crash test: writes ever newer index lists through AtomicJsonStore until
// it is killed. It continues from the revision found on disk, so every run exercises the
// clean-up of what the killed run left behind.
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <cstdio>

#include "core/fs/durable_file.h"
#include "core/json/json_io.h"
#include "crash_lists.h"
#include "infrastructure/storage/atomic_json_store.h"

using namespace vantelo;

namespace {

QCoro::Task<void> writeForever(AtomicJsonStore* store, QString file, int revision) {
  // Bounded, so that a writer whose parent died stops on its own.
  for (int n = 0; n < 100000 && ::getppid() != 1; ++n) {
    co_await store->write(file, test::crashList(++revision));
  }
  QCoreApplication::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) return 64;
  const QString file = QString::fromLocal8Bit(argv[1]);
  int revision = 0;
  if (QFile::exists(file)) {
    try {
      revision = test::crashRevision(parseJson(fs::readFile(file).toStdString()));
    } catch (...) {
      return 3;  // the index is unreadable: exactly what must never happen
    }
    if (revision < 0) return 3;
  }
  AtomicJsonStore store;
  QTimer::singleShot(0, &app, [&store, file, revision]() {
    (void)::write(STDOUT_FILENO, "ready\n", 6);
    auto task = writeForever(&store, file, revision);
  });
  return app.exec();
}
