/*
 * Drives PulseAudio's command line tools as child processes: one call loads the null sink, one
 * stream feeds it zeros, and a recorder writes its monitor to a file that is read back as samples
 * once the recorder has ended. The module id printed on loading is what the destructor needs to
 * unload the sink.
 */
#include "own_sink.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "click_onsets.h"

namespace vantelo::test {

std::optional<QString> pactl(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("pactl"), args);
  if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool OwnSink::create() {
  // The process id separates test programs running at once, the counter separates sinks within one
  // program.
  static int made = 0;
  name = QStringLiteral("vantelo_clicks_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
  const auto module = pactl({"load-module", "module-null-sink", "sink_name=" + name, "rate=48000", "channels=1"});
  if (!module) return false;
  // Kept before the silent stream starts, so the destructor unloads the sink even when that start
  // fails.
  _module = *module;
  _keepAwake.start(QStringLiteral("pacat"), {"-d", name, "--latency-msec=10", "--rate=48000", "--channels=1",
                                             "--format=float32le", "--raw", "/dev/zero"});
  return _keepAwake.waitForStarted(3000);
}

OwnSink::~OwnSink() {
  // The stream reads /dev/zero, which has no end, so it must be killed.
  if (_keepAwake.state() != QProcess::NotRunning) {
    _keepAwake.kill();
    _keepAwake.waitForFinished(3000);
  }
  if (!_module.isEmpty()) pactl({"unload-module", _module});
}

bool MonitorRecording::start(const QString& sink, const QString& path) {
  _path = path;
  _recorder.setStandardOutputFile(path);
  _recorder.start(QStringLiteral("parec"), {"-d", sink + ".monitor", "--rate=48000", "--channels=1",
                                            "--format=float32le", "--raw", "--latency-msec=5"});
  return _recorder.waitForStarted(3000);
}

bool MonitorRecording::waitUntilRunning(int timeoutMs) {
  return QTest::qWaitFor([this] { return QFileInfo(_path).size() > 0; }, timeoutMs);
}

std::vector<float> MonitorRecording::stop() {
  _recorder.terminate();
  // The file is read only after waiting for the recorder to exit.
  _recorder.waitForFinished(5000);
  return readFloatSamples(QFile::encodeName(_path).constData());
}

}  // namespace vantelo::test
