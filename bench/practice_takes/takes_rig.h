#pragma once

// The take benchmarks' practice screen, made as the program makes it: the real practice screen in
// a 1280 x 800 window, the media module's mpv players (pitch-preserving playback installed, sound
// to the default output) and its FFmpeg camera, a take repository in a temporary library holding
// one take recorded against the reference, and a pack whose last follow recording is that take
// (so the ghost shows it). The follower players count the seeks and rate changes they are asked
// for, which between the transport's own requests are the soft synchronisation's corrections.

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>
#include <unistd.h>

#include "core/channel/channel_registry.h"
#include "core/ports/camera_component.h"
#include "features/practice/presentation/screens/practice_screen.h"
#include "features/recording/data/local_take_repository.h"
#include "ffmpeg_camera_factory.h"
#include "infrastructure/media/playback/video_player_adapter.h"
#include "mpv_video_player_factory.h"
#include "pitch_preserving_playback.h"
#include "playback_timing_component.h"
#include "ui/widgets/navigator.h"

namespace vantelo::bench {

// Where the take was recorded against the reference: from 10 000 ms at 0.7x, its camera started
// 50 ms of reference time before the recording did, and its section runs to 76 000 ms.
inline constexpr qint64 kTakeStartMs = 10'000;
inline constexpr qint64 kTakeEndMs = 76'000;
inline constexpr double kTakeSpeed = 0.7;
inline constexpr qint64 kCaptureLeadMs = 50;

// A follower player of the program that counts what it is asked to do.
class CountingPlayer : public VideoPlayerAdapter {
 public:
  CountingPlayer(VideoPlayerComponentFactory* factory, ChannelRegistry* channels)
      : VideoPlayerAdapter(false, factory, channels) {}
  QCoro::Task<void> seek(std::chrono::microseconds position) override {
    ++seeks;
    return VideoPlayerAdapter::seek(position);
  }
  QCoro::Task<void> setSpeed(double rate) override {
    ++rateChanges;
    return VideoPlayerAdapter::setSpeed(rate);
  }
  int seeks = 0;
  int rateChanges = 0;
};

// CPU seconds (user + system) of this process, its resident memory now and its peak, from /proc.
struct ProcessUse {
  double cpuSeconds = 0;
  double rssMiB = 0;
  double peakRssMiB = 0;
};

inline ProcessUse processUse() {
  ProcessUse use;
  QFile stat(QStringLiteral("/proc/self/stat"));
  if (stat.open(QIODevice::ReadOnly)) {
    const QByteArray text = stat.readAll();
    // The fields after the command name (which is in parentheses and may hold spaces).
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 13) {
      const double ticks = double(sysconf(_SC_CLK_TCK));
      use.cpuSeconds = (fields[11].toDouble() + fields[12].toDouble()) / ticks;
    }
  }
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n')) {
      const auto kib = [&line] { return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0; };
      if (line.startsWith("VmRSS:")) use.rssMiB = kib();
      if (line.startsWith("VmHWM:")) use.peakRssMiB = kib();
    }
  }
  return use;
}

// "1.23 1.45 1.67" from /proc/loadavg.
inline QString loadAverage() {
  QFile file(QStringLiteral("/proc/loadavg"));
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
  const QList<QByteArray> fields = file.readAll().split(' ');
  return fields.size() >= 3 ? QString::fromLatin1(fields[0] + " " + fields[1] + " " + fields[2]) : QStringLiteral("?");
}

class TakesRig {
 public:
  TakesRig(const QString& reference, const QString& takeVideo);
  ~TakesRig();

  // The pack opened and the take stored; false on a failure (said on stderr).
  bool ready();

  PracticeController* controller() const { return _screen->controller(); }
  PracticeScreen* screen() const { return _screen; }
  MediaPlayerController* primary() const { return controller()->primary(); }
  const PracticeTake& take() const { return *_take; }

 private:
  QTemporaryDir _library;
  ChannelRegistry _channels;
  MpvVideoPlayerFactory _players;
  camera::FfmpegCameraFactory _cameras;
  std::shared_ptr<LocalTakeRepository> _takes;
  QHash<QString, DancePack> _packs;
  std::optional<PracticeTake> _take;
  QString _reference;
  QString _takeVideo;
  Navigator _navigator;
  PracticeScreen* _screen = nullptr;
};

}  // namespace vantelo::bench
