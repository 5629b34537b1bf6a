// importVideo of a large file beside `cp` of the same file to the same disk, in one run.
//   bench_storage_import [SIZE_MIB=1024] [ROUNDS=3] [DIR=.]
// Each round runs: `cp SRC DST`; `cp SRC DST && sync DST` (cp made as durable as the import,
// which flushes the copy to disk before the index refers to it); importVideo; and, to show where
// the import's time goes, the kernel copy it uses without the flush (fs::copyFile, sync off).
// The order rotates from round to round, and every step starts after an untimed `sync`, so no
// step pays for the write-back of the one before. The source stays in the page cache for all.
// Prints each time, the medians and the ratios of throughput (import ÷ cp).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "core/fs/file_copy.h"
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
  const std::string src = source.toStdString();
  const std::string dst = (dir + QStringLiteral("/cp_copy.mov")).toStdString();

  LocalPackRepository::Options options;
  options.root = dir + QStringLiteral("/library");
  LocalPackRepository repo(options);
  runTask(repo.load());

  const QString copyTarget = dir + QStringLiteral("/kernel_copy.mov");
  enum Step { Cp, CpSync, Import, CopyOnly, kSteps };
  const char* names[kSteps] = {"cp", "cp+sync", "importVideo", "copy without flush"};
  std::vector<double> times[kSteps];
  auto timeStep = [&](int step) -> double {
    ::sync();  // untimed: nothing of the previous step is still being written back
    switch (step) {
      case Cp: {
        const double t = runCommand({"cp", src, dst});
        ::unlink(dst.c_str());
        return t;
      }
      case CpSync: {
        const double t = runCommand({"sh", "-c", "cp \"$0\" \"$1\" && sync \"$1\"", src, dst});
        ::unlink(dst.c_str());
        return t;
      }
      case Import: {
        QElapsedTimer timer;
        timer.start();
        QString packId;
        runTask(importOnce(&repo, source, &packId));
        const double t = timer.nsecsElapsed() / 1e9;
        runTask(repo.deletePack(packId));  // not timed: the next round starts from the same state
        return t;
      }
      default: {
        QElapsedTimer timer;
        timer.start();
        fs::copyFile(source, copyTarget, false);
        const double t = timer.nsecsElapsed() / 1e9;
        fs::removeFile(copyTarget);
        return t;
      }
    }
  };
  std::printf("file: %lld MiB in %s\n", static_cast<long long>(mib), qPrintable(dir));
  for (int r = 0; r < rounds; ++r) {
    std::printf("round %d:", r + 1);
    for (int i = 0; i < kSteps; ++i) {
      const int step = (i + r) % kSteps;
      const double t = timeStep(step);
      if (t < 0) {
        std::fprintf(stderr, "\n%s failed\n", names[step]);
        return 1;
      }
      times[step].push_back(t);
      std::printf("  %s %.3f s (%.0f MiB/s)", names[step], t, mib / t);
    }
    std::printf("\n");
  }
  std::printf("median:");
  for (int step = 0; step < kSteps; ++step) {
    const double t = median(times[step]);
    std::printf("  %s %.3f s (%.0f MiB/s)", names[step], t, mib / t);
  }
  std::printf("\n");
  const double cp = median(times[Cp]), cpSync = median(times[CpSync]), import = median(times[Import]);
  std::printf("throughput ratio importVideo/cp: %.2f   importVideo/(cp+sync): %.2f   copy without flush/cp: %.2f\n",
              cp / import, cpSync / import, cp / median(times[CopyOnly]));
  // The same ratios round by round (each round's steps ran close together), then their median:
  // steadier than the ratio of medians when the machine's speed drifts.
  std::vector<double> vsCp, vsCpSync;
  for (int r = 0; r < rounds; ++r) {
    vsCp.push_back(times[Cp][r] / times[Import][r]);
    vsCpSync.push_back(times[CpSync][r] / times[Import][r]);
  }
  std::printf("median of the rounds' ratios importVideo/cp: %.2f   importVideo/(cp+sync): %.2f\n", median(vsCp),
              median(vsCpSync));
  QDir(dir).removeRecursively();
  return 0;
}
