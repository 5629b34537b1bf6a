/*
 * Builds the practice screen the benchmarks drive and keeps alive what it borrows. The constructor
 * sets up playback, the timing channel, the camera factory and a repository in the temporary
 * library. ready() then stores a synthetic take, puts a pack naming it in an in-memory table,
 * opens the screen on that pack and waits for the result. The accessors in the header dereference
 * the screen and the take, so they hold only after ready() has returned true.
 */
#include "takes_rig.h"

#include <QDir>
#include <cstdio>
#include <qcoro/qcorotask.h>

#include "../common/event_loop_wait.h"
#include "core/async/run_detached.h"
#include "core/logging.h"

namespace vantelo::bench {

namespace {

// Replaces any entry with the same id. The pack is taken by value, so the coroutine owns its copy.
QCoro::Task<void> storeWrite(QHash<QString, DancePack>* packs, DancePack pack) {
  packs->insert(pack.id, pack);
  co_return;
}

// The take as the follow recorder writes it: its clock alignment correlates the camera's first
// frame with the reference's position at that moment and a later sample of the reference.
PracticeTake recordedTake(const QString& packId, const QString& video, const QString& reference) {
  constexpr qint64 captureHostUs = 1'000'000'000;
  // (10000 - 50) * 1000 = 9950000 us of reference time when the camera's first frame arrives.
  constexpr qint64 referenceAtCaptureUs = (kTakeStartMs - kCaptureLeadMs) * 1000;
  // Both later points lie on the same 0.7x line. The sample, 10 s of host time on, is at 9950000 +
  // 7000000 = 16950000 us of reference; the displayed start, 50 ms of reference on, comes 50000 /
  // 0.7 = 71428 us of host time after capture.
  const RecordingAlignment alignment(RecordingAlignmentFields{
      .captureHostUs = captureHostUs,
      .fileFirstFrameUs = 0,
      .referenceAtCaptureUs = referenceAtCaptureUs,
      .referenceSpeed = kTakeSpeed,
      .sampleHostUs = captureHostUs + 10'000'000,
      .sampleReferenceUs = referenceAtCaptureUs + qint64(10'000'000 * kTakeSpeed),
      .displayPositionUs = kTakeStartMs * 1000,
      .displayHostUs = captureHostUs + qint64(kCaptureLeadMs * 1000 / kTakeSpeed),
  });
  return PracticeTake(PracticeTakeFields{.id = QStringLiteral("take_bench"),
                                         .packId = packId,
                                         .videoPath = video,
                                         .referencePath = reference,
                                         .createdAt = DateTime::now(),
                                         .referenceStartMs = kTakeStartMs,
                                         .referenceEndMs = kTakeEndMs,
                                         .referenceSpeed = kTakeSpeed,
                                         .referenceMirrored = false,
                                         .selfieMirrored = true,
                                         .alignmentEstimated = false,
                                         .alignmentKnown = true,
                                         .manualOffsetSec = 0.0,
                                         .alignment = alignment});
}

// The take stored through the repository, as the recorder stores it.
QCoro::Task<void> saveTake(LocalTakeRepository* takes, PracticeTake take, std::optional<PracticeTake>* out,
                           bool* done) {
  // A failed save leaves the output empty but still sets the done flag, so ready() stops waiting
  // at once and tells the failure by the missing take.
  try {
    *out = co_await takes->save(std::move(take));
  } catch (...) {
    logCaught(lcPractice, "storing the benchmark's take");
  }
  *done = true;
}

}  // namespace

TakesRig::TakesRig(const QString& reference, const QString& takeVideo) : _reference(reference), _takeVideo(takeVideo) {
  // The media module installs this before it makes its first player.
  installPitchPreservingPlayback();
  registerPlaybackTimingComponent(_channels);
  // Registered by address, so the destructor has to clear it before the member goes.
  setCameraComponentFactory(&_cameras);
  LocalTakeRepository::Options options;
  options.root = _library.filePath(QStringLiteral("library"));
  _takes = std::make_shared<LocalTakeRepository>(options);
}

// The screen goes first, while the players' factory, the channels and the repository still exist;
// the event loop then runs so that asynchronous releases can end before the members are destroyed.
TakesRig::~TakesRig() {
  if (_screen) {
    _navigator.hide();
    delete _screen;
    runFor(500);  // the players' releases finish
  }
  setCameraComponentFactory(nullptr);
}

bool TakesRig::ready() {
  if (!_library.isValid()) {
    std::fprintf(stderr, "no temporary library\n");
    return false;
  }
  DancePack pack;
  pack.id = QStringLiteral("pack_takes_bench");
  pack.videoPath = _reference;
  pack.muted = false;
  bool saved = false;
  runDetached(saveTake(_takes.get(), recordedTake(pack.id, _takeVideo, _reference), &_take, &saved), lcPractice,
              "the benchmark's take");
  // The flag only says that the attempt ended; the take itself shows that it succeeded.
  if (!runUntil([&] { return saved; }, 30000) || !_take) {
    std::fprintf(stderr, "the take was not stored\n");
    return false;
  }
  // The take is the last follow recording: the ghost shows it.
  pack.lastFollowRecordingPath = _take->videoPath();
  // Must precede the screen, which is given only the pack's id and finds the pack through
  // packById.
  _packs.insert(pack.id, pack);

  PracticeServices services;
  services.packById = [this](const QString& id) -> std::optional<DancePack> {
    if (!_packs.contains(id)) return std::nullopt;
    return _packs.value(id);
  };
  services.upsertPack = [this](DancePack p) { return storeWrite(&_packs, std::move(p)); };
  services.channels = &_channels;
  services.takeRepository = _takes.get();
  services.takes = _takes;
  PracticeScreenConfig config;
  config.packId = pack.id;
  config.primaryPlayerFactory = [this]() -> std::unique_ptr<MediaPlayerController> {
    return std::make_unique<VideoPlayerAdapter>(std::nullopt, &_players, &_channels);
  };
  // runDrift casts its follower to CountingPlayer to read the counters; with another player type
  // it would report -1 seeks and rate changes.
  config.comparePlayerFactory = [this]() -> std::unique_ptr<MediaPlayerController> {
    return std::make_unique<CountingPlayer>(&_players, &_channels);
  };
  _screen = new PracticeScreen(config, services);
  _navigator.resize(1280, 800);
  _navigator.setRoot(new QWidget);
  _navigator.push(_screen);
  _navigator.show();
  // An open error ends the wait early; the second test separates success from both an error and a
  // timeout.
  if (!runUntil([&] { return controller()->ready() || controller()->openError(); }, 15000) || !controller()->ready()) {
    std::fprintf(stderr, "the pack did not open: %s\n",
                 qPrintable(controller()->openError().value_or(QStringLiteral("timeout"))));
    return false;
  }
  return true;
}

}  // namespace vantelo::bench
