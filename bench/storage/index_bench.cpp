// Loading and persisting a 2000-pack index through LocalPackRepository, beside a plain parse and
// dump of the same bytes with nlohmann::json in the same run.
//   bench_storage_index [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QTemporaryDir>
#include <clocale>
#include <exception>
#include <optional>

#include "bench_packs.h"
#include "core/fs/durable_file.h"
#include "features/media_library/data/repositories/local_pack_repository.h"

using namespace vantelo;

namespace {

// Shared by the library on disk and the in-memory lists, so the byte counts and timings refer to
// the same number of packs.
constexpr int kPacks = 2000;

// Wraps a task so that its end, normal or by exception, is recorded through the pointers. They
// refer to locals of run(), which must outlive this coroutine.
template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::exception_ptr* error, bool* done, QEventLoop* loop) {
  try {
    co_await std::move(task);
  } catch (...) {
    *error = std::current_exception();
  }
  *done = true;
  // Comes after the flag is set, so that the flag is already true when the loop returns.
  loop->quit();
}

// Blocks until the task ends, by turning a local event loop, and throws the task's exception again
// in the caller.
template <typename T>
void run(QCoro::Task<T>&& task) {
  QEventLoop loop;
  std::exception_ptr error;
  bool done = false;
  auto driver = drive<T>(std::move(task), &error, &done, &loop);
  // A task that finishes without suspending has already called quit() on a loop that was not
  // running, which has no effect; entering exec() then would wait forever.
  if (!done) loop.exec();
  if (error) std::rethrow_exception(error);
}

struct Library {
  // Declared before root, whose initializer uses it. The folder is deleted together with this
  // object.
  QTemporaryDir dir;
  QString root = dir.filePath("vantelo");
  QByteArray bytes;
  Library() {
    bytes = LocalPackRepository::encodeIndex(bench::benchPacks(kPacks));
    fs::createDirectories(root);
    fs::writeFileSynced(root + "/packs_index.json", bytes);
  }
  // Each call gives a new repository that has not loaded anything yet, so the caller has to run
  // load() before reading its packs.
  std::unique_ptr<LocalPackRepository> repository() {
    LocalPackRepository::Options options;
    options.root = root;
    return std::make_unique<LocalPackRepository>(options);
  }
};

// Built on the first call and shared by the benchmarks after that. Its bytes stay as first
// encoded, even when a benchmark writes the index again.
Library& library() {
  static Library lib;
  return lib;
}

// Creating and destroying the repository falls inside the timed loop along with load().
void RepositoryLoad(benchmark::State& state) {
  Library& lib = library();
  for (auto _ : state) {
    auto repo = lib.repository();
    run(repo->load());
    benchmark::DoNotOptimize(repo->packs().size());
  }
  state.SetBytesProcessed(state.iterations() * lib.bytes.size());
}

void NlohmannParse(benchmark::State& state) {
  Library& lib = library();
  for (auto _ : state) {
    // Parses from memory, so unlike RepositoryLoad this figure holds no file reading.
    Json parsed = Json::parse(lib.bytes.constData(), lib.bytes.constData() + lib.bytes.size());
    benchmark::DoNotOptimize(parsed.size());
  }
  state.SetBytesProcessed(state.iterations() * lib.bytes.size());
}

void RepositoryPersist(benchmark::State& state) {
  Library& lib = library();
  auto repo = lib.repository();
  run(repo->load());
  // Takes pack 1000, from the middle of the list. Loading and copying it stay outside the timed
  // loop.
  DancePack pack = repo->packs()[kPacks / 2];
  qint64 position = 0;
  for (auto _ : state) {
    // One progress write: the whole list is encoded and replaced durably.
    run(repo->upsert(pack.copyWith({.lastPositionMs = ++position})));
  }
  state.SetBytesProcessed(state.iterations() * lib.bytes.size());
}

void EncodeIndexOnly(benchmark::State& state) {
  const QList<DancePack> packs = bench::benchPacks(kPacks);
  for (auto _ : state) benchmark::DoNotOptimize(LocalPackRepository::encodeIndex(packs).size());
  // The rate uses the size of the shared index, which was encoded from the same packs.
  state.SetBytesProcessed(state.iterations() * library().bytes.size());
}

void NlohmannDump(benchmark::State& state) {
  Library& lib = library();
  // Parsed once ahead of the loop, so that only the dump is timed.
  const Json parsed = Json::parse(lib.bytes.constData(), lib.bytes.constData() + lib.bytes.size());
  for (auto _ : state) benchmark::DoNotOptimize(parsed.dump().size());
  state.SetBytesProcessed(state.iterations() * lib.bytes.size());
}

void SyncedWriteOfTheSameBytes(benchmark::State& state) {
  Library& lib = library();
  // A separate file beside the library's folder, so the index itself is left alone.
  const QString file = lib.dir.filePath("plain.json");
  for (auto _ : state) fs::writeFileSynced(file, lib.bytes);
  state.SetBytesProcessed(state.iterations() * lib.bytes.size());
}

// The two date-times of every pack of the index, read as the pack reader reads them, beside
// QDateTime's own reading of the same local texts (which looks the zone up on every call).
QStringList indexDateTexts() {
  // Each bench pack has both times set, so 2000 packs give 4000 texts.
  QStringList texts;
  for (const DancePack& p : bench::benchPacks(kPacks)) {
    texts.append(p.createdAt.toIso8601());
    if (p.updatedAt) texts.append(p.updatedAt->toIso8601());
  }
  return texts;
}

void LocalDateParse(benchmark::State& state) {
  const QStringList texts = indexDateTexts();
  for (auto _ : state) {
    qint64 sum = 0;
    // The result is dereferenced unchecked, which relies on tryParse() accepting what toIso8601()
    // wrote. Summing keeps the parsing from being optimized away.
    for (const QString& text : texts) sum += DateTime::tryParse(text)->microsSinceEpoch();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * texts.size());
}

void QDateTimeLocalParse(benchmark::State& state) {
  const QStringList texts = indexDateTexts();
  for (auto _ : state) {
    qint64 sum = 0;
    // This sum is in milliseconds and the one above in microseconds, so only the timings can be
    // compared, not the sums.
    for (const QString& text : texts) sum += QDateTime::fromString(text, Qt::ISODateWithMs).toMSecsSinceEpoch();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * texts.size());
}

// Wall time is used for the benchmarks that wait on an event loop or a synced write, since the
// thread's CPU time would leave that waiting out.
BENCHMARK(RepositoryLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(RepositoryPersist)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EncodeIndexOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(NlohmannDump)->Unit(benchmark::kMillisecond);
BENCHMARK(SyncedWriteOfTheSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LocalDateParse)->Unit(benchmark::kMillisecond);
BENCHMARK(QDateTimeLocalParse)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Must follow the application object, which on Unix adopts the environment's locale; the C
  // locale keeps the decimal point in printed numbers.
  std::setlocale(LC_NUMERIC, "C");
  benchmark::Initialize(&argc, argv);
  // Calling library() here also builds it before a benchmark starts, so its set-up enters no
  // timing.
  std::printf("index: %d packs, %lld bytes\n", kPacks, static_cast<long long>(library().bytes.size()));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
