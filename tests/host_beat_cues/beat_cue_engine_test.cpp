/*
 * Checks beat clicks frame by frame without sound hardware, from the sample data up to the channel
 * calls that schedule them. The engine gets its output from a factory that hands it an offline
 * renderer, so time passes only when a test renders frames, and positions can be compared exactly.
 * A test first activates an owner, then schedules batches, renders, and reads either the samples
 * or the status counters. The channel tests reuse the same fixture and reach the same engine
 * through a registry, which lets them compare the answer to a caller with the state left in the
 * engine.
 */
#include "beat_cues/beat_cue_bridge.h"
#include "beat_cues/beat_cue_engine.h"
#include "beat_cues/click_sound.h"
#include "beat_cues/offline_beat_cue_output.h"
#include "core/channel/channel_registry.h"
#include "core/errors.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vantelo::host {
namespace {

// Frame numbers written out below, such as 4410 for 100 ms, assume 44100 frames per second;
// another rate would invalidate them.
constexpr int kRate = BeatCueOutput::kSampleRate;

// ---- Click sounds --------------------------------------------------------------------------

TEST(ClickSound, SamplesFollowTheFormulaAndTheWavHeaderIsComplete) {
  const ClickSound accent = ClickSound::accent();
  const ClickSound normal = ClickSound::normal();
  const ClickSound silence = ClickSound::silence();
  EXPECT_EQ(accent.samples.size(), 1852u);
  EXPECT_EQ(normal.samples.size(), 1234u);
  EXPECT_EQ(silence.samples.size(), 4410u);
  // The indexes sit around the edges of the envelope. The attack factor 12 * p reaches 1 at i =
  // 1852 / 12 = 154.3, so 154 is the last sample of the ramp and 155 the first after it; 1851 is
  // the last sample of the click.
  for (int i : {0, 1, 100, 154, 155, 900, 1851}) {
    const double p = double(i) / 1852;
    const double v = std::sin(2 * M_PI * 820 * i / 44100.0) * (1 - p) * (1 - p) * std::min(12 * p, 1.0) * 0.22 * 32767;
    // The expected value is cut towards zero, not rounded, so an implementation that rounds would
    // differ by one on many samples.
    EXPECT_EQ(accent.samples[i], static_cast<qint16>(std::trunc(v))) << i;
  }
  EXPECT_EQ(accent.samples[0], 0);
  for (qint16 s : silence.samples) ASSERT_EQ(s, 0);
  const QByteArray wav = normal.wav();
  ASSERT_EQ(wav.size(), 44 + 2 * 1234);
  EXPECT_EQ(wav.left(4), "RIFF");
  EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
  EXPECT_EQ(wav.mid(36, 4), "data");
  // Reads a little-endian 32-bit field. Each byte goes through quint8 first because a plain char
  // may be signed, and a byte of 0x80 or more would then spread its sign over the higher bits.
  auto u32 = [&](int at) {
    return quint32(quint8(wav[at])) | quint32(quint8(wav[at + 1])) << 8 | quint32(quint8(wav[at + 2])) << 16 |
           quint32(quint8(wav[at + 3])) << 24;
  };
  // The RIFF size leaves out its own first 8 bytes: the file has 44 + 2468 = 2512 bytes, so the
  // field holds 2504. The byte rate below is 44100 frames of one 2-byte sample, 88200.
  EXPECT_EQ(u32(4), 2u * 1234 + 36);
  EXPECT_EQ(u32(24), 44100u);
  EXPECT_EQ(u32(28), 88200u);
  EXPECT_EQ(u32(40), 2u * 1234);
}

// ---- Mixer ------------------------------------------------------------------------------------

TEST(BeatCueMixer, VoicesStartAtTheirExactFrameAndMixAcrossBlocks) {
  BeatCueMixer mixer;
  // Voice a covers frames 5 to 7 and voice b frames 6 and 7 at half gain. Frame 6 therefore holds
  // 2000 - 500 and frame 7 holds 3000 - 500, each divided by 32768.
  const int a = mixer.addVoice({1000, 2000, 3000}, 1.0f);
  const int b = mixer.addVoice({-1000, -1000}, 0.5f);
  mixer.start(a, 5);
  mixer.start(b, 6);
  std::vector<float> out(4);
  mixer.render(out.data(), 4, 4);  // frames 4..7
  EXPECT_FLOAT_EQ(out[0], 0);
  EXPECT_FLOAT_EQ(out[1], 1000 / 32768.0f);
  EXPECT_FLOAT_EQ(out[2], 2000 / 32768.0f - 500 / 32768.0f);
  EXPECT_FLOAT_EQ(out[3], 3000 / 32768.0f - 500 / 32768.0f);
  mixer.render(out.data(), 8, 4);  // frames 8..11: both over
  for (float v : out) EXPECT_FLOAT_EQ(v, 0);
  EXPECT_TRUE(mixer.playing(a, 7));
  // The end is exclusive: a start at 5 with three samples is over at frame 8.
  EXPECT_FALSE(mixer.playing(a, 8));
  mixer.stop(a);
  EXPECT_FALSE(mixer.playing(a, 5));
}

// ---- Engine, rendered offline ------------------------------------------------------------------

class EngineTest : public ::testing::Test {
 protected:
  EngineTest()
      : engine([this] {
          // Ownership goes to the engine; the fixture keeps only a raw pointer for rendering.
          // failOpen is read each time the factory runs, so a test can change it between two
          // activations.
          auto out = std::make_unique<OfflineBeatCueOutput>();
          out->setFailOpen(failOpen);
          output = out.get();
          return out;
        }) {}

  void schedule(const QString& owner, qint64 revision, std::vector<BeatCueClick> events) {
    engine.schedule(owner, revision, events);
  }
  // Renders `frames` frames and returns the first frame (absolute) whose sample is not silent.
  std::optional<qint64> firstSound(int frames) {
    // Taken before rendering, because render moves the rendered position on.
    const qint64 base = output->rendered();
    const std::vector<float> block = output->render(frames);
    for (int i = 0; i < frames; ++i) {
      if (block[i] != 0.0f) return base + i;
    }
    return std::nullopt;
  }
  std::vector<qint64> onsets(int frames) {
    const qint64 base = output->rendered();
    const std::vector<float> block = output->render(frames);
    std::vector<qint64> out;
    // Far enough below zero that a sound in the very first frames still counts as an onset.
    qint64 lastLoud = -100000;
    for (int i = 0; i < frames; ++i) {
      if (block[i] != 0.0f) {
        // A gap of more than 2000 frames separates two clicks. The longest click has 1852 samples,
        // so zero crossings inside it cannot split it, while clicks 4410 frames apart leave at
        // least about 2560 silent frames between them.
        if (base + i - lastLoud > 2000) out.push_back(base + i);
        lastLoud = base + i;
      }
    }
    return out;
  }
  // A key that is absent also reads as 0, so an expectation of zero does not prove that the key
  // exists.
  int status(const char* key, const QString& owner = "A") { return engine.status(owner).value(key).toInt(); }

  bool failOpen = false;
  OfflineBeatCueOutput* output = nullptr;
  // Declared after failOpen and output, which its factory uses: they are initialised before the
  // engine and outlive it.
  BeatCueEngine engine;
};

struct DelayCase {
  double delayMs;
  qint64 expectedFrame;  // after the schedule time (frame 1000)
};
class ClickTiming : public EngineTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(ClickTiming, StartsExactlyAtTheDelayAfterScheduling) {
  engine.activate("A");
  output->render(1000);
  schedule("A", 0, {{3, GetParam().delayMs, false}});
  // Sample 0 of a click is 0 (attack from silence): its first sound is at sample 1.
  const std::optional<qint64> first = firstSound(44100);
  ASSERT_TRUE(first);
  // With a delay of 12 ms, 12 * 44.1 = 529.2 gives frame 529, so the click starts at 1529 and is
  // first heard at 1530. The 1000 frames rendered beforehand show that delays count from the
  // current position and not from frame 0.
  EXPECT_EQ(*first - 1, 1000 + GetParam().expectedFrame);
}

INSTANTIATE_TEST_SUITE_P(Delays, ClickTiming,
                         ::testing::Values(DelayCase{0, 132},  // not earlier than now + 3 ms
                                           DelayCase{2.9, 132}, DelayCase{12, 529}, DelayCase{100, 4410},
                                           DelayCase{250, 11025}, DelayCase{500, 22050}));

TEST_F(EngineTest, AccentsAndNormalClicksUseTheirOwnSoundsAndSlots) {
  engine.activate("A");
  schedule("A", 0, {{0, 10, true}, {1, 100, false}, {8, 200, true}, {16, 300, true}});
  // Two accent slots only: the third accent is skipped.
  EXPECT_EQ(status("scheduled"), 3);
  EXPECT_EQ(status("skipped"), 1);
  EXPECT_EQ(status("pending"), 3);
  EXPECT_TRUE(engine.reapTimerActive());
  const std::vector<float> block = output->render(kRate / 2);
  // The accent click (820 Hz, 42 ms) and the normal one (520 Hz, 28 ms) in their own places.
  auto energy = [&](qint64 from, qint64 n) {
    // The bound on i keeps a range that runs past the rendered block from reading outside it.
    double e = 0;
    for (qint64 i = from; i < from + n && i < static_cast<qint64>(block.size()); ++i) e += block[i] * block[i];
    return e;
  };
  EXPECT_GT(energy(441, 1852), 0);
  EXPECT_GT(energy(4410, 1234), 0);
  // The normal click ends at 4410 + 1234 = 5644 and the next accent starts at 8820, so the 3176
  // frames between must be silent.
  EXPECT_DOUBLE_EQ(energy(4410 + 1234, 8820 - 4410 - 1234), 0);
  // After the last click ends the reap frees every slot and the clock stops.
  engine.reap();
  EXPECT_EQ(status("completed"), 3);
  EXPECT_EQ(status("pending"), 0);
  EXPECT_FALSE(engine.reapTimerActive());
  EXPECT_FALSE(engine.status("A").value("anchorPlaying").toBool());
}

TEST_F(EngineTest, RevisionsFloorAndOwners) {
  engine.activate("A");
  schedule("A", 2, {{0, 100, true}, {1, 200, false}});
  EXPECT_EQ(status("scheduled"), 2);
  // Same revision again: only new indexes.
  schedule("A", 2, {{1, 200, false}, {2, 300, false}});
  EXPECT_EQ(status("scheduled"), 3);
  EXPECT_EQ(status("pending"), 3);
  // Older revision or a foreign owner: ignored, nothing changes.
  schedule("A", 1, {{5, 100, false}});
  schedule("B", 9, {{5, 100, false}});
  EXPECT_EQ(status("scheduled"), 3);
  EXPECT_EQ(engine.revision(), 2);
  // Higher revision: everything pending is cancelled first.
  schedule("A", 3, {{4, 100, false}});
  EXPECT_EQ(status("cancelled"), 3);
  EXPECT_EQ(status("pending"), 1);
  EXPECT_EQ(engine.revision(), 3);
  // Stop withdraws and refuses the stopped revision; the next one is accepted.
  engine.stop("A");
  EXPECT_EQ(status("pending"), 0);
  // Stopping at revision 3 puts the floor at 3 + 1 = 4, the lowest revision accepted from then on.
  EXPECT_EQ(engine.floor(), 4);
  schedule("A", 3, {{7, 100, false}});
  EXPECT_EQ(status("pending"), 0);
  schedule("A", 4, {{7, 100, false}});
  EXPECT_EQ(status("pending"), 1);
  // The stop of a foreign owner changes nothing.
  engine.stop("B");
  EXPECT_EQ(status("pending"), 1);
  // Activating the same owner keeps everything; another owner starts over.
  engine.activate("A");
  // The total of accepted clicks so far: 2 + 1 in revision 2, one in revision 3 and one in
  // revision 4. Refused batches and cancellations do not lower it.
  EXPECT_EQ(status("scheduled"), 5);
  EXPECT_EQ(engine.revision(), 4);
  engine.activate("B");
  const QVariantMap s = engine.status("A");
  EXPECT_EQ(s.value("activeOwner").toString(), "B");
  EXPECT_FALSE(s.value("ownerMatches").toBool());
  EXPECT_EQ(s.value("revision").toLongLong(), -1);
  EXPECT_EQ(s.value("scheduled").toInt(), 0);
  EXPECT_EQ(s.value("cancelled").toInt(), 0);
  EXPECT_EQ(s.value("pending").toInt(), 0);
  // The cancelled click of A never sounds.
  EXPECT_FALSE(firstSound(kRate));
}

TEST_F(EngineTest, ClicksOfOneRevisionKeepTheirSpacing) {
  engine.activate("A");
  output->render(777);
  schedule("A", 0, {{0, 20, true}, {1, 120, false}, {2, 220, false}, {3, 320, false}});
  const std::vector<qint64> got = onsets(kRate);
  ASSERT_EQ(got.size(), 4u);
  // The expected starts are 1659, 6069, 10479 and 14889: each delay is rounded from the common
  // schedule time, so rounding errors do not add up.
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i] - 1, 777 + std::llround((20 + 100.0 * i) * 44.1));
}

TEST_F(EngineTest, InvalidBatchesAreRefused) {
  engine.activate("A");
  std::vector<BeatCueClick> nine;
  // Indexes and delays (0 to 80 ms) are valid here, leaving the number of events as the only
  // reason for refusal.
  for (int i = 0; i < 9; ++i) nine.push_back({i, 10.0 * i, false});
  auto kind = [&](qint64 rev, const std::vector<BeatCueClick>& ev) {
    try {
      engine.schedule("A", rev, ev);
    } catch (const BeatCueError& e) {
      return e.kind() == BeatCueError::Kind::invalidArgument ? std::string("invalid") : std::string("unavailable");
    }
    return std::string("ok");
  };
  EXPECT_EQ(kind(0, nine), "invalid");
  EXPECT_EQ(kind(-1, {}), "invalid");
  EXPECT_EQ(kind(0, {{-1, 10, false}}), "invalid");
  EXPECT_EQ(kind(0, {{1, 501, false}}), "invalid");
  EXPECT_EQ(kind(0, {{1, -0.5, false}}), "invalid");
  EXPECT_EQ(kind(0, {{1, std::nan(""), false}}), "invalid");
  // 500 ms is the inclusive upper limit, while 501 above is refused.
  EXPECT_EQ(kind(0, {{1, 500, false}}), "ok");
  EXPECT_THROW(engine.activate(""), BeatCueError);
}

TEST_F(EngineTest, AnOutputThatCannotOpenKeepsNothingAndCanBeRetried) {
  failOpen = true;
  try {
    engine.activate("A");
    FAIL() << "no error";
  } catch (const BeatCueError& e) {
    EXPECT_EQ(e.kind(), BeatCueError::Kind::outputUnavailable);
  }
  EXPECT_EQ(engine.mixer(), nullptr);
  EXPECT_TRUE(engine.activeOwner().isEmpty());
  failOpen = false;
  engine.activate("A");
  EXPECT_NE(engine.mixer(), nullptr);
  EXPECT_EQ(engine.mixer()->voiceCount(), 12);
}

// ---- The channel handler ---------------------------------------------------------------------

QVariantMap event(QVariant index, QVariant delay, QVariant accent) {
  return {{"index", index}, {"delayMs", delay}, {"accent", accent}};
}
QVariantMap batch(QVariant revision, QVariantList events, QString owner = "A") {
  return {{"owner", owner}, {"revision", revision}, {"events", events}};
}

class BridgeTest : public EngineTest {
 protected:
  // The handler keeps a pointer to the engine of the base fixture. The registry, a member of the
  // derived class, is destroyed first, so the engine outlives it.
  BridgeTest() { registerBeatCueBridge(registry, &engine); }
  // Folds each outcome into a code and message, dropping the returned value; a test that needs the
  // value invokes the registry itself.
  std::pair<QString, QString> call(const QString& method, const QVariant& args) {
    try {
      test::await(registry.invoke("vantelo/beat_cues", method, args));
    } catch (const PlatformException& e) {
      return {e.code(), e.message()};
    } catch (const MissingPluginException&) {
      return {"not_implemented", ""};
    }
    return {"ok", ""};
  }
  ChannelRegistry registry;
};

TEST_F(BridgeTest, EveryMethodNeedsAnOwner) {
  const std::pair<QString, QString> missing{"arguments", "缺少节拍输出标识"};
  // An unknown method without an owner still gets the argument error, so the owner is checked
  // before the method name; only with an owner does it become not_implemented.
  for (const char* method : {"activate", "schedule", "stop", "status", "whatever"}) {
    EXPECT_EQ(call(method, QVariant()), missing) << method;
    EXPECT_EQ(call(method, QVariantMap{{"owner", ""}}), missing) << method;
    EXPECT_EQ(call(method, QVariantMap{{"owner", 5}}), missing) << method;
    EXPECT_EQ(call(method, QVariantList{"A"}), missing) << method;
  }
  EXPECT_EQ(call("whatever", QVariantMap{{"owner", "A"}}).first, "not_implemented");
}

TEST_F(BridgeTest, SchedulesAndReportsStatus) {
  EXPECT_EQ(call("activate", QVariantMap{{"owner", "A"}}).first, "ok");
  EXPECT_EQ(call("schedule", batch(1, {event(0, 12.5, true), event(1, 100, false)})).first, "ok");
  // A stale or foreign batch is answered normally.
  EXPECT_EQ(call("schedule", batch(0, {event(5, 10, false)})).first, "ok");
  EXPECT_EQ(call("schedule", batch(7, {event(5, 10, false)}, "B")).first, "ok");
  const QVariantMap s = test::await(registry.invoke("vantelo/beat_cues", "status", QVariantMap{{"owner", "A"}})).toMap();
  EXPECT_EQ(s.value("activeOwner").toString(), "A");
  EXPECT_TRUE(s.value("ownerMatches").toBool());
  EXPECT_EQ(s.value("revision").toLongLong(), 1);
  EXPECT_EQ(s.value("scheduled").toInt(), 2);
  EXPECT_EQ(s.value("pending").toInt(), 2);
  EXPECT_TRUE(s.value("anchorPlaying").toBool());
  for (const char* key : {"completed", "cancelled", "skipped"}) EXPECT_EQ(s.value(key).toInt(), 0) << key;
  EXPECT_EQ(call("stop", QVariantMap{{"owner", "A"}}).first, "ok");
  EXPECT_EQ(engine.floor(), 2);
  EXPECT_EQ(engine.pending(), 0);
}

struct BadBatch {
  const char* name;
  QVariantMap args;
};
class BridgeRefusal : public BridgeTest, public ::testing::WithParamInterface<BadBatch> {};

TEST_P(BridgeRefusal, AnswersBeatCueOutputAndWithdrawsTheOwnersClicks) {
  ASSERT_EQ(call("activate", QVariantMap{{"owner", "A"}}).first, "ok");
  ASSERT_EQ(call("schedule", batch(3, {event(0, 100, true)})).first, "ok");
  ASSERT_EQ(engine.pending(), 1);
  const std::pair<QString, QString> refused{"beat_cue_output", "节拍声音暂不可用"};
  EXPECT_EQ(call("schedule", GetParam().args), refused);
  EXPECT_EQ(engine.pending(), 0);
  // The floor follows from the accepted revision 3, not from the refused batch, so it is 4 even
  // when that batch has a negative revision or none.
  EXPECT_EQ(engine.floor(), 4);
}

QVariantList nineEvents() {
  QVariantList out;
  for (int i = 0; i < 9; ++i) out.push_back(event(i, 10 * i, false));
  return out;
}

// Batches with a usable revision carry 4, above the accepted 3; a lower one would be ignored as
// stale and answered normally. The text and number cases show that values of the wrong type are
// refused rather than converted.
INSTANTIATE_TEST_SUITE_P(Cases, BridgeRefusal,
                         ::testing::Values(BadBatch{"nine_events", batch(4, nineEvents())},
                                           BadBatch{"delay_501", batch(4, {event(1, 501, false)})},
                                           BadBatch{"negative_index", batch(4, {event(-1, 10, false)})},
                                           BadBatch{"negative_revision", batch(-1, {})},
                                           BadBatch{"revision_missing",
                                                    QVariantMap{{"owner", "A"}, {"events", QVariantList{}}}},
                                           BadBatch{"revision_fraction", batch(4.5, {})},
                                           BadBatch{"events_missing", QVariantMap{{"owner", "A"}, {"revision", 4}}},
                                           BadBatch{"event_not_map", batch(4, {QVariant(3)})},
                                           BadBatch{"index_text", batch(4, {event("1", 10, false)})},
                                           BadBatch{"delay_text", batch(4, {event(1, "10", false)})},
                                           BadBatch{"accent_number", batch(4, {event(1, 10, 1)})}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BridgeTest, AnUnavailableOutputIsBeatCueOutput) {
  failOpen = true;
  EXPECT_EQ(call("activate", QVariantMap{{"owner", "A"}}),
            (std::pair<QString, QString>{"beat_cue_output", "节拍声音暂不可用"}));
  // Scheduling without any activation is simply ignored.
  EXPECT_EQ(call("schedule", batch(0, {event(0, 10, true)})).first, "ok");
}

}  // namespace
}  // namespace vantelo::host
