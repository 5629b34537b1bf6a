// Camera benchmarks on a lavfi test source paced in real time (640 × 480 at 30 fps unless
// VANTELO_CAMERA_INPUT names another), each figure beside the ffmpeg tool where it does the same:
//   camera_bench open [RUNS]        open to first preview frame (median), beside an ffmpeg process
//                                   reading its first frame of the same source
//   camera_bench record [RUNS]      recordVideo() to the first encoded frame's capture, and
//                                   stopRecording() to the finalised file (medians)
//   camera_bench cpu [SECONDS]      CPU share while previewing and while recording, beside
//                                   ffmpeg capturing (-re) and encoding the same with libx264
//                                   veryfast/zerolatency; and the longest UI-thread stall while
//                                   recording (a 1 ms timer's largest gap)
//   camera_bench drops [SECONDS]    frames recorded against the frames due; gaps longer than 1.5
//                                   frame intervals
//   camera_bench varying [SECONDS]  the file's duration (ffprobe) against the recording's wall
//                                   time with a source whose rate changes between 30 and 15 fps
//   camera_bench align [SECONDS]    a take recorded by the recorder (real camera, a reference
//                                   running on the steady clock): where its mapping puts
//                                   reference positions in the file against where the frames
//                                   captured at those moments really are, with and without the
//                                   take's clock alignment

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <qcoro/qcorotimer.h>
#include <sys/resource.h>
#include <vector>

#include "camera_input.h"
#include "features/recording/presentation/recording_view_model.h"
#include "infrastructure/media/recording/camera_recorder.h"
#include "support/fake_media_player.h"
#include "core/time/clock.h"
#include "ffmpeg_camera.h"

using namespace vantelo;
using camera::CameraInput;
using camera::FfmpegCamera;

namespace {

const QString kSteadyGraph = QStringLiteral("testsrc2=size=640x480:rate=30");
// In the even seconds mod(t,2) is below 1 and every frame passes; in the odd seconds the second
// term lets through the even frame numbers alone. Frame 45 at 1.5 s gives 0 + 0 and is dropped,
// frame 46 gives 0 + 1 and stays, so 30 fps alternates with 15.
const QString kVaryingGraph = QStringLiteral(
    "testsrc2=size=640x480:rate=30,select='lt(mod(t\\,2)\\,1)+not(mod(n\\,2))'");

// waitFor() runs an event loop until the task is done, so timers and queued calls of this thread
// go on meanwhile. longestStallMs() depends on that.
template <typename T>
T run(QCoro::Task<T> task) {
  return QCoro::waitFor(std::move(task));
}
void run(QCoro::Task<void> task) { QCoro::waitFor(std::move(task)); }

// A camera named by the environment wins over `graph`, including the varying graph that drops()
// passes in.
CameraInput input(const QString& graph = kSteadyGraph) {
  if (std::optional<CameraInput> env = camera::inputFromEnvironment()) return *env;
  return CameraInput{QStringLiteral("lavfi"), graph, std::nullopt, true};
}

// An empty list gives 0, which record() can meet when no run delivered a frame. With an even count
// the upper middle value is taken: of ten, the sixth smallest.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// User and system time together. RUSAGE_SELF covers all threads of this process; RUSAGE_CHILDREN
// covers child processes that have ended and been waited for.
double cpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Waits with the event loop running; a blocking sleep would hold up this thread's timers and count
// as a stall.
void wait(int ms) { run(QCoro::sleepFor(std::chrono::milliseconds(ms))); }

// Times the process from start to exit. `-frames:v 1` ends it after one frame and the null output
// discards that frame, so the figure also holds ffmpeg's own start-up and shutdown.
double ffmpegFirstFrameMs() {
  QElapsedTimer timer;
  timer.start();
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                QStringLiteral("-i"), kSteadyGraph, QStringLiteral("-frames:v"), QStringLiteral("1"),
                QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
  ffmpeg.waitForFinished(30000);
  return double(timer.nsecsElapsed()) / 1e6;
}

// Each run opens a new camera, and closing it falls outside the timer. The ffmpeg process follows
// once the camera is destroyed, so the two do not compete for the processor.
int open(int runs) {
  std::vector<double> ours, theirs;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer timer;
    timer.start();
    FfmpegCamera camera(input());
    run(camera.open());
    ours.push_back(double(timer.nsecsElapsed()) / 1e6);
    run(camera.destroy());
    theirs.push_back(ffmpegFirstFrameMs());
  }
  std::printf("open to first preview frame: %.1f ms (median of %d)   ffmpeg process to first frame: %.1f ms\n",
              median(ours), runs, median(theirs));
  return 0;
}

// The camera is opened once for all runs, so its opening is in neither figure. Subtracting the
// request time from a capture time relies on both being in microseconds of the same steady clock.
int record(int runs) {
  QTemporaryDir dir;
  FfmpegCamera camera(input());
  run(camera.open());
  std::vector<double> first, stop;
  for (int i = 0; i < runs; ++i) {
    const qint64 askedUs = steadyMicros();
    run(camera.recordVideo(dir.filePath(QStringLiteral("r%1.mp4").arg(i))));
    // Gives the recording a second of material, about 30 frames at 30 fps, before the stop is
    // timed.
    wait(1000);
    const qint64 stopUs = steadyMicros();
    const std::optional<CameraRecordingResult> result = run(camera.stopRecording());
    stop.push_back(double(steadyMicros() - stopUs) / 1000.0);
    // A run without frames is left out of `first` but still counts in `stop`, so the two medians
    // may rest on different numbers of runs.
    if (result && !result->frameCaptureUs.empty())
      first.push_back(double(result->frameCaptureUs.front() - askedUs) / 1000.0);
  }
  run(camera.destroy());
  std::printf(
      "recordVideo to first encoded frame: %.1f ms   stop to finalised file: %.1f ms (medians of %d; one frame is 33.3 "
      "ms)\n",
      median(first), median(stop), runs);
  return 0;
}

// The largest gap between the ticks of a 1 ms timer over `ms`.
double longestStallMs(int ms) {
  QElapsedTimer timer;
  timer.start();
  // `last` starts at the present time, so a late first tick counts as a gap too.
  qint64 last = timer.nsecsElapsed(), worst = 0;
  QTimer tick;
  tick.setInterval(1);
  // The slot runs on this thread's event loop, so anything that blocks the thread for 40 ms shows
  // as a gap of at least 40 ms. `tick` is declared after the values the lambda refers to and is
  // destroyed before them.
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = timer.nsecsElapsed();
    worst = std::max(worst, now - last);
    last = now;
  });
  tick.start();
  wait(ms);
  return double(worst) / 1e6;
}

// Measures three phases one after another: preview, recording, then ffmpeg once the camera is
// destroyed, so that no phase carries the load of another.
int cpu(int seconds) {
  QTemporaryDir dir;
  FfmpegCamera camera(input());
  run(camera.open());
  double before = cpuSeconds(RUSAGE_SELF);
  QElapsedTimer wall;
  wall.start();
  wait(seconds * 1000);
  // CPU seconds over wall seconds: 1.5 s used in 10 s is 0.15, printed as 15 %. Several busy
  // threads can bring it above 100 %.
  const double preview = (cpuSeconds(RUSAGE_SELF) - before) / (double(wall.nsecsElapsed()) / 1e9);
  // The first reading for the recording phase comes after this call and the last one before
  // stopRecording(), so neither starting nor finalising the file is in the share.
  run(camera.recordVideo(dir.filePath(QStringLiteral("cpu.mp4"))));
  before = cpuSeconds(RUSAGE_SELF);
  wall.restart();
  // The stall measurement is also the wait that lets the recording run for `seconds`.
  const double stall = longestStallMs(seconds * 1000);
  const double recording = (cpuSeconds(RUSAGE_SELF) - before) / (double(wall.nsecsElapsed()) / 1e9);
  run(camera.stopRecording());
  run(camera.destroy());
  // The children's total keeps growing over the life of the process, so the difference is taken.
  // ffmpeg's time enters it once the process has ended and been waited for, hence the reading
  // after waitForFinished().
  const double childBefore = cpuSeconds(RUSAGE_CHILDREN);
  wall.restart();
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"),
                                          QStringLiteral("error"),
                                          QStringLiteral("-re"),
                                          QStringLiteral("-f"),
                                          QStringLiteral("lavfi"),
                                          QStringLiteral("-i"),
                                          kSteadyGraph,
                                          QStringLiteral("-t"),
                                          QString::number(seconds),
                                          QStringLiteral("-an"),
                                          QStringLiteral("-c:v"),
                                          QStringLiteral("libx264"),
                                          QStringLiteral("-preset"),
                                          QStringLiteral("veryfast"),
                                          QStringLiteral("-tune"),
                                          QStringLiteral("zerolatency"),
                                          QStringLiteral("-pix_fmt"),
                                          QStringLiteral("yuv420p"),
                                          QStringLiteral("-y"),
                                          dir.filePath(QStringLiteral("ffmpeg.mp4"))});
  // `-re` reads the source at its own pace, so the encode lasts about `seconds` however fast the
  // machine is; the limit adds 30 s to that.
  ffmpeg.waitForFinished(seconds * 1000 + 30000);
  const double reference = (cpuSeconds(RUSAGE_CHILDREN) - childBefore) / (double(wall.nsecsElapsed()) / 1e9);
  std::printf("CPU previewing: %.1f %%   recording: %.1f %%   ffmpeg capture+encode: %.1f %% (of one core)\n",
              preview * 100, recording * 100, reference * 100);
  std::printf("longest UI-thread stall while recording: %.1f ms\n", stall);
  return 0;
}

// `csv=p=0` leaves the bare number without its section name. If ffprobe prints nothing, the
// conversion gives 0.
double probeDuration(const QString& file) {
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"),
              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
               QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
  probe.waitForFinished(30000);
  return QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toDouble();
}

// Serves both `drops` and `varying`; `varying` selects what is printed. Fewer than two frames
// count as a failure, because a span needs a first and a last one.
int drops(int seconds, const QString& graph, bool varying) {
  QTemporaryDir dir;
  FfmpegCamera camera(input(graph));
  run(camera.open());
  const QString file = dir.filePath(QStringLiteral("long.mp4"));
  const qint64 startUs = steadyMicros();
  run(camera.recordVideo(file));
  wait(seconds * 1000);
  // Read before stopRecording(), so the wall time leaves out finalising the file; it does include
  // the start of the recording, as startUs is read before recordVideo().
  const qint64 stopUs = steadyMicros();
  const std::optional<CameraRecordingResult> result = run(camera.stopRecording());
  run(camera.destroy());
  if (!result || result->frameCaptureUs.size() < 2) {
    std::printf("nothing recorded\n");
    return 1;
  }
  const std::vector<qint64>& frames = result->frameCaptureUs;
  const double span = double(frames.back() - frames.front()) / 1e6;
  // Returns before the gaps are counted: at 15 fps the frames lie 66.7 ms apart, so ordinary
  // intervals would pass the 50 ms limit below.
  if (varying) {
    std::printf("varying rate: %zu frames, file duration %.3f s, capture span %.3f s, wall time %.3f s\n",
                frames.size(), probeDuration(file), span, double(stopUs - startUs) / 1e6);
    return 0;
  }
  int gaps = 0;
  for (size_t i = 1; i < frames.size(); ++i) {
    // 50 000 µs is one and a half intervals at 30 fps (33 333 µs each), so ordinary jitter passes
    // while one missing frame, about 66 667 µs, is counted.
    if (frames[i] - frames[i - 1] > 50'000) ++gaps;
  }
  // The span runs from the first frame to the last, so one more frame is due than there are
  // intervals: 60 s give 60 × 30 + 1 = 1801.
  std::printf("%zu frames over %.3f s (%.0f due at 30 fps): %d gaps longer than 1.5 frames; file duration %.3f s\n",
              frames.size(), span, span * 30 + 1, gaps, probeDuration(file));
  return 0;
}

// A reference that plays on the steady clock, so its position at any capture time is known.
class SteadyReference : public test::FakeMediaPlayer {
 public:
  SteadyReference() : FakeMediaPlayer(QStringLiteral("reference")) {
    initialized = true;
    durationValue = std::chrono::seconds(120);
  }
  // While playing, the position is the one held at play() plus the time since, at normal speed:
  // started at 5 s and asked 1.2 s later, it gives 6.2 s.
  std::chrono::microseconds position() const override {
    if (!playing) return positionValue;
    return positionValue + std::chrono::microseconds(steadyMicros() - playedAtUs);
  }
  QCoro::Task<void> play() override {
    // Set before the base class starts playing, because position() uses it as soon as `playing` is
    // true; with the two swapped it could count from an earlier start.
    playedAtUs = steadyMicros();
    co_await FakeMediaPlayer::play();
  }
  QCoro::Task<void> pause() override {
    // Has to be read while `playing` still holds. After that position() returns positionValue,
    // which would lack the time played since play().
    positionValue = position();
    co_await FakeMediaPlayer::pause();
  }
  QCoro::Task<std::chrono::microseconds> samplePosition() override { co_return position(); }
  // Steady-clock time of the latest play(), in microseconds. align() reads it to work out when a
  // reference position was reached.
  qint64 playedAtUs = 0;
};

// Keeps the take where the camera wrote it.
class KeepInPlace : public TakeRepository {
 public:
  QCoro::Task<PracticeTake> save(PracticeTake take) override { co_return take; }
  QCoro::Task<PracticeTake> update(PracticeTake take) override { co_return take; }
  QCoro::Task<void> deleteTake(QString) override { co_return; }
  QCoro::Task<void> deleteForPack(QString, bool) override { co_return; }
  QCoro::Task<QList<PracticeTake>> listForPack(QString) override { co_return QList<PracticeTake>{}; }
  QCoro::Task<qint64> ownedStorageBytesForPack(QString) override { co_return 0; }
};

// Records through a camera that keeps its frame times for the check.
class TimedCamera : public CameraFollowCamHandle {
 public:
  // Does not own the camera, which has to outlive this handle; align() declares the camera first
  // for that reason.
  explicit TimedCamera(FfmpegCamera* camera) : CameraFollowCamHandle(camera), _camera(camera) {}
  QCoro::Task<std::optional<FollowCamRecording>> stopRecording() override {
    // Asks the camera itself, since FollowCamRecording has room for the first frame's times and
    // not for the whole list that align() needs.
    std::optional<CameraRecordingResult> result = co_await _camera->stopRecording();
    if (!result) co_return std::nullopt;
    frames = result->frameCaptureUs;
    co_return FollowCamRecording{result->path, result->firstFrameCaptureUs, result->firstFrameFileUs};
  }
  // Capture times of the last recording that returned a result. It stays empty if there was none,
  // which align() tests before it uses the first entry.
  std::vector<qint64> frames;

 private:
  FfmpegCamera* _camera;
};

// Runs a whole take through the recorder with the steady reference, then compares the take's
// mapping with positions worked out from the clock. The camera is real, so the start-up lead
// between recording and reference is real too.
int align(int seconds) {
  QTemporaryDir dir;
  FfmpegCamera camera(input());
  run(camera.open());
  auto handle = std::make_shared<TimedCamera>(&camera);
  SteadyReference reference;
  RecordingViewModel recorder(std::make_shared<KeepInPlace>());
  RecordingStartRequest request;
  request.handle = handle;
  request.path = dir.filePath(QStringLiteral("align.mp4"));
  request.packId = QStringLiteral("pack_1");
  request.player = &reference;
  request.referencePath = QStringLiteral("/reference.mp4");
  // The same 5000 is used in the truth formula below, where it stands for the position at
  // playedAtUs; the two have to change together.
  request.startMs = 5000;
  request.endMs = 5000 + seconds * 1000;
  run(recorder.start(request));
  wait(seconds * 1000);
  const std::optional<PracticeTake> take = run(recorder.stop());
  run(camera.destroy());
  if (!take || handle->frames.empty()) {
    std::printf("nothing recorded\n");
    return 1;
  }
  // Truth: the file frame captured when the reference stood at p (it played from 5000 ms at
  // reference.playedAtUs on the steady clock).
  const qint64 first = handle->frames.front();
  double alignedWorst = 0, plainWorst = 0;
  // Samples every 500 ms and keeps away from both ends of the take. With the default 6 s the end
  // is 11000, so p runs from 5500 to 10500, eleven points.
  for (qint64 p = 5500; p < request.endMs - 200; p += 500) {
    // Time from the first captured frame to the moment the reference stood at p. With play() at 2
    // 000 000 µs, the first frame at 1 900 000 and p = 5500, that is 2 000 000 + 500 000 − 1 900
    // 000 = 600 000 µs into the file.
    const qint64 truthUs = reference.playedAtUs + (p - 5000) * 1000 - first;
    const qint64 alignedUs = take->mappedPositionUs(p);
    // The mapping without the clock alignment: it takes the file to begin at the reference's start
    // position. In the example above, with a start of 5000, it gives 500 000 µs, wrong by the 100
    // ms lead.
    const qint64 plainUs = (p - take->referenceStartMs()) * 1000;
    alignedWorst = std::max(alignedWorst, std::abs(double(alignedUs - truthUs)) / 1000.0);
    plainWorst = std::max(plainWorst, std::abs(double(plainUs - truthUs)) / 1000.0);
  }
  std::printf(
      "alignment %s; largest error: aligned %.2f ms, unaligned %.2f ms (the camera's start-up lead); one frame is 33.3 "
      "ms\n",
      take->alignment() ? "present" : "absent", alignedWorst, plainWorst);
  // The errors are printed and not judged, so a large one still ends with status 0; status 1 means
  // that nothing was recorded.
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.isEmpty()) {
    std::fprintf(stderr, "usage: camera_bench {open|record|cpu|drops|varying|align} [N]\n");
    return 64;
  }
  // Text that is not a number converts to 0, and zero or a negative count selects the benchmark's
  // own default below.
  const int n = args.size() > 1 ? args[1].toInt() : 0;
  if (args[0] == QLatin1String("open")) return open(n > 0 ? n : 10);
  if (args[0] == QLatin1String("record")) return record(n > 0 ? n : 5);
  if (args[0] == QLatin1String("cpu")) return cpu(n > 0 ? n : 10);
  if (args[0] == QLatin1String("drops")) return drops(n > 0 ? n : 60, kSteadyGraph, false);
  // Shares drops() with the line above, but with the changing source and a shorter default, since
  // 10 s already hold five changes from 30 to 15 fps.
  if (args[0] == QLatin1String("varying")) return drops(n > 0 ? n : 10, kVaryingGraph, true);
  if (args[0] == QLatin1String("align")) return align(n > 0 ? n : 6);
  std::fprintf(stderr, "unknown benchmark\n");
  return 64;
}
