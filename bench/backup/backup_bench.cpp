// Backup throughput beside standard tools, on a generated library (default about 2 GiB in 20
// files, a pack per file):
//   backup_bench all DIR [--mb TOTAL] [--files N] [--runs R]
//       generates DIR/lib/vantelo, then times in one run, alternating, R times each:
//       export            vs  openssl dgst -sha256 of every media file, then cat of them all into one file
//                             (also with `sync` of that file, since the export flushes its archive)
//       restore (empty)   vs  cp -a of the library, then openssl dgst -sha256 of the archive (also + sync)
//       estimate          (checked to equal the size of the archive the export wrote)
//   backup_bench generate DIR [--mb TOTAL] [--files N]
//   backup_bench export ROOT TARGET | restore ARCHIVE ROOT | estimate ROOT
//       one operation, for timing the whole process from outside.
// Figures are medians; throughput counts the media bytes.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <stdexcept>
#include <vector>

#include "core/async/blocking_wait.h"
#include "core/errors.h"
#include "core/json/json_io.h"
#include "features/library_backup/fs_probe.h"
#include "features/library_backup/library_backup_service.h"

namespace {

using vantelo::Json;

// Blocks the calling thread until the task has finished and hands back its result, so a coroutine
// can be timed by seconds() like a plain call.
template <typename T>
T run(QCoro::Task<T> task) {
  return vantelo::blockingWait(std::move(task));
}

// `bytes` is the sum of the sizes asked for. It covers the videos and leaves out packs_index.json,
// and report() divides it by the times to get the throughput.
struct Library {
  QString root;
  QStringList files;
  qint64 bytes = 0;
};

// Builds a library the backup service can open: `count` videos and the index that lists them.
// Videos that already have the right size are kept, so a second call on the same directory is
// quick, while the index is written anew.
Library generate(const QString& dir, qint64 totalMb, int count) {
  Library lib;
  lib.root = dir + "/lib/vantelo";
  QDir().mkpath(lib.root + "/pack_videos");
  // The integer division drops the remainder: 2048 MiB in 20 files gives 107374182 bytes a file,
  // 2147483640 in all, 8 bytes short of the total asked for.
  const qint64 each = totalMb * 1024 * 1024 / count;
  std::vector<char> block(1 << 20);
  // State of a xorshift generator. It has to start non-zero, since shifts and xors of zero stay
  // zero; the fixed start makes a fresh library the same from run to run.
  quint64 x = 88172645463325252ull;
  Json packs = Json::array();
  for (int i = 0; i < count; ++i) {
    const QString path = QStringLiteral("%1/pack_videos/pack_%2.mp4").arg(lib.root).arg(1700000000000LL + i);
    lib.files << path;
    lib.bytes += each;
    Json pack = Json::object();
    // The id and the video's file name are built from the same number, so pack_1700000000003
    // belongs to pack_1700000000003.mp4.
    pack["id"] = QStringLiteral("pack_%1").arg(1700000000000LL + i).toStdString();
    pack["title"] = QStringLiteral("舞段 %1").arg(i).toStdString();
    pack["videoPath"] = path.toStdString();
    pack["createdAt"] = "2026-01-02T03:04:05.000";
    packs.push_back(pack);
    // Comes after the index entry and the byte count, so a video that is kept still appears in
    // both.
    if (QFileInfo(path).size() == each) continue;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write library");
    // The block is refilled before every write, so the data does not repeat from one MiB to the
    // next. The last write of a file may be shorter: 107374182 bytes are 102 full blocks and one
    // of 419430 bytes.
    for (qint64 left = each; left > 0;) {
      for (size_t k = 0; k < block.size(); k += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(block.data() + k, &x, 8);
      }
      const qint64 n = std::min<qint64>(left, static_cast<qint64>(block.size()));
      f.write(block.data(), n);
      left -= n;
    }
  }
  QFile index(lib.root + "/packs_index.json");
  if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write index");
  index.write(QByteArray::fromStdString(vantelo::dumpJson(packs)));
  return lib;
}

double seconds(const std::function<void()>& work) {
  QElapsedTimer timer;
  timer.start();
  work();
  return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// Standard output is discarded and errors reach the console. A non-zero exit throws, so a
// reference command that failed is not timed as a quick one. The wait has no limit, because
// QProcess's default of 30 s could cut a large copy short.
void shell(const QString& command) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.start("sh", {"-c", command});
  p.waitForFinished(-1);
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    throw std::runtime_error("command failed: " + command.toStdString());
  }
}

QString quoted(const QStringList& paths) {
  QStringList out;
  for (const QString& p : paths) out << "'" + p + "'";
  return out.join(' ');
}

// Sorts its own copy and needs at least one value. With an even count it takes the upper of the
// middle two: of four values, the third smallest.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Both sides handle the same bytes, so the throughput ratio is the reference's time over ours: 2 s
// against 3 s prints 1.50, and above 1 the service is faster.
void report(const char* name, const std::vector<double>& ours, const char* refName, const std::vector<double>& ref,
            qint64 bytes) {
  const double a = median(ours);
  const double b = median(ref);
  const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
  std::printf("%-16s %8.3f s %8.0f MiB/s | %-44s %8.3f s %8.0f MiB/s | throughput ratio %.2f\n", name, a, mib / a,
              refName, b, mib / b, b / a);
}

int all(const QString& dir, qint64 mb, int files, int runs) {
  const Library lib = generate(dir, mb, files);
  const QString archive = dir + "/out/library.vantelobackup";
  const QString catFile = dir + "/out/cat.bin";
  const QString restoreParent = dir + "/restore";
  const QString restoreRoot = restoreParent + "/vantelo";
  const QString cpCopy = dir + "/cp/vantelo";
  QDir().mkpath(dir + "/out");
  vantelo::LibraryBackupService source(lib.root);
  std::printf("library: %d files, %.1f MiB\n", static_cast<int>(lib.files.size()),
              static_cast<double>(lib.bytes) / (1024.0 * 1024.0));

  std::vector<double> exportT, catT, catSyncT, restoreT, cpT, cpSyncT, estimateT;
  // OpenSSL's digest uses the processor's SHA instructions, like ours; Debian's sha256sum does not.
  const QString refExport = "openssl dgst -sha256 " + quoted(lib.files) + " >/dev/null && cat " + quoted(lib.files) +
                            " > '" + catFile + "'";
  const QString refRestore = "cp -a '" + lib.root + "' '" + cpCopy + "' && openssl dgst -sha256 '" + archive +
                             "' >/dev/null";
  qint64 estimate = 0;
  // With `runs` at 3 the loop makes four passes and keeps three. Each pass times every variant
  // once, so a slow spell of the machine falls on both sides.
  for (int i = 0; i <= runs; ++i) {  // run 0 warms the page cache and is not counted
    QFile::remove(archive);
    const double e = seconds([&] { run(source.exportTo(archive)); });
    QFile::remove(catFile);
    const double c = seconds([&] { shell(refExport); });
    QFile::remove(catFile);
    const double cs = seconds([&] { shell(refExport + " && sync '" + catFile + "'"); });
    // The clean-up between the timed steps stays outside seconds(). Removing the parent makes sure
    // the restore meets no library at its root.
    vantelo::backup::removeTree(restoreParent);
    vantelo::LibraryBackupService target(restoreRoot);
    const double r = seconds([&] { run(target.restore(archive)); });
    vantelo::backup::removeTree(dir + "/cp");
    // `cp -a` needs the parent directory to exist and the target not to: if DIR/cp/vantelo were
    // left over, the copy would land inside it as vantelo/vantelo.
    QDir().mkpath(dir + "/cp");
    const double p = seconds([&] { shell(refRestore); });
    vantelo::backup::removeTree(dir + "/cp");
    QDir().mkpath(dir + "/cp");
    // `sync -f` flushes the whole file system that holds the copy, as the copy is many files; the
    // export's reference syncs its one output file.
    const double ps = seconds([&] { shell(refRestore + " && sync -f '" + dir + "/cp'"); });
    const double s = seconds([&] { estimate = run(source.estimateExportBytes()); });
    if (i == 0) continue;
    exportT.push_back(e);
    catT.push_back(c);
    catSyncT.push_back(cs);
    restoreT.push_back(r);
    cpT.push_back(p);
    cpSyncT.push_back(ps);
    estimateT.push_back(s);
  }
  report("export", exportT, "openssl dgst files + cat files > one", catT, lib.bytes);
  report("export", exportT, "openssl dgst files + cat files > one + sync", catSyncT, lib.bytes);
  report("restore (empty)", restoreT, "cp -a library + openssl dgst archive", cpT, lib.bytes);
  report("restore (empty)", restoreT, "cp -a library + openssl dgst archive + sync", cpSyncT, lib.bytes);
  // The archive of the last pass is still on disk, because it is removed at the start of a pass,
  // and `estimate` also holds that pass's value. A difference makes the exit status 1, so the
  // benchmark doubles as a check.
  const qint64 archiveSize = QFileInfo(archive).size();
  std::printf("estimate         %8.4f s  = %lld bytes; archive written: %lld bytes (%s)\n", median(estimateT),
              static_cast<long long>(estimate), static_cast<long long>(archiveSize),
              estimate == archiveSize ? "equal" : "DIFFERENT");
  return estimate == archiveSize ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments().mid(1);
  // Takes the name and its value out of `args`, so the tests on args.size() below see the
  // positional arguments alone. A name at the very end without a value stays in, which makes those
  // tests fail and prints the usage.
  auto option = [&](const QString& name, qint64 fallback) {
    const int at = args.indexOf(name);
    if (at < 0 || at + 1 >= args.size()) return fallback;
    const qint64 v = args[at + 1].toLongLong();
    args.remove(at, 2);
    return v;
  };
  const qint64 mb = option("--mb", 2048);
  const int files = static_cast<int>(option("--files", 20));
  const int runs = static_cast<int>(option("--runs", 3));
  try {
    // At least one counted run is forced, since run 0 is dropped and median() cannot take an empty
    // list.
    if (args.size() == 2 && args[0] == "all") return all(args[1], mb, files, std::max(1, runs));
    if (args.size() == 2 && args[0] == "generate") {
      generate(args[1], mb, files);
      return 0;
    }
    if (args.size() == 3 && args[0] == "export") {
      vantelo::LibraryBackupService s(args[1]);
      QFile::remove(args[2]);
      run(s.exportTo(args[2]));
      return 0;
    }
    if (args.size() == 3 && args[0] == "restore") {
      vantelo::LibraryBackupService s(args[2]);
      // Removes the directory that holds ROOT with everything in it, not just ROOT, so ROOT needs
      // a parent of its own: for /tmp/r/vantelo all of /tmp/r goes.
      vantelo::backup::removeTree(QFileInfo(args[2]).absolutePath());
      run(s.restore(args[1]));
      return 0;
    }
    if (args.size() == 2 && args[0] == "estimate") {
      vantelo::LibraryBackupService s(args[1]);
      std::printf("%lld\n", static_cast<long long>(run(s.estimateExportBytes())));
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", vantelo::errorText(e).toUtf8().constData());
    return 1;
  }
  std::fprintf(stderr, "usage: backup_bench all|generate DIR [--mb N] [--files N] [--runs N]\n");
  return 64;
}
