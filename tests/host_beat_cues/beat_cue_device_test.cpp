// Clicks on a real audio output: the engine opens a PortAudio stream on the default device (a
// PulseAudio null sink of the test's own, so no other program's sound is recorded with the
// clicks), clicks are scheduled 500 ms apart,
// the sink's monitor is recorded, and every recorded onset must lie within ±5 ms of its
// schedule once the constant output latency is removed.
#include "beat_cues/beat_cue_engine.h"
#include "beat_cues/port_audio_output.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include "own_sink.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace vantelo::host {
namespace {

constexpr int kMonitorRate = 48000;

bool soundServerRunning() {
  QProcess p;
  p.start("pactl", {"info"});
  return p.waitForFinished(3000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST(BeatCueDevice, ClicksLandOnTheirScheduleOnARealOutput) {
  if (!soundServerRunning()) GTEST_SKIP() << "no sound server (start scripts/test_services.sh)";
  test::OwnSink sink;
  ASSERT_TRUE(sink.create()) << "could not make a null sink";
  // The stream opens on the default device, which the sound server takes from PULSE_SINK.
  qputenv("PULSE_SINK", sink.name.toUtf8());
  struct ForgetSink {
    ~ForgetSink() { qunsetenv("PULSE_SINK"); }
  } forgetSink;
  QProcess recorder;
  recorder.start("parec", {"-d", sink.name + ".monitor", "--rate=48000", "--channels=1", "--format=float32le", "--raw",
                           "--latency-msec=5"});
  ASSERT_TRUE(recorder.waitForStarted(3000));
  QByteArray recorded;
  QElapsedTimer clock;
  // The recording's first byte fixes where its sample 0 lies on the steady clock (up to the
  // constant latency this test measures).
  ASSERT_TRUE(recorder.waitForReadyRead(5000));
  clock.start();
  recorded += recorder.readAllStandardOutput();
  const qint64 recordStartNs = 0;
  QObject::connect(&recorder, &QProcess::readyReadStandardOutput,
                   [&] { recorded += recorder.readAllStandardOutput(); });

  BeatCueEngine engine([] { return std::make_unique<PortAudioOutput>(); });
  engine.activate("device-test");
  auto* output = dynamic_cast<PortAudioOutput*>(engine.output());
  ASSERT_NE(output, nullptr);
  QTest::qWait(300);  // the stream settles

  std::vector<double> planned;  // seconds on the recording's clock
  const int clicks = 8;
  for (int k = 0; k < clicks; ++k) {
    const double delayMs = 250;
    const double at = (clock.nsecsElapsed() - recordStartNs) / 1e9 + delayMs / 1000.0;
    engine.schedule("device-test", 0, {{k, delayMs, k % 8 == 0}});
    planned.push_back(at);
    QTest::qWait(500);
  }
  QTest::qWait(600);
  recorder.terminate();
  recorder.waitForFinished(3000);
  recorded += recorder.readAllStandardOutput();

  std::vector<float> samples(static_cast<std::size_t>(recorded.size()) / sizeof(float));
  std::memcpy(samples.data(), recorded.constData(), samples.size() * sizeof(float));
  std::vector<double> onsets;
  qint64 lastLoud = -kMonitorRate;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) > 0.002f) {
      if (static_cast<qint64>(i) - lastLoud > kMonitorRate / 10) onsets.push_back(double(i) / kMonitorRate);
      lastLoud = static_cast<qint64>(i);
    }
  }
  ASSERT_EQ(onsets.size(), planned.size()) << "recorded " << samples.size() << " samples";
  std::vector<double> offsets;
  for (std::size_t k = 0; k < onsets.size(); ++k) offsets.push_back(onsets[k] - planned[k]);
  const double latency = std::accumulate(offsets.begin(), offsets.end(), 0.0) / offsets.size();
  double worst = 0;
  for (double o : offsets) worst = std::max(worst, std::abs(o - latency));
  std::printf("constant latency %.1f ms (stream reports %.1f ms), worst deviation %.2f ms\n", latency * 1000,
              output->outputLatency() * 1000, worst * 1000);
  RecordProperty("latency_ms", std::to_string(latency * 1000));
  RecordProperty("worst_deviation_ms", std::to_string(worst * 1000));
  EXPECT_LE(worst, 0.005);
  // Every click was played and counted.
  engine.reap();
  EXPECT_EQ(engine.status("device-test").value("scheduled").toInt(), clicks);
  EXPECT_EQ(engine.status("device-test").value("completed").toInt(), clicks);
}

// Run in a child process whose sound server address leads nowhere: the stream cannot open.
TEST(BeatCueDevice, NoDeviceChild) {
  if (qEnvironmentVariable("VANTELO_NO_DEVICE_CHILD") != "1") GTEST_SKIP() << "runs as a child of NoDevice...";
  BeatCueEngine engine([] { return std::make_unique<PortAudioOutput>(); });
  try {
    engine.activate("x");
    std::printf("OPENED\n");
  } catch (const BeatCueError& e) {
    std::printf(e.kind() == BeatCueError::Kind::outputUnavailable ? "UNAVAILABLE\n" : "OTHER\n");
  }
  std::fflush(stdout);
}

TEST(BeatCueDevice, NoDeviceIsOutputUnavailableAndQuiet) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VANTELO_NO_DEVICE_CHILD", "1");
  env.insert("PULSE_SERVER", "unix:/nonexistent/pulse");
  // Without a server and without a card nothing can play; JACK is not there either.
  env.insert("JACK_NO_START_SERVER", "1");
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=BeatCueDevice.NoDeviceChild"});
  ASSERT_TRUE(child.waitForFinished(30000));
  const QString out = QString::fromUtf8(child.readAllStandardOutput());
  const QString err = QString::fromUtf8(child.readAllStandardError());
  if (out.contains("OPENED")) GTEST_SKIP() << "this machine has a sound card";
  EXPECT_TRUE(out.contains("UNAVAILABLE")) << out.toStdString();
  EXPECT_FALSE(err.contains("ALSA lib")) << err.toStdString();
}

}  // namespace
}  // namespace vantelo::host
