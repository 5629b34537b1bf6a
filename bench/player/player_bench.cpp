// Player benchmarks, each figure printed beside the mpv command-line player doing the same in
// the same run:
//   player_bench open FILE [RUNS]      open to first rendered frame (in process) vs `mpv --frames=1`
//   player_bench open-once FILE        one open to first frame, for whole-process timing
//   player_bench adapter-open FILE [RUNS]  the application's adapter opening the file in a shown
//                                      view until its first frame is painted, step by step,
//                                      beside a libmpv client in this process rendering the
//                                      same file's first frame in software at the view's size
//                                      (the fair reference), and beside an mpv already running
//                                      loading it over its IPC socket until its first frame
//   player_bench seek FILE [SEEKS]     exact-seek latency (request → new frame) vs mpv's own
//                                      exact seek driven over its JSON IPC socket
//   player_bench sync FILE [STARTS]    three players started together through the coordinator:
//                                      spread of their positions after 1 s of playback
//   player_bench three FILE [SECONDS]  three players playing at once: CPU share and resident
//                                      memory, beside three `mpv --vo=null` processes
//   player_bench pitch FILE            a 440 Hz tone played at 0.5× and 0.75× with the audio
//                                      written to a WAV file (mpv's pcm output), its measured
//                                      frequency beside the mpv command line doing the same
//
// With QT_QPA_PLATFORM=xcb (and a DISPLAY) the players render with OpenGL and `three` shows
// their views in a window; on the default offscreen platform they render in software.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "../common/event_loop_wait.h"
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "core/channel/channel_registry.h"
#include "features/practice/application/services/playback_coordinator.h"
#include "infrastructure/media/playback/video_player_adapter.h"
#include "mpv_frame_source.h"
#include "mpv_video_player.h"
#include "mpv_video_player_factory.h"
#include "pitch_preserving_playback.h"
#include "playback_timing_component.h"
#include "mpv_render_loader.h"
#include "timed_player.h"

using namespace vantelo;
using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

// Runs a task to completion on a nested loop (a benchmark may block its own UI thread).
template <typename T>
T run(QCoro::Task<T> task) {
  return QCoro::waitFor(std::move(task));
}
void run(QCoro::Task<void> task) { QCoro::waitFor(std::move(task)); }

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double rank = p * double(values.size() - 1);
  const size_t lo = size_t(rank);
  const size_t hi = std::min(lo + 1, values.size() - 1);
  return values[lo] + (values[hi] - values[lo]) * (rank - double(lo));
}

void report(const char* what, const std::vector<double>& ours, const std::vector<double>& reference,
            const char* referenceName) {
  std::printf("%-34s  vantelo p50 %7.1f ms  p95 %7.1f ms   |  %s p50 %7.1f ms  p95 %7.1f ms  (n=%zu/%zu)\n", what,
              percentile(ours, 0.5), percentile(ours, 0.95), referenceName, percentile(reference, 0.5),
              percentile(reference, 0.95), ours.size(), reference.size());
}

// VANTELO_BENCH_MPV="name=value,name=value" adds options to the players under test (to try a
// setting before changing the player's defaults); the mpv reference keeps its own defaults.
// `deviceAudio`: the players play through the default audio output as the application's do
// (muted, but their clocks run on the device); otherwise mpv's null output, like the mpv
// references that use --ao=null.
MpvVideoPlayerOptions benchOptions(bool deviceAudio = false) {
  MpvVideoPlayerOptions options;
  if (!deviceAudio) options.engine.extra = {{"ao", "null"}};
  for (const QString& pair : qEnvironmentVariable("VANTELO_BENCH_MPV").split(',', Qt::SkipEmptyParts)) {
    const qsizetype eq = pair.indexOf('=');
    if (eq > 0) options.engine.extra.emplace_back(pair.left(eq), pair.mid(eq + 1));
  }
  return options;
}

bool waitFrame(MpvVideoPlayer& player, quint64 after, int timeoutMs = 5000) {
  return bench::runUntil([&] { return player.frameSource()->frameCount() > after; }, timeoutMs);
}

// One open to the first rendered frame; `coreMs` is the part spent creating the mpv core and
// its render context (before the file is loaded).
double openOnce(const QString& file, double* coreMs = nullptr) {
  QElapsedTimer timer;
  timer.start();
  MpvVideoPlayer player(file, VideoViewType::platformView, benchOptions());
  if (coreMs) *coreMs = double(timer.nsecsElapsed()) / 1e6;
  run(player.initialize());
  if (!player.value().isInitialized || !waitFrame(player, 0)) return -1;
  const double ms = double(timer.nsecsElapsed()) / 1e6;
  run(player.dispose());
  return ms;
}

double mpvFirstFrame(const QString& file) {
  QElapsedTimer timer;
  timer.start();
  QProcess mpv;
  mpv.start(QStringLiteral("mpv"), {QStringLiteral("--no-config"), QStringLiteral("--vo=null"),
                                    QStringLiteral("--ao=null"), QStringLiteral("--frames=1"), file});
  mpv.waitForFinished(30000);
  return double(timer.nsecsElapsed()) / 1e6;
}

std::vector<double> mpvIpcOpens(const QString& file, int runs);

int benchOpen(const QString& file, int runs) {
  std::vector<double> ours, cores, theirs;
  openOnce(file);  // warm the file cache and the libraries
  for (int i = 0; i < runs; ++i) {
    double core = 0;
    ours.push_back(openOnce(file, &core));
    cores.push_back(core);
    theirs.push_back(mpvFirstFrame(file));
  }
  std::printf("%-34s  vantelo p50 %7.1f ms  p95 %7.1f ms   (creating the mpv core and its renderer)\n",
              "  of which: new player", percentile(cores, 0.5), percentile(cores, 0.95));
  report("open → first frame", ours, theirs, "mpv --frames=1 (whole process)");
  report("open → first frame", ours, mpvIpcOpens(file, runs), "mpv loadfile → first frame (IPC)");
  return 0;
}

// A minimal client of mpv's JSON IPC: sends a command line, reads events until one matches.
class MpvIpc {
 public:
  bool connectTo(const std::string& path) {
    for (int i = 0; i < 100 && _fd < 0; ++i) {
      int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
      if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        _fd = fd;
      } else {
        ::close(fd);
        ::usleep(50000);
      }
    }
    return _fd >= 0;
  }
  ~MpvIpc() {
    if (_fd >= 0) ::close(_fd);
  }
  void send(const std::string& line) {
    const std::string data = line + "\n";
    (void)::write(_fd, data.data(), data.size());
  }
  bool waitFor(const std::string& needle, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
      size_t at;
      while ((at = _buffer.find('\n')) != std::string::npos) {
        const std::string line = _buffer.substr(0, at);
        _buffer.erase(0, at + 1);
        if (line.find(needle) != std::string::npos) return true;
      }
      pollfd p{_fd, POLLIN, 0};
      if (::poll(&p, 1, 100) > 0) {
        char chunk[4096];
        const ssize_t n = ::read(_fd, chunk, sizeof chunk);
        if (n <= 0) return false;
        _buffer.append(chunk, size_t(n));
      }
    }
    return false;
  }

 private:
  int _fd = -1;
  std::string _buffer;
};

// A running mpv (idle, paused) loads the file again and again; the time to its first
// playback-restart is when its first frame is decoded.
std::vector<double> mpvIpcOpens(const QString& file, int runs) {
  QTemporaryDir dir;
  const QString socket = dir.filePath(QStringLiteral("mpv.sock"));
  QProcess mpv;
  mpv.start(QStringLiteral("mpv"),
            {QStringLiteral("--no-config"), QStringLiteral("--vo=null"), QStringLiteral("--ao=null"),
             QStringLiteral("--idle=yes"), QStringLiteral("--pause"), QStringLiteral("--keep-open=yes"),
             QStringLiteral("--input-ipc-server=") + socket});
  MpvIpc ipc;
  std::vector<double> times;
  if (ipc.connectTo(socket.toStdString())) {
    const std::string load = "{\"command\":[\"loadfile\",\"" + file.toStdString() + "\"]}";
    ipc.send(load);  // warm-up
    ipc.waitFor("playback-restart");
    for (int i = 0; i < runs; ++i) {
      QElapsedTimer timer;
      timer.start();
      ipc.send(load);
      if (!ipc.waitFor("playback-restart")) break;
      times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    ipc.send(R"({"command":["quit"]})");
  }
  mpv.waitForFinished(5000);
  return times;
}

int benchSeek(const QString& file, int seeks) {
  MpvVideoPlayer player(file, VideoViewType::platformView, benchOptions());
  run(player.initialize());
  if (!player.value().isInitialized) return 1;
  waitFrame(player, 0);
  const double length = double(player.value().duration.count()) / 1e6;
  std::vector<double> targets;
  QRandomGenerator random(42);
  for (int i = 0; i < seeks; ++i) targets.push_back(random.bounded(length - 0.5));

  std::vector<double> ours;
  for (double target : targets) {
    const quint64 frames = player.frameSource()->frameCount();
    QElapsedTimer timer;
    timer.start();
    run(player.seekTo(microseconds(qint64(target * 1e6))));
    waitFrame(player, frames);  // the new frame has been rendered
    ours.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  run(player.dispose());

  QTemporaryDir dir;
  const QString socket = dir.filePath(QStringLiteral("mpv.sock"));
  QProcess mpv;
  mpv.start(QStringLiteral("mpv"),
            {QStringLiteral("--no-config"), QStringLiteral("--vo=null"), QStringLiteral("--ao=null"),
             QStringLiteral("--pause"), QStringLiteral("--keep-open=yes"), QStringLiteral("--hr-seek=yes"),
             QStringLiteral("--input-ipc-server=") + socket, file});
  MpvIpc ipc;
  std::vector<double> theirs;
  if (ipc.connectTo(socket.toStdString())) {
    ipc.send(R"({"command":["get_property","duration"],"request_id":1})");
    ipc.waitFor("\"request_id\":1");
    for (double target : targets) {
      QElapsedTimer timer;
      timer.start();
      ipc.send("{\"command\":[\"seek\"," + std::to_string(target) + ",\"absolute+exact\"]}");
      if (!ipc.waitFor("playback-restart")) break;
      theirs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    ipc.send(R"({"command":["quit"]})");
  }
  mpv.waitForFinished(5000);
  report("exact seek → new frame", ours, theirs, "mpv exact seek (IPC)");
  return 0;
}

// Where a player's clock stands against the wall clock: every time its reported position moves
// to a new frame, (wall time − position) is recorded; the median of those is its phase. Two
// players showing the same frame at the same moment have the same phase, so the phases' spread
// is the players' sync error below one frame.
class PhaseRecorder {
 public:
  PhaseRecorder(MediaPlayerController* player, const QElapsedTimer* clock) : _player(player), _clock(clock) {
    _connection = QObject::connect(player, &MediaPlayerController::changed, player, [this] {
      const microseconds position = _player->position();
      if (!_recording || !_player->isPlaying() || position == _last) return;
      _last = position;
      _phases.push_back(double(_clock->nsecsElapsed()) / 1e6 - double(position.count()) / 1e3);
    });
  }
  ~PhaseRecorder() { QObject::disconnect(_connection); }
  PhaseRecorder(const PhaseRecorder&) = delete;
  PhaseRecorder& operator=(const PhaseRecorder&) = delete;
  void start() {
    _phases.clear();
    _last = microseconds{-1};
    _recording = true;
  }
  void stop() { _recording = false; }
  // The first frame changes after the start still carry the start's own jitter: skip them.
  double phase() const {
    if (_phases.size() < 6) return std::nan("");
    return percentile(std::vector<double>(_phases.begin() + 3, _phases.end()), 0.5);
  }

 private:
  MediaPlayerController* _player;
  const QElapsedTimer* _clock;
  std::vector<double> _phases;
  microseconds _last{-1};
  bool _recording = false;
  QMetaObject::Connection _connection;
};

int benchSync(const QString& file, int starts) {
  ChannelRegistry channels;
  registerPlaybackTimingComponent(channels);
  MpvVideoPlayerFactory factory(benchOptions(true));
  VideoPlayerAdapter primary(std::nullopt, &factory, &channels);
  VideoPlayerAdapter secondary(false, &factory, &channels);
  VideoPlayerAdapter ghost(true, &factory, &channels);
  run(primary.open(file));
  run(secondary.open(file));
  run(ghost.open(file));
  const PlaybackCoordinator coordinator{};
  QElapsedTimer clock;
  clock.start();
  PhaseRecorder phases[] = {{&primary, &clock}, {&secondary, &clock}, {&ghost, &clock}};
  std::vector<double> spreads, phaseSpreads;
  QRandomGenerator random(7);
  const double length = double(primary.duration().count()) / 1e6;
  for (int i = 0; i < starts; ++i) {
    run(coordinator.setPlaying(&ghost, PracticeMode::compare, false, &primary, &secondary));
    run(primary.seek(microseconds(qint64(random.bounded(length - 3.0) * 1e6))));
    SetPlayingOptions options;
    options.shouldContinue = [] { return true; };
    for (auto& recorder : phases) recorder.start();
    run(coordinator.setPlaying(&ghost, PracticeMode::compare, true, &primary, &secondary, options));
    bench::runFor(1000);
    // The three live queries are issued together and answered by the three cores at once.
    auto a = primary.samplePosition();
    auto b = secondary.samplePosition();
    auto c = ghost.samplePosition();
    const double pa = double(run(std::move(a)).count()) / 1e3;
    const double pb = double(run(std::move(b)).count()) / 1e3;
    const double pc = double(run(std::move(c)).count()) / 1e3;
    spreads.push_back(std::max({pa, pb, pc}) - std::min({pa, pb, pc}));
    for (auto& recorder : phases) recorder.stop();
    const double qa = phases[0].phase(), qb = phases[1].phase(), qc = phases[2].phase();
    if (!std::isnan(qa) && !std::isnan(qb) && !std::isnan(qc))
      phaseSpreads.push_back(std::max({qa, qb, qc}) - std::min({qa, qb, qc}));
  }
  run(coordinator.setPlaying(&ghost, PracticeMode::compare, false, &primary, &secondary));
  std::printf("%-34s  p50 %6.1f ms  p95 %6.1f ms  max %6.1f ms  (n=%zu, goal p95 ≤ 33 ms = one frame)\n",
              "3 players, position spread at 1 s", percentile(spreads, 0.5), percentile(spreads, 0.95),
              *std::max_element(spreads.begin(), spreads.end()), spreads.size());
  if (!phaseSpreads.empty())
    std::printf("%-34s  p50 %6.1f ms  p95 %6.1f ms  max %6.1f ms  (n=%zu, frame-change times, below one frame)\n",
                "3 players, clock phase spread", percentile(phaseSpreads, 0.5), percentile(phaseSpreads, 0.95),
                *std::max_element(phaseSpreads.begin(), phaseSpreads.end()), phaseSpreads.size());
  return 0;
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A field of /proc/self/status in MiB (VmRSS: resident now, VmHWM: its peak).
double statusMiB(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  const QByteArray key = QByteArray(field) + ':';
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
  return 0;
}

// Three adapters started together through the coordinator, played for `seconds`; CPU share
// and memory of this process while they play, then three mpv processes playing the same file
// for as long (no picture output: decoding only; muted on the default audio output like the
// players), measured with /usr/bin/time.
int benchThree(const QString& file, int seconds) {
  ChannelRegistry channels;
  registerPlaybackTimingComponent(channels);
  MpvVideoPlayerFactory factory(benchOptions(true));
  VideoPlayerAdapter primary(std::nullopt, &factory, &channels);
  VideoPlayerAdapter secondary(false, &factory, &channels);
  VideoPlayerAdapter ghost(true, &factory, &channels);
  const double rssBefore = statusMiB("VmRSS");
  VideoPlayerAdapter* players[] = {&primary, &secondary, &ghost};
  std::unique_ptr<QWidget> window;
  const bool shown = QGuiApplication::platformName() != QLatin1String("offscreen");
  if (shown) {
    // The stage of a comparison: three pictures of 640×360 side by side.
    window = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    for (VideoPlayerAdapter* player : players) {
      QWidget* view = player->originalView(false);
      view->setFixedSize(640, 360);
      layout->addWidget(view);
    }
    window->show();
  }
  for (VideoPlayerAdapter* player : players) run(player->open(file));
  const PlaybackCoordinator coordinator{};
  SetPlayingOptions options;
  options.shouldContinue = [] { return true; };
  run(coordinator.setPlaying(&ghost, PracticeMode::compare, true, &primary, &secondary, options));
  bench::runFor(1000);  // past the start
  quint64 framesBefore = 0;
  for (VideoPlayerAdapter* player : players)
    framesBefore += static_cast<MpvVideoPlayer*>(player->component())->frameSource()->frameCount();
  const double cpuBefore = cpuSeconds();
  QElapsedTimer wall;
  wall.start();
  double rssPeak = 0;
  while (wall.elapsed() < seconds * 1000) {
    bench::runFor(250);
    rssPeak = std::max(rssPeak, statusMiB("VmRSS"));
  }
  const double cpu = cpuSeconds() - cpuBefore;
  const double elapsed = double(wall.nsecsElapsed()) / 1e9;
  quint64 frames = 0;
  for (VideoPlayerAdapter* player : players)
    frames += static_cast<MpvVideoPlayer*>(player->component())->frameSource()->frameCount();
  frames -= framesBefore;
  const bool software = static_cast<MpvVideoPlayer*>(primary.component())->rendersInSoftware();
  run(coordinator.setPlaying(&ghost, PracticeMode::compare, false, &primary, &secondary));
  for (VideoPlayerAdapter* player : players) run(player->release());

  // The reference: three mpv processes started together.
  std::vector<std::unique_ptr<QProcess>> mpvs;
  QElapsedTimer theirWall;
  theirWall.start();
  for (int i = 0; i < 3; ++i) {
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral("/usr/bin/time"),
                   {QStringLiteral("-f"), QStringLiteral("TIME %U %S %M"), QStringLiteral("mpv"),
                    QStringLiteral("--no-config"), QStringLiteral("--vo=null"), QStringLiteral("--volume=0"),
                    QStringLiteral("--length=%1").arg(seconds + 1), file});
    mpvs.push_back(std::move(process));
  }
  double theirCpu = 0, theirRss = 0;
  for (auto& process : mpvs) {
    process->waitForFinished(seconds * 1000 + 30000);
    for (const QString& line : QString::fromUtf8(process->readAllStandardError()).split('\n')) {
      if (!line.startsWith(QStringLiteral("TIME "))) continue;
      const QStringList parts = line.split(' ');
      theirCpu += parts.value(1).toDouble() + parts.value(2).toDouble();
      theirRss += parts.value(3).toDouble() / 1024.0;
    }
  }
  const double theirElapsed = double(theirWall.nsecsElapsed()) / 1e9;
  std::printf(
      "three 1080p players, %d s (%s%s): CPU %5.0f %% of one core, resident %5.0f MiB (players %4.0f MiB, "
      "peak %4.0f MiB), %.1f frames/s rendered each\n",
      seconds, software ? "software rendering" : "OpenGL rendering", shown ? ", shown 640×360" : ", unseen",
      100.0 * cpu / elapsed, rssPeak, rssPeak - rssBefore, statusMiB("VmHWM"), double(frames) / elapsed / 3.0);
  std::printf(
      "three mpv --vo=null --volume=0, %d s:         CPU %5.0f %% of one core, resident %5.0f MiB (sum of the three)\n",
      seconds + 1, 100.0 * theirCpu / theirElapsed, theirRss);
  return 0;
}

// A WAV file's first channel as samples in -1 … 1 (16-bit integer or 32-bit float PCM).
std::vector<double> readWav(const QString& path, int* sampleRate) {
  QFile file(path);
  std::vector<double> samples;
  if (!file.open(QIODevice::ReadOnly)) return samples;
  const QByteArray data = file.readAll();
  if (data.size() < 44 || !data.startsWith("RIFF")) return samples;
  int channels = 1;
  int bits = 16;
  qsizetype at = 12;
  while (at + 8 <= data.size()) {
    const QByteArray id = data.mid(at, 4);
    quint32 size = 0;
    std::memcpy(&size, data.constData() + at + 4, 4);
    const qsizetype body = at + 8;
    if (id == "fmt ") {
      quint16 ch = 0, depth = 0;
      quint32 rate = 0;
      std::memcpy(&ch, data.constData() + body + 2, 2);
      std::memcpy(&rate, data.constData() + body + 4, 4);
      std::memcpy(&depth, data.constData() + body + 14, 2);
      channels = std::max<int>(1, ch);
      bits = depth;
      *sampleRate = int(rate);
    } else if (id == "data") {
      // mpv may leave the size open (streamed output): read to the end then.
      const qsizetype end = size == 0 || size == 0xffffffffu ? data.size()
                                                             : std::min<qsizetype>(data.size(), body + size);
      const int frame = bits / 8 * channels;
      for (qsizetype i = body; i + frame <= end; i += frame) {
        if (bits == 32) {
          float v = 0;
          std::memcpy(&v, data.constData() + i, 4);
          samples.push_back(v);
        } else {
          qint16 v = 0;
          std::memcpy(&v, data.constData() + i, 2);
          samples.push_back(v / 32768.0);
        }
      }
      break;
    }
    at = body + size + (size & 1);
  }
  return samples;
}

// Frequency from the rising zero crossings (interpolated) over the middle of the audible part;
// `audibleSeconds` is how long the sound lasted.
double toneFrequency(const std::vector<double>& samples, int sampleRate, double* audibleSeconds) {
  size_t first = 0, last = samples.size();
  while (first < last && std::abs(samples[first]) < 0.02) ++first;
  while (last > first && std::abs(samples[last - 1]) < 0.02) --last;
  *audibleSeconds = double(last - first) / sampleRate;
  const size_t from = first + (last - first) / 5;
  const size_t to = last - (last - first) / 5;
  std::vector<double> crossings;
  for (size_t i = from + 1; i < to; ++i) {
    const double a = samples[i - 1], b = samples[i];
    if (a < 0 && b >= 0) crossings.push_back(double(i - 1) + a / (a - b));
  }
  if (crossings.size() < 3 || sampleRate <= 0) return 0;
  return double(crossings.size() - 1) * sampleRate / (crossings.back() - crossings.front());
}

// One playback of the file at `rate` through the adapter, as the host sets players up (pitch
// preservation installed), with the audio written to `wav`.
bool playToWav(const QString& file, double rate, const QString& wav) {
  installPitchPreservingPlayback();
  MpvVideoPlayerOptions options;
  // VANTELO_BENCH_AO=pulse: play on the sound server and record its default sink's monitor
  // instead (parec), to compare the file output with a real device.
  const bool device = qgetenv("VANTELO_BENCH_AO") == "pulse";
  QProcess recorder;
  if (device) {
    options.engine.extra = {{"ao", "pulse"}};
    recorder.start(
        QStringLiteral("parec"),
        {QStringLiteral("-d"), QStringLiteral("@DEFAULT_MONITOR@"), QStringLiteral("--rate=48000"),
         QStringLiteral("--channels=1"), QStringLiteral("--format=s16le"), QStringLiteral("--file-format=wav"), wav});
    recorder.waitForStarted(5000);
    bench::runFor(300);
  } else {
    options.engine.extra = {{"ao", "pcm"}, {"ao-pcm-file", wav}, {"ao-pcm-waveheader", "yes"}};
  }
  MpvVideoPlayerFactory factory(options);
  ChannelRegistry channels;
  registerPlaybackTimingComponent(channels);
  VideoPlayerAdapter adapter(std::nullopt, &factory, &channels);
  run(adapter.open(file));
  run(adapter.setMuted(false));
  run(adapter.setSpeed(rate));
  run(adapter.play());
  const double seconds = double(adapter.duration().count()) / 1e6 / rate;
  const bool ended = bench::runUntil([&] { return !adapter.isPlaying() && adapter.position() == adapter.duration(); },
                                     int(seconds * 1000) + 20000);
  run(adapter.release());  // closes the WAV file
  if (device) {
    bench::runFor(500);
    recorder.terminate();
    recorder.waitForFinished(5000);
  }
  return ended;
}

int benchPitch(const QString& file) {
  QTemporaryDir dir;
  // VANTELO_BENCH_KEEP=1 keeps the WAV files for listening.
  if (qEnvironmentVariableIsSet("VANTELO_BENCH_KEEP")) {
    dir.setAutoRemove(false);
    std::printf("WAV files in %s\n", qPrintable(dir.path()));
  }
  std::printf("a 440 Hz tone; goal 440 Hz ± 0.5 %% (437.8 … 442.2 Hz)\n");
  for (double rate : {0.5, 0.75}) {
    const QString ours = dir.filePath(QStringLiteral("ours_%1.wav").arg(rate));
    const QString theirs = dir.filePath(QStringLiteral("mpv_%1.wav").arg(rate));
    const bool ended = playToWav(file, rate, ours);
    QProcess mpv;
    mpv.start(QStringLiteral("mpv"),
              {QStringLiteral("--no-config"), QStringLiteral("--vo=null"), QStringLiteral("--ao=pcm"),
               QStringLiteral("--ao-pcm-file=") + theirs, QStringLiteral("--speed=%1").arg(rate), file});
    mpv.waitForFinished(120000);
    int ourRate = 0, theirRate = 0;
    double ourSeconds = 0, theirSeconds = 0;
    const std::vector<double> ourSamples = readWav(ours, &ourRate);
    const std::vector<double> theirSamples = readWav(theirs, &theirRate);
    const double ourHz = toneFrequency(ourSamples, ourRate, &ourSeconds);
    const double theirHz = toneFrequency(theirSamples, theirRate, &theirSeconds);
    std::printf("%.2f×  vantelo %7.2f Hz (%5.2f s of sound%s, %s)   |  mpv --speed=%.2f %7.2f Hz (%5.2f s)\n", rate,
                ourHz, ourSeconds, ended ? "" : ", did not reach the end",
                std::abs(ourHz - 440.0) <= 440.0 * 0.005 ? "within" : "OUTSIDE", rate, theirHz, theirSeconds);
  }
  return 0;
}

// A running mpv (idle, paused, no config) that loads the file again and again over its IPC
// socket; the first frame is there when its `video-frame-info` property becomes non-null (the
// video output has a frame). Runs alongside our opens, one load after each of ours; the file is
// unloaded (`stop`, untimed) before each load.
class MpvLoader {
 public:
  explicit MpvLoader(const QString& file) : _load("{\"command\":[\"loadfile\",\"" + file.toStdString() + "\"]}") {
    const QString socket = _dir.filePath(QStringLiteral("mpv.sock"));
    _mpv.start(QStringLiteral("mpv"),
               {QStringLiteral("--no-config"), QStringLiteral("--vo=null"), QStringLiteral("--ao=null"),
                QStringLiteral("--idle=yes"), QStringLiteral("--pause"), QStringLiteral("--keep-open=yes"),
                QStringLiteral("--input-ipc-server=") + socket});
    _ok = _ipc.connectTo(socket.toStdString());
    if (!_ok) std::fprintf(stderr, "mpv's IPC socket did not answer\n");
    if (_ok) {
      _ipc.send(R"({"command":["observe_property",1,"video-frame-info"]})");
      loadOnce();  // warm-up
    }
  }
  ~MpvLoader() {
    if (_ok) _ipc.send(R"({"command":["quit"]})");
    _mpv.waitForFinished(5000);
  }
  // ms from the loadfile command to the first frame; -1 on failure.
  double loadOnce() {
    if (!_ok) return -1;
    // Unloaded first (untimed), so the property goes null and reports the new file's frame
    // (loading the same file again could leave it unchanged and unreported).
    _ipc.send(R"({"command":["stop"]})");
    if (!_ipc.waitFor("\"name\":\"video-frame-info\"}")) {
      std::fprintf(stderr, "mpv did not unload the file\n");
      return -1;
    }
    QElapsedTimer timer;
    timer.start();
    _ipc.send(_load);
    // The property turns null when the old file is unloaded, then holds the new frame's data.
    if (!_ipc.waitFor("\"name\":\"video-frame-info\",\"data\":{")) {
      std::fprintf(stderr, "mpv did not show a frame\n");
      return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6;
  }

 private:
  std::string _load;
  QTemporaryDir _dir;
  QProcess _mpv;
  MpvIpc _ipc;
  bool _ok = false;
};

struct AdapterOpen {
  double readyMs = -1;  // open returned and the first frame painted
  bench::OpenTimeline timeline;
  double openReturnedMs = -1;
};

// One adapter open in a shown stage view (960×540), until open() returned and the first frame
// is painted.
void adapterOpenOnce(const QString& file, MpvVideoPlayerFactory* mpvFactory, AdapterOpen* out) {
  bench::OpenTimeline& timeline = out->timeline;
  ChannelRegistry channels;
  registerPlaybackTimingComponent(channels);
  bench::TimedPlayerFactory factory(mpvFactory, &timeline);
  QWidget window;
  window.resize(960, 540);
  auto* layout = new QHBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  {
    VideoPlayerAdapter adapter(std::nullopt, &factory, &channels);
    layout->addWidget(adapter.originalView(false));
    window.show();
    // The stage is on screen before the open, as in the program (and the reference's clock
    // starts at its load command): timed from the call of open().
    (void)QTest::qWaitForWindowExposed(&window);
    timeline.start();
    bool done = false;
    auto open = [&]() -> QCoro::Task<void> {
      try {
        co_await adapter.open(file);
      } catch (const std::exception& error) {
        std::fprintf(stderr, "open failed: %s\n", error.what());
      }
      out->openReturnedMs = timeline.now();
      done = true;
    };
    auto task = open();
    (void)bench::runUntil([&] { return done && timeline.firstPaintMs >= 0; }, 10000);
    if (done && timeline.firstPaintMs >= 0) out->readyMs = std::max(out->openReturnedMs, timeline.firstPaintMs);
    run(adapter.release());
  }
}

int benchAdapterOpen(const QString& file, int runs) {
  // One factory for all opens, as the program has: from the second open on, each player is made
  // on the core the previous one left (as the running mpv beside it loads again and again).
  MpvVideoPlayerFactory mpvFactory(benchOptions());
  AdapterOpen warm;
  adapterOpenOnce(file, &mpvFactory, &warm);  // the libraries and the file in memory
  std::printf("%-34s  %7.1f ms  (a new mpv core's first file, not counted)\n", "  first open of the process",
              warm.readyMs);
  MpvLoader mpv(file);
  // The fair reference: the same libmpv rendering the frame in software at the view's size.
  bench::MpvRenderLoader rendering(file, 960, 540);
  std::vector<double> ours, theirs, rendered, frames, paints, returned;
  std::vector<std::pair<std::string, std::vector<double>>> steps;  // name → durations
  for (int i = 0; i < runs; ++i) {
    AdapterOpen one;
    bench::runUntil([&] { return false; }, 50);  // the kept core unloads its file meanwhile
    adapterOpenOnce(file, &mpvFactory, &one);
    if (one.readyMs < 0) continue;
    ours.push_back(one.readyMs);
    frames.push_back(one.timeline.firstFrameMs);
    paints.push_back(one.timeline.firstPaintMs);
    returned.push_back(one.openReturnedMs);
    for (const bench::TimedStep& step : one.timeline.steps) {
      auto at = std::find_if(steps.begin(), steps.end(), [&](const auto& entry) { return entry.first == step.name; });
      if (at == steps.end()) at = steps.insert(steps.end(), {step.name, {}});
      at->second.push_back(step.endedMs - step.beganMs);
    }
    const double reference = mpv.loadOnce();
    if (reference >= 0) theirs.push_back(reference);
    const double renderReference = rendering.loadOnce();
    if (renderReference >= 0) rendered.push_back(renderReference);
  }
  std::printf("%-34s  p50 %7.1f ms  p95 %7.1f ms\n", "  first frame rendered at", percentile(frames, 0.5),
              percentile(frames, 0.95));
  std::printf("%-34s  p50 %7.1f ms  p95 %7.1f ms\n", "  first frame painted at", percentile(paints, 0.5),
              percentile(paints, 0.95));
  std::printf("%-34s  p50 %7.1f ms  p95 %7.1f ms\n", "  open() returned at", percentile(returned, 0.5),
              percentile(returned, 0.95));
  for (const auto& [name, values] : steps)
    std::printf("    step %-40s p50 %6.1f ms  p95 %6.1f ms  (n=%zu)\n", name.c_str(), percentile(values, 0.5),
                percentile(values, 0.95), values.size());
  report("adapter open → first frame shown", ours, theirs, "mpv --vo=null loadfile → frame (IPC)");
  report("adapter open → first frame shown", ours, rendered, "libmpv sw render loadfile → rendered");
  const auto ratio = [&](const std::vector<double>& reference) {
    return percentile(reference, 0.5) > 0 ? percentile(ours, 0.5) / percentile(reference, 0.5) : 0;
  };
  std::printf("%-34s  %.2f × mpv --vo=null, %.2f × libmpv rendering at 960×540 (p50 / p50; goal ≤ 1.2)\n", "ratio",
              ratio(theirs), ratio(rendered));
  return ours.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: player_bench open|open-once|adapter-open|seek|sync|three|pitch FILE [N]\n");
    return 2;
  }
  const QString mode = args[1];
  const QString file = args[2];
  const int n = args.size() > 3 ? args[3].toInt() : 0;
  if (mode == QLatin1String("open")) return benchOpen(file, n > 0 ? n : 10);
  if (mode == QLatin1String("open-once")) return openOnce(file) > 0 ? 0 : 1;
  if (mode == QLatin1String("adapter-open")) return benchAdapterOpen(file, n > 0 ? n : 20);
  if (mode == QLatin1String("seek")) return benchSeek(file, n > 0 ? n : 50);
  if (mode == QLatin1String("sync")) return benchSync(file, n > 0 ? n : 20);
  if (mode == QLatin1String("three")) return benchThree(file, n > 0 ? n : 10);
  if (mode == QLatin1String("pitch")) return benchPitch(file);
  std::fprintf(stderr, "unknown mode\n");
  return 2;
}
