#pragma once

// A sound device of a test's own: a PulseAudio null sink made for it (kept busy by a silent
// stream, because an idle null sink stalls the first sound by about two seconds) and removed
// again at the end, and the sink's monitor recorded to a file while it runs. The shared sink of
// scripts/test_services.sh also carries the sound of every other test on the machine.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vantelo::test {

// pactl's output, or nothing when it failed (no sound server).
std::optional<QString> pactl(const QStringList& args);

class OwnSink {
 public:
  OwnSink() = default;
  OwnSink(const OwnSink&) = delete;
  OwnSink& operator=(const OwnSink&) = delete;
  ~OwnSink();
  // Makes the sink (48 kHz mono); false when it could not.
  bool create();
  QString name;

 private:
  QString _module;
  QProcess _keepAwake;
};

// The sink's monitor as 32-bit float mono samples at 48 kHz.
class MonitorRecording {
 public:
  static constexpr int kRate = 48000;
  bool start(const QString& sink, const QString& path);
  // Waits until the first samples arrived (the recording runs); false when none came.
  bool waitUntilRunning(int timeoutMs = 5000);
  std::vector<float> stop();

 private:
  QString _path;
  QProcess _recorder;
};

}  // namespace vantelo::test
