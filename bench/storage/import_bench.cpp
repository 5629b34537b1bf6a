// importVideo of a large file beside `cp` of the same file to the same disk, in one run.
//   bench_storage_import [SIZE_MIB=1024] [ROUNDS=3] [DIR=.]
// Each round runs, in turn: `cp SRC DST`; `cp SRC DST && sync DST` (cp made as durable as the
// import, which flushes the copy to disk before the index refers to it); and importVideo. The
// source stays in the page cache for all three. Prints each time, the medians and the ratios of
// throughput (import ÷ cp).
#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <exception>
#include <vector>

#include "core/fs/durable_file.h"
#include "features/media_library/data/repositories/local_pack_repository.h"

extern char** environ;

using namespace vantelo;

namespace {

QCoro::Task<void> importOnce(LocalPackRepository* repo, QString source, QString* packId) {
  const DancePack pack = co_await repo->importVideo(source, QStringLiteral("bench"));
  *packId = pack.id;
}

void runTask(QCoro::Task<void>&& task) {
  QEventLoop loop;
  std::exception_ptr error;
  bool done = false;
  auto driver = [](QCoro::Task<void> t, std::exception_ptr* e, bool* d, QEventLoop* l) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (...) {
      *e = std::current_exception();
    }
    *d = true;
    l->quit();
  }(std::move(task), &error, &done, &loop);
  if (!done) loop.exec();
  if (error) std::rethrow_exception(error);
}

double runCommand(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  QElapsedTimer timer;
  timer.start();
  pid_t pid = -1;
  if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double seconds = timer.nsecsElapsed() / 1e9;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  const qint64 mib = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 1024;
  const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3;
  const QString dir = QDir(argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(".")).absolutePath() +
                      QStringLiteral("/storage_import_bench");
  QDir(dir).removeRecursively();
  fs::createDirectories(dir);
  const QString source = dir + QStringLiteral("/source.mov");
  {
    QFile out(source);
    if (!out.open(QIODevice::WriteOnly)) return 1;
    QByteArray block(1 << 20, '\0');
    for (qint64 m = 0; m < mib; ++m) {
      for (int i = 0; i < block.size(); i += 4096) block[i] = static_cast<char>((m * 131 + i) & 0xff);
      out.write(block);
    }
  }
  fs::syncFile(source);
  const double bytes = static_cast<double>(mib) * 1024 * 1024;
  const std::string src = source.toStdString();
  const std::string dst = (dir + QStringLiteral("/cp_copy.mov")).toStdString();

  LocalPackRepository::Options options;
  options.root = dir + QStringLiteral("/library");
  LocalPackRepository repo(options);
  runTask(repo.load());

  std::vector<double> cpTimes, cpSyncTimes, importTimes;
  std::printf("file: %lld MiB in %s\n", static_cast<long long>(mib), qPrintable(dir));
  for (int r = 0; r < rounds; ++r) {
    const double cp = runCommand({"cp", src, dst});
    ::unlink(dst.c_str());
    const double cpSync = runCommand({"sh", "-c", "cp \"$0\" \"$1\" && sync \"$1\"", src, dst});
    ::unlink(dst.c_str());
    QElapsedTimer timer;
    timer.start();
    QString packId;
    runTask(importOnce(&repo, source, &packId));
    const double import = timer.nsecsElapsed() / 1e9;
    runTask(repo.deletePack(packId));  // not timed: the next round starts from the same state
    if (cp < 0 || cpSync < 0) {
      std::fprintf(stderr, "cp failed\n");
      return 1;
    }
    cpTimes.push_back(cp);
    cpSyncTimes.push_back(cpSync);
    importTimes.push_back(import);
    std::printf("round %d: cp %.3f s (%.0f MiB/s)   cp+sync %.3f s (%.0f MiB/s)   importVideo %.3f s (%.0f MiB/s)\n",
                r + 1, cp, mib / cp, cpSync, mib / cpSync, import, mib / import);
  }
  const double cp = median(cpTimes), cpSync = median(cpSyncTimes), import = median(importTimes);
  std::printf("median: cp %.3f s, cp+sync %.3f s, importVideo %.3f s\n", cp, cpSync, import);
  std::printf("throughput ratio importVideo/cp: %.2f   importVideo/(cp+sync): %.2f\n", cp / import, cpSync / import);
  (void)bytes;
  QDir(dir).removeRecursively();
  return 0;
}
