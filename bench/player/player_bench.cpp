// Player benchmarks, each figure printed beside the mpv command-line player doing the same in
// the same run:
//   player_bench open FILE [RUNS]      open to first rendered frame (in process) vs `mpv --frames=1`
//   player_bench open-once FILE        one open to first frame, for whole-process timing
//   player_bench seek FILE [SEEKS]     exact-seek latency (request → new frame) vs mpv's own
//                                      exact seek driven over its JSON IPC socket
//   player_bench sync FILE [STARTS]    three players started together through the coordinator:
//                                      spread of their positions after 1 s of playback
//   player_bench three FILE [SECONDS]  three players playing at once (for CPU and memory)

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <poll.h>
#include <string>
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
#include "playback_timing_component.h"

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

MpvVideoPlayerOptions benchOptions() {
  MpvVideoPlayerOptions options;
  options.engine.extra = {{"ao", "null"}};
  return options;
}

bool waitFrame(MpvVideoPlayer& player, quint64 after, int timeoutMs = 5000) {
  return QTest::qWaitFor([&] { return player.frameSource()->frameCount() > after; }, timeoutMs);
}

double openOnce(const QString& file) {
  QElapsedTimer timer;
  timer.start();
  MpvVideoPlayer player(file, VideoViewType::platformView, benchOptions());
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
  mpv.start(QStringLiteral("mpv"), {QStringLiteral("--no-config"), QStringLiteral("--vo=null"), QStringLiteral("--ao=null"),
                                    QStringLiteral("--frames=1"), file});
  mpv.waitForFinished(30000);
  return double(timer.nsecsElapsed()) / 1e6;
}

std::vector<double> mpvIpcOpens(const QString& file, int runs);

int benchOpen(const QString& file, int runs) {
  std::vector<double> ours, theirs;
  openOnce(file);  // warm the file cache and the libraries
  for (int i = 0; i < runs; ++i) {
    ours.push_back(openOnce(file));
    theirs.push_back(mpvFirstFrame(file));
  }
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
  mpv.start(QStringLiteral("mpv"), {QStringLiteral("--no-config"), QStringLiteral("--vo=null"), QStringLiteral("--ao=null"),
                                    QStringLiteral("--idle=yes"), QStringLiteral("--pause"),
                                    QStringLiteral("--keep-open=yes"), QStringLiteral("--input-ipc-server=") + socket});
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
  mpv.start(QStringLiteral("mpv"), {QStringLiteral("--no-config"), QStringLiteral("--vo=null"), QStringLiteral("--ao=null"),
                                    QStringLiteral("--pause"), QStringLiteral("--keep-open=yes"),
                                    QStringLiteral("--hr-seek=yes"), QStringLiteral("--input-ipc-server=") + socket, file});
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

int benchSync(const QString& file, int starts) {
  ChannelRegistry channels;
  registerPlaybackTimingComponent(channels);
  MpvVideoPlayerFactory factory(benchOptions());
  VideoPlayerAdapter primary(std::nullopt, &factory, &channels);
  VideoPlayerAdapter secondary(false, &factory, &channels);
  VideoPlayerAdapter ghost(true, &factory, &channels);
  run(primary.open(file));
  run(secondary.open(file));
  run(ghost.open(file));
  const PlaybackCoordinator coordinator{};
  std::vector<double> spreads;
  QRandomGenerator random(7);
  const double length = double(primary.duration().count()) / 1e6;
  for (int i = 0; i < starts; ++i) {
    run(coordinator.setPlaying(&ghost, PracticeMode::compare, false, &primary, &secondary));
    run(primary.seek(microseconds(qint64(random.bounded(length - 3.0) * 1e6))));
    SetPlayingOptions options;
    options.shouldContinue = [] { return true; };
    run(coordinator.setPlaying(&ghost, PracticeMode::compare, true, &primary, &secondary, options));
    QTest::qWait(1000);
    auto a = primary.samplePosition();
    auto b = secondary.samplePosition();
    auto c = ghost.samplePosition();
    const double pa = double(run(std::move(a)).count()) / 1e3;
    const double pb = double(run(std::move(b)).count()) / 1e3;
    const double pc = double(run(std::move(c)).count()) / 1e3;
    spreads.push_back(std::max({pa, pb, pc}) - std::min({pa, pb, pc}));
  }
  run(coordinator.setPlaying(&ghost, PracticeMode::compare, false, &primary, &secondary));
  std::printf("%-34s  p50 %6.1f ms  p95 %6.1f ms  max %6.1f ms  (n=%zu, goal p95 ≤ 33 ms)\n",
              "3 players, spread after 1 s", percentile(spreads, 0.5), percentile(spreads, 0.95),
              *std::max_element(spreads.begin(), spreads.end()), spreads.size());
  return 0;
}

int benchThree(const QString& file, int seconds) {
  std::vector<std::unique_ptr<MpvVideoPlayer>> players;
  for (int i = 0; i < 3; ++i) {
    players.push_back(std::make_unique<MpvVideoPlayer>(file, VideoViewType::platformView, benchOptions()));
    run(players.back()->initialize());
  }
  for (auto& player : players) run(player->play());
  QTest::qWait(seconds * 1000);
  quint64 frames = 0;
  for (auto& player : players) frames += player->frameSource()->frameCount();
  std::printf("three players, %d s: %llu frames rendered (%s)\n", seconds, (unsigned long long)frames,
              players.front()->rendersInSoftware() ? "software" : "OpenGL");
  for (auto& player : players) run(player->dispose());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  const QStringList args = app.arguments();
  if (args.size() < 3) {
    std::fprintf(stderr, "usage: player_bench open|open-once|seek|sync|three FILE [N]\n");
    return 2;
  }
  const QString mode = args[1];
  const QString file = args[2];
  const int n = args.size() > 3 ? args[3].toInt() : 0;
  if (mode == QLatin1String("open")) return benchOpen(file, n > 0 ? n : 10);
  if (mode == QLatin1String("open-once")) return openOnce(file) > 0 ? 0 : 1;
  if (mode == QLatin1String("seek")) return benchSeek(file, n > 0 ? n : 50);
  if (mode == QLatin1String("sync")) return benchSync(file, n > 0 ? n : 20);
  if (mode == QLatin1String("three")) return benchThree(file, n > 0 ? n : 10);
  std::fprintf(stderr, "unknown mode\n");
  return 2;
}
