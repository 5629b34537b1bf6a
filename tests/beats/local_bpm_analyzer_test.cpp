/*
 * Checks the tempo analyzer from WAV bytes to the JSON result, using synthesized drums and songs
 * whose tempo, first beat and bar lines are known in advance. Parsing, folding, rounding and
 * segment cutting are tested on their own with small tables. The full analysis is then judged by
 * how far its beats and count "1" lie from the grid the audio was built on, which distanceToGrid
 * measures. Expected failures go mostly through stateMessage, so a test compares the exact
 * user-facing text. The last test feeds a result into PackBeats, the type that reads this JSON.
 * Tests share no state, since each builds its own options and audio.
 */
#include "infrastructure/analysis/local_bpm_analyzer.h"
#include "features/practice/domain/entities/pack_beats.h"

#include "core/errors.h"
#include "synthetic_audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vantelo {
namespace {

using test::chunk;
using test::fmtChunk;
using test::monoWav;
using test::pcmData;
using test::riff;

// Turns the outcome of a call into a string, so success and each kind of failure can be compared
// alike. Only StateError is caught; another exception type escapes and fails the test.
std::string stateMessage(const std::function<void()>& f) {
  try {
    f();
  } catch (const StateError& e) {
    return e.message().toStdString();
  }
  return "(no error)";
}

// ---- WAV parsing -------------------------------------------------------------------------

struct WavCase {
  const char* name;
  QByteArray bytes;
  std::string error;                  // empty: parses
  std::vector<std::int16_t> samples;  // expected when it parses
  // The stereo cases override this with 44100, which shows that the rate is read from the header
  // and not assumed.
  int rate = 22050;
};

// Includes both ends of the 16-bit range, so a sign or scaling error in the parser shows up. The
// eight samples take 16 bytes.
std::vector<std::int16_t> sampleRamp() { return {100, -200, 300, -400, 32767, -32768, 0, 7}; }

// The samples alternate left and right, one pair per frame.
QByteArray stereo(const std::vector<std::int16_t>& interleaved) {
  return riff(fmtChunk(2, 44100, 16) + pcmData(interleaved));
}

// Valid and broken files built mostly from the same ramp, so each case differs from a readable
// file in one respect and its message can be pinned to that cause.
std::vector<WavCase> wavCases() {
  const auto ramp = sampleRamp();
  QByteArray cut = monoWav(ramp);
  cut.chop(4);  // data chunk size runs past the end
  QByteArray noRate = riff(fmtChunk(1, 0, 16) + pcmData(ramp));
  // RIFF chunks start on even offsets, so the 3-byte chunk is followed by a pad byte. A parser
  // that steps by the stored size alone would look for the data chunk one byte too early.
  QByteArray odd = riff(fmtChunk(1, 22050, 16) + chunk("junk", QByteArray("abc", 3)) + pcmData(ramp));
  // A PCM format chunk needs 16 bytes; with 8 the bit depth lies beyond its end.
  QByteArray shortFmt = riff(chunk("fmt ", QByteArray(8, '\0')) + pcmData(ramp));
  QByteArray big = riff(fmtChunk(1, 22050, 16) + pcmData(ramp));
  big.append(QByteArray(10, '\x55'));  // trailing bytes after data are ignored
  // Stereo is mixed to the mean of each pair, with halves rounded away from zero: (1, 2) gives 1.5
  // and so 2, (-1, -2) gives -2, and (-32768, -32767) gives -32768 without overflowing. In the
  // partial-frame case 4 and 6 give 5, and the unpaired 8 is dropped. The too-short case has 43
  // bytes, one less than a plain 44-byte WAV header.
  return {
      {"plain", monoWav(ramp), "", ramp},
      {"list_between_fmt_and_data",
       riff(fmtChunk(1, 22050, 16) + chunk("LIST", QByteArray("INFOISFT\x04\0\0\0abcd", 16)) + pcmData(ramp)), "",
       ramp},
      {"odd_chunk_is_padded", odd, "", ramp},
      {"trailing_bytes", big, "", ramp},
      {"data_before_fmt", riff(pcmData(ramp) + fmtChunk(1, 22050, 16)), "需要 16-bit PCM WAV", {}},
      {"eight_bit", riff(fmtChunk(1, 22050, 8) + chunk("data", QByteArray(64, '\x80'))), "需要 16-bit PCM WAV", {}},
      {"twenty_four_bit", riff(fmtChunk(1, 22050, 24) + chunk("data", QByteArray(66, '\0'))), "需要 16-bit PCM WAV", {}},
      {"stereo_rounded_mean", stereo({1, 2, -1, -2, 3, 4, -32768, -32767, 10, 11}), "", {2, -2, 4, -32768, 11}, 44100},
      {"stereo_drops_partial_frame", stereo({4, 6, 8}), "", {5}, 44100},
      {"too_short", QByteArray(43, 'R'), "WAV 太短", {}},
      {"not_riff", QByteArray("RIFX") + monoWav(ramp).mid(4), "不是 WAV", {}},
      {"not_wave", monoWav(ramp).left(8) + "AVI " + monoWav(ramp).mid(12), "不是 WAV", {}},
      {"no_data_chunk", riff(fmtChunk(1, 22050, 16) + chunk("LIST", QByteArray(40, 'x'))), "WAV 解析失败", {}},
      {"sample_rate_zero", noRate, "WAV 解析失败", {}},
      {"data_runs_past_end", cut, "WAV 解析失败", {}},
      {"fmt_cut_short", shortFmt, "WAV 解析失败", {}},
  };
}

class WavParsing : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavParsing, ReadsOrFailsWithItsMessage) {
  const WavCase& c = GetParam();
  // A failing case carries no meaningful samples or rate, so it ends after the message check.
  if (!c.error.empty()) {
    EXPECT_EQ(stateMessage([&] { LocalBpmAnalyzer::_parseWavPcm16Mono(c.bytes); }), c.error);
    return;
  }
  const PcmMono pcm = LocalBpmAnalyzer::_parseWavPcm16Mono(c.bytes);
  EXPECT_EQ(pcm.sampleRate, c.rate);
  EXPECT_EQ(pcm.samples, c.samples);
}

// gtest accepts only letters, digits and underscores in these generated names, and they must be
// unique within the suite.
INSTANTIATE_TEST_SUITE_P(Cases, WavParsing, ::testing::ValuesIn(wavCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Limits and failures of the analysis ----------------------------------------------------

TEST(LocalBpmAnalyzer, RefusesInvalidShortAndSilentAudio) {
  // One second of silence serves two checks: with a rate of 7999 it is refused as invalid, while
  // at 22050 the same samples get as far as beat detection. The first refusal is therefore due to
  // the rate.
  const std::vector<std::int16_t> second(22050, 0);
  EXPECT_EQ(stateMessage([&] { LocalBpmAnalyzer::analyzePcm16Mono({}, 22050, 90); }), "音频无效");
  EXPECT_EQ(stateMessage([&] { LocalBpmAnalyzer::analyzePcm16Mono(second, 7999, 90); }), "音频无效");
  test::DrumOptions o;
  o.seconds = 0.9;
  const auto shortDrums = test::drumPattern(o);
  EXPECT_EQ(stateMessage([&] { LocalBpmAnalyzer::analyzePcm16Mono(shortDrums, 22050, 90); }), "音频太短，无法估 BPM");
  // maxSec cuts a long file below one second.
  o.seconds = 5;
  const auto drums = test::drumPattern(o);
  // Five seconds would be long enough, so this shows that the length is checked after the cut to
  // maxSec.
  EXPECT_EQ(stateMessage([&] { LocalBpmAnalyzer::analyzePcm16Mono(drums, 22050, 0.5); }), "音频太短，无法估 BPM");
  // Exactly one second passes the length check, and silence then fails for want of beats, with a
  // message that points the user to tapping or typing the tempo.
  EXPECT_EQ(stateMessage([&] { LocalBpmAnalyzer::analyzePcm16Mono(second, 22050, 90); }),
            "没有检测到清晰节拍，请使用点拍或手填BPM");
}

TEST(LocalBpmAnalyzer, ExactlyOneSecondIsAnalysed) {
  test::DrumOptions o;
  o.bpm = 180;
  o.seconds = 1.0;
  o.firstBeat = 0.05;
  const auto drums = test::drumPattern(o);
  // Pins the boundary: the input must be exactly one second of samples for the test to mean
  // anything.
  ASSERT_EQ(drums.size(), 22050u);
  // Three beats in one second are too few for a grid, but the second is analysed.
  const std::string message = stateMessage([&] { LocalBpmAnalyzer::analyzePcm16Mono(drums, 22050, 90); });
  EXPECT_NE(message, "音频太短，无法估 BPM");
  // Both a result and the too-few-beats message are accepted here; another failure is not.
  if (message != "(no error)") {
    EXPECT_EQ(message, "检测到的拍点太少，试试点拍或换更清晰的鼓点片段");
  }
}

struct FoldCase {
  double in, out;
};
class BpmFolding : public ::testing::TestWithParam<FoldCase> {};
// A tempo outside the range is doubled or halved until it fits, and both bounds count as inside.
TEST_P(BpmFolding, FoldsIntoSeventyToOneEighty) {
  EXPECT_DOUBLE_EQ(LocalBpmAnalyzer::foldBpm(GetParam().in), GetParam().out);
}
// 400 needs two halvings, through 200 to 100, while 181 needs one and gives 90.5. Zero and
// negative input can never reach the range by doubling, so they give the fixed value 60, which
// itself lies below 70.
INSTANTIATE_TEST_SUITE_P(Cases, BpmFolding,
                         ::testing::Values(FoldCase{50, 100}, FoldCase{190, 95}, FoldCase{35, 70},
                                           FoldCase{69.9, 139.8}, FoldCase{70, 70}, FoldCase{180, 180},
                                           FoldCase{181, 90.5}, FoldCase{400, 100}, FoldCase{0, 60}, FoldCase{-5, 60}));

// _r3 keeps three decimals and roundTo takes the number of decimals. The negative case tells
// rounding away from zero apart from rounding halves up, which would give -1.0.
TEST(LocalBpmAnalyzer, RoundsHalvesAwayFromZero) {
  EXPECT_DOUBLE_EQ(LocalBpmAnalyzer::_r3(1.0005), 1.001);
  EXPECT_DOUBLE_EQ(LocalBpmAnalyzer::_r3(-1.0005), -1.001);
  EXPECT_DOUBLE_EQ(LocalBpmAnalyzer::roundTo(119.995, 2), 120.0);
  EXPECT_DOUBLE_EQ(LocalBpmAnalyzer::_r3(2.0004), 2.0);
}

// ---- Tempo and beats on drum patterns ---------------------------------------------------------

// How far `t` lies from the nearest beat of a grid with a beat at `firstBeat` every `period` s.
double distanceToGrid(double t, double firstBeat, double period) {
  // fmod keeps the sign of its first argument, so a time before firstBeat gives a negative
  // remainder that must be moved into one period. With firstBeat 0.1, period 0.5 and t 0.05, the
  // remainder -0.05 becomes 0.45.
  double d = std::fmod(t - firstBeat, period);
  if (d < 0) d += period;
  // The nearest beat may be the one before or the one after: 0.45 into a period of 0.5 is 0.05
  // from the next beat.
  return std::min(d, period - d);
}

class DrumTempo : public ::testing::TestWithParam<double> {};

// Judges the tempo, the tracked beats and the extrapolated grid separately, because each can be
// wrong while the others pass.
TEST_P(DrumTempo, TempoWithinHalfPercentAndBeatsOnTheMusic) {
  test::DrumOptions o;
  o.bpm = GetParam();
  o.seconds = 40;
  // An offset that is no round fraction of a beat, so an analyzer that assumed a beat at zero
  // would fail.
  o.firstBeat = 0.137;
  const Json r = LocalBpmAnalyzer::analyzePcm16Mono(test::drumPattern(o), 22050, 90);
  const double bpm = r["bpm"].get<double>();
  EXPECT_NEAR(bpm, o.bpm, o.bpm * 0.005) << "bpm " << bpm;
  const double period = 60.0 / o.bpm;
  auto offBeat = [&](double t) { return distanceToGrid(t, o.firstBeat, period); };
  int far = 0;
  // Each comparison adds 0 or 1, so this counts the stray beats.
  for (const Json& b : r["beats"]) far += offBeat(b.get<double>()) > 0.020;
  EXPECT_EQ(far, 0) << "tracked beats more than 20 ms off the music";
  // The grid a dancer gets (tempo and count "1") stays on the music over the whole piece: an
  // integer-lag tempo (123.05 or 117.45 for 120) would drift a whole beat within 20 s.
  const double one = r["one_time"].get<double>();
  double worst = 0;
  // Steps with the measured tempo but measures against the true one, forwards and then backwards
  // from count "1", so errors add up. This is far stricter than the half-percent check: 120.6
  // instead of 120 would pass that, yet drift about 0.2 s over 80 beats.
  for (double t = one; t < o.seconds; t += 60.0 / bpm) worst = std::max(worst, offBeat(t));
  for (double t = one; t > 0; t -= 60.0 / bpm) worst = std::max(worst, offBeat(t));
  EXPECT_LT(worst, 0.020) << "grid from bpm and one_time drifts";
}

// Scaling by 100 keeps fractional tempi legal and distinct in the names: 84.5 becomes bpm8450.
INSTANTIATE_TEST_SUITE_P(Tempi, DrumTempo,
                         ::testing::Values(70.0, 77.0, 84.5, 92.0, 99.0, 107.0, 115.0, 120.0, 123.05, 128.0, 136.0,
                                           143.5, 152.0, 160.0, 171.0, 180.0),
                         [](const auto& info) { return "bpm" + std::to_string(static_cast<int>(info.param * 100)); });

// Four on the floor with an open hi-hat on every off-beat, louder and brighter than the kicks:
// the grid and count "1" belong on the kicks, not half a beat later on the hi-hats.
class FourOnTheFloor : public ::testing::TestWithParam<std::tuple<double, double>> {};

// The parameters are the tempo and the hi-hat's loudness. A grid locked to the hi-hats would have
// the right tempo, so only the phase checks below can catch it.
TEST_P(FourOnTheFloor, GridAndCountOneStayOnTheKicks) {
  test::DrumOptions o;
  o.bpm = std::get<0>(GetParam());
  o.fourOnTheFloorHat = std::get<1>(GetParam());
  o.seconds = 40;
  o.firstBeat = 0.21;
  const Json r = LocalBpmAnalyzer::analyzePcm16Mono(test::drumPattern(o), 22050, 90);
  const double bpm = r["bpm"].get<double>();
  EXPECT_NEAR(bpm, o.bpm, o.bpm * 0.005) << "bpm " << bpm;
  const double period = 60.0 / o.bpm;
  auto offKick = [&](double t) { return distanceToGrid(t, o.firstBeat, period); };
  // Half a beat at 128 BPM is about 0.234 s, so a count "1" on a hi-hat misses this limit by a
  // wide margin.
  EXPECT_LT(offKick(r["one_time"].get<double>()), 0.020) << "count 1 at " << r["one_time"].get<double>();
  int far = 0;
  for (const Json& b : r["beats"]) far += offKick(b.get<double>()) > 0.020;
  EXPECT_EQ(far, 0) << "tracked beats off the kicks";
}

INSTANTIATE_TEST_SUITE_P(Tempi, FourOnTheFloor,
                         ::testing::Combine(::testing::Values(92.0, 118.0, 124.0, 128.0, 140.0, 174.0),
                                            ::testing::Values(1.2, 2.8)),
                         [](const auto& info) {
                           // The gain is written in tenths because a dot is not allowed in a test
                           // name: 1.2 becomes hat12.
                           return "bpm" + std::to_string(static_cast<int>(std::get<0>(info.param))) + "_hat" +
                                  std::to_string(static_cast<int>(std::get<1>(info.param) * 10));
                         });

// A loud dotted 3-3-2 figure over the drums repeats every one and a half beats for most of the
// bar: the tempo is still the beat's, not two-thirds of it.
class DottedFigure : public ::testing::TestWithParam<std::tuple<double, double>> {};

// A period of one and a half beats reads as two-thirds of the tempo. At 124 that is about 82.7,
// which already lies within 70 to 180, so folding would not correct it; the choice has to be made
// when the period is picked.
TEST_P(DottedFigure, TempoIsTheBeatsNotTwoThirds) {
  test::DrumOptions o;
  o.bpm = std::get<0>(GetParam());
  o.dottedPluck = std::get<1>(GetParam());
  o.seconds = 40;
  const Json r = LocalBpmAnalyzer::analyzePcm16Mono(test::drumPattern(o), 22050, 90);
  EXPECT_NEAR(r["bpm"].get<double>(), o.bpm, o.bpm * 0.005);
}

INSTANTIATE_TEST_SUITE_P(Tempi, DottedFigure,
                         ::testing::Combine(::testing::Values(96.0, 110.0, 124.0, 138.0, 150.0, 165.0),
                                            ::testing::Values(1.0, 4.0)),
                         [](const auto& info) {
                           return "bpm" + std::to_string(static_cast<int>(std::get<0>(info.param))) + "_pluck" +
                                  std::to_string(static_cast<int>(std::get<1>(info.param)));
                         });

// Fixes the shape of the result that readers of the JSON depend on. The key comparison includes
// order, so adding, renaming or moving a key fails here.
TEST(LocalBpmAnalyzer, ResultMapKeysOrderTypesAndRounding) {
  test::DrumOptions o;
  o.bpm = 100;
  o.seconds = 20;
  const Json r = LocalBpmAnalyzer::analyzeWavBytes(monoWav(test::drumPattern(o)), 90);
  std::vector<std::string> keys;
  for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"method", "duration", "bpm", "one_time", "one_beat_index", "one_confidence",
                                            "confidence_score", "beats", "segments", "note"}));
  // A whole value such as 0 or 1 must still be stored as a floating-point number, not as an
  // integer.
  EXPECT_TRUE(r["one_confidence"].is_number_float());
  EXPECT_GE(r["one_confidence"].get<double>(), 0.0);
  EXPECT_LE(r["one_confidence"].get<double>(), 1.0);
  EXPECT_EQ(r["method"], "local.energy_bpm");
  EXPECT_EQ(r["note"], "on-device audio BPM; fine-tune count-1 by ear if needed");
  EXPECT_TRUE(r["one_beat_index"].is_number_integer());
  EXPECT_TRUE(r["bpm"].is_number_float());
  EXPECT_DOUBLE_EQ(r["duration"].get<double>(), 20.0);
  const double conf = r["confidence_score"].get<double>();
  EXPECT_GE(conf, 0.15);
  EXPECT_LE(conf, 0.98);
  const auto& beats = r["beats"];
  ASSERT_GE(beats.size(), 4u);
  for (std::size_t i = 0; i < beats.size(); ++i) {
    const double b = beats[i].get<double>();
    // Rounding again must change nothing, which shows that the beats are already stored to three
    // decimals.
    EXPECT_DOUBLE_EQ(b, LocalBpmAnalyzer::_r3(b));
    if (i > 0) {
      // Strictly increasing, so two beats that round to the same millisecond would fail.
      EXPECT_GT(b, beats[i - 1].get<double>());
    }
  }
  const int one = r["one_beat_index"].get<int>();
  // Count "1" is one of the listed beats, and its index and time must agree after rounding.
  EXPECT_DOUBLE_EQ(beats[one].get<double>(), r["one_time"].get<double>());
  EXPECT_DOUBLE_EQ(r["segments"][0]["start"].get<double>(), r["one_time"].get<double>());
}

// ---- Count "1" ----------------------------------------------------------------------------------

TEST(LocalBpmAnalyzer, CountOneSkipsTheFirstThirdOfASecondAndPrefersAStrongBeat) {
  // The options carry over from the first run to the second, including the gain of 3. At 120 BPM
  // with the first beat at 0.1 s, beat 5 lies at 0.1 + 5 × 0.5 = 2.6 s.
  test::DrumOptions o;
  o.bpm = 120;
  o.seconds = 20;
  o.firstBeat = 0.1;
  o.accentBeat = 0;  // the strongest beat of all lies at 0.1 s
  o.accentGain = 3;
  Json r = LocalBpmAnalyzer::analyzePcm16Mono(test::drumPattern(o), 22050, 90);
  EXPECT_GE(r["one_time"].get<double>(), 0.35);
  // A piece too short to tell its bars (five beats): a clearly stronger beat early in it
  // becomes count "1".
  o.seconds = 5;
  o.accentBeat = 5;  // 2.6 s
  r = LocalBpmAnalyzer::analyzePcm16Mono(test::drumPattern(o), 22050, 90);
  EXPECT_NEAR(r["one_time"].get<double>(), 2.6, 0.02);
  const int idx = r["one_beat_index"].get<int>();
  EXPECT_NEAR(r["beats"][idx].get<double>(), 2.6, 0.02);
  // The beat was chosen by its strength and not by a recognized bar, so the confidence must be
  // zero even though the choice is right.
  EXPECT_DOUBLE_EQ(r["one_confidence"].get<double>(), 0.0);
}

// A song cut part-way into a bar, at several tempi and cuts: count "1" falls on a bar line (the
// first one, or the one after it when that begins the two-bar phrase), not on the loudest beat,
// which is as often the snare on 2 or 4.
class CountOneOnTheBar : public ::testing::TestWithParam<std::tuple<double, double>> {};

// The second parameter is the number of beats before the first bar line. At 124 BPM, 2.5 beats put
// that line at about 1.21 s.
TEST_P(CountOneOnTheBar, FallsOnABarLineOfASongCutMidBar) {
  test::SongOptions o;
  o.bpm = std::get<0>(GetParam());
  const double period = 60.0 / o.bpm;
  o.firstBar = std::get<1>(GetParam()) * period;
  o.seconds = 30;
  const Json r = LocalBpmAnalyzer::analyzePcm16Mono(test::barSong(o), 22050, 90);
  EXPECT_NEAR(r["bpm"].get<double>(), o.bpm, o.bpm * 0.005);
  const double one = r["one_time"].get<double>();
  // The grid step is a four-beat bar, so landing on beat 2, 3 or 4 fails. In the message, adding
  // 40 beats, which is ten whole bars, keeps the fmod result positive without changing the
  // position within the bar.
  EXPECT_LT(distanceToGrid(one, o.firstBar, 4 * period), 0.03)
      << "count 1 at " << one << " s, " << std::fmod(one - o.firstBar + 40 * period, 4 * period) / period
      << " beats after a bar line";
  EXPECT_GE(one, 0.35);
  // Eight beats are two bars, which leaves room for the first bar line and the one after it but
  // keeps count "1" near the start of the song.
  EXPECT_LT(one, std::max(0.35, o.firstBar) + 8 * period);
  EXPECT_GT(r["one_confidence"].get<double>(), 0.5);
}

INSTANTIATE_TEST_SUITE_P(TempiAndCuts, CountOneOnTheBar,
                         ::testing::Combine(::testing::Values(92.0, 108.0, 124.0, 140.0),
                                            ::testing::Values(1.0, 2.0, 2.5, 3.0, 5.0)),
                         [](const auto& info) {
                           return "bpm" + std::to_string(static_cast<int>(std::get<0>(info.param))) + "_bar_after_" +
                                  std::to_string(static_cast<int>(std::get<1>(info.param) * 10)) + "_tenth_beats";
                         });

// Drums alone with the kick on 1 and 3 cannot tell the "1" from the "3": the count still lands on
// a kick, and says it is unsure; the same drums under chords that change with the bar are sure.
TEST(LocalBpmAnalyzer, CountOneConfidenceIsLowWhereOnlyTheDrumsMarkTheBar) {
  test::SongOptions o;
  o.bpm = 116;
  o.firstBar = 1.3;
  o.chords = false;
  const Json drums = LocalBpmAnalyzer::analyzePcm16Mono(test::barSong(o), 22050, 90);
  const double period = 60.0 / o.bpm;
  // The step is two beats here, as the kicks on 1 and 3 are equally good answers without chords.
  EXPECT_LT(distanceToGrid(drums["one_time"].get<double>(), o.firstBar, 2 * period), 0.03) << "not on a kick";
  // The other options stay the same, so the rise in confidence comes from the chords.
  o.chords = true;
  const Json song = LocalBpmAnalyzer::analyzePcm16Mono(test::barSong(o), 22050, 90);
  EXPECT_LT(drums["one_confidence"].get<double>(), 0.3);
  EXPECT_GT(song["one_confidence"].get<double>(), 0.5);
}

// ---- Progress ---------------------------------------------------------------------------------

struct ProgressLog {
  std::vector<std::pair<qint64, qint64>> reports;
  // The sink holds a pointer to this log, so the log must stay in place and outlive the analysis
  // that calls it.
  ProgressSink sink() {
    return [this](qint64 done, qint64 total) { reports.emplace_back(done, total); };
  }
};

// A listener may treat reaching the total as completion, so that value must be reported once,
// last, and only on success.
TEST(LocalBpmAnalyzer, ProgressRisesAndReachesItsTotalExactlyWhenTheResultIsReady) {
  test::SongOptions o;
  o.seconds = 40;
  ProgressLog log;
  const Json r = LocalBpmAnalyzer::analyzeWavBytes(monoWav(test::barSong(o)), 90, log.sink());
  ASSERT_TRUE(r.contains("bpm"));
  ASSERT_GE(log.reports.size(), 20u) << "the onset curve, nearly all of the work, is reported as it goes";
  EXPECT_EQ(log.reports.front().first, 0);
  int atTotal = 0, halfway = 0;
  for (std::size_t i = 0; i < log.reports.size(); ++i) {
    const auto [done, total] = log.reports[i];
    // The total stays constant between reports, so the fraction done can be taken from a single
    // report.
    EXPECT_EQ(total, LocalBpmAnalyzer::kProgressTotal);
    if (i > 0) {
      EXPECT_GE(done, log.reports[i - 1].first) << "report " << i << " goes back";
    }
    atTotal += done == total;
    // Counts reports in the middle half of the range; without one, progress could jump from the
    // start straight to the end and still rise.
    halfway += done > total / 4 && done < total * 3 / 4;
  }
  EXPECT_EQ(atTotal, 1);
  EXPECT_EQ(log.reports.back().first, LocalBpmAnalyzer::kProgressTotal) << "the last report is the end";
  EXPECT_GT(halfway, 0);
}

TEST(LocalBpmAnalyzer, ProgressNeverReachesItsTotalWhenTheAnalysisFails) {
  struct Failing {
    const char* name;
    std::vector<std::int16_t> samples;
  };
  // Two different points of failure: five seconds of silence are long enough but have no beats,
  // while 10000 samples last only about 0.45 s.
  for (const Failing& f : {Failing{"silent", std::vector<std::int16_t>(5 * 22050, 0)},
                           Failing{"too_short", std::vector<std::int16_t>(10000, 100)}}) {
    ProgressLog log;
    QVariantMap input;
    input.insert(QStringLiteral("bytes"), monoWav(f.samples));
    EXPECT_THROW(LocalBpmAnalyzer::analyzeInWorker(input, log.sink()), StateError) << f.name;
    // The number of reports before the failure is left open, even none; what matters is that none
    // of them equals the total.
    for (const auto& [done, total] : log.reports) EXPECT_LT(done, total) << f.name;
  }
}

// Count "1" must be looked for where there is sound, not within a fixed number of beats from the
// start of the file.
TEST(LocalBpmAnalyzer, CountOneStartsWhereTheMusicDoesAfterASilentIntro) {
  test::DrumOptions o;
  o.bpm = 110;
  o.seconds = 30;
  o.firstBeat = 0.3;
  std::vector<std::int16_t> drums = test::drumPattern(o);
  // Twenty seconds of silence before the drums: the grid runs through them, and the first 32
  // beats of the grid all lie in the silence.
  std::vector<std::int16_t> audio(20 * 22050, 0);
  audio.insert(audio.end(), drums.begin(), drums.end());
  const Json r = LocalBpmAnalyzer::analyzePcm16Mono(audio, 22050, 90);
  const double one = r["one_time"].get<double>();
  // The first drum falls at 20 + 0.3 = 20.3 s; 10 ms of slack is allowed below it, and eight
  // beats, about 4.36 s, above.
  EXPECT_GE(one, 20.29);
  EXPECT_LT(one, 20.3 + 8 * 60.0 / 110);
  // On one of the drum beats.
  double d = std::fmod(one - 20.3, 60.0 / 110);
  // No sign correction is needed as in distanceToGrid, because the lower bound above keeps the
  // remainder from falling below about -0.01.
  d = std::min(d, 60.0 / 110 - d);
  EXPECT_LT(d, 0.02);
}

// ---- Segments -----------------------------------------------------------------------------------

struct SegmentCase {
  // Number of beats, index of count "1" among them, and the expected full segments and trailing
  // partial one.
  int beats;
  int oneIndex;
  int full;
  bool partial;
};
class Segments : public ::testing::TestWithParam<SegmentCase> {};

// Beats before count "1" belong to no segment; from there each group of eight forms one, and
// leftover beats form a final partial segment.
TEST_P(Segments, CutsEightBeatSegmentsFromCountOne) {
  const SegmentCase c = GetParam();
  std::vector<double> beats;
  for (int i = 0; i < c.beats; ++i) beats.push_back(0.25 + 0.5 * i);
  // The piece ends 0.1 s after the place of the next beat, so a segment end taken from the beat
  // period differs from one taken from the duration. With 16 beats these are 8.25 and 8.35 s.
  const double duration = 0.25 + 0.5 * c.beats + 0.1;
  const Json s = LocalBpmAnalyzer::_segments(beats, c.oneIndex, 120, duration);
  ASSERT_EQ(s.size(), static_cast<std::size_t>(c.full + (c.partial ? 1 : 0)));
  for (int i = 0; i < c.full; ++i) {
    EXPECT_EQ(s[i]["index"], i + 1);
    EXPECT_FALSE(s[i].contains("partial"));
    EXPECT_DOUBLE_EQ(s[i]["start"].get<double>(), beats[c.oneIndex + 8 * i]);
  }
  if (c.full > 0) {
    // The last full segment ends at the next beat, or one beat after its eighth.
    const int last = c.oneIndex + 8 * (c.full - 1);
    // With 17 beats the second segment ends at the real beat 16; with 16 beats there is none, so
    // the end is the last beat, 7.75, plus half a second, capped at the duration.
    const double end = last + 8 < c.beats ? beats[last + 8] : std::min(beats[last + 7] + 0.5, duration);
    EXPECT_DOUBLE_EQ(s[c.full - 1]["end"].get<double>(), LocalBpmAnalyzer::_r3(end));
  }
  if (c.partial) {
    EXPECT_EQ(s.back()["partial"], true);
    EXPECT_DOUBLE_EQ(s.back()["end"].get<double>(), LocalBpmAnalyzer::_r3(duration));
  }
}

// The remainder decides the partial segment: 19 beats from index 3 leave 16, two full segments and
// no rest, while 24 from index 1 leave 23, two full segments and seven beats over. Seven beats
// from 0 give a partial segment alone.
INSTANTIATE_TEST_SUITE_P(Cases, Segments,
                         ::testing::Values(SegmentCase{16, 0, 2, false}, SegmentCase{17, 0, 2, true},
                                           SegmentCase{19, 3, 2, false}, SegmentCase{7, 0, 0, true},
                                           SegmentCase{24, 1, 2, true}, SegmentCase{8, 0, 1, false}));

// ---- Worker entry -------------------------------------------------------------------------------

TEST(LocalBpmAnalyzer, WorkerEntryTakesBytesOrIntegerListsAndDefaultsToTwoMinutes) {
  test::DrumOptions o;
  o.bpm = 128;
  o.seconds = 6;
  const QByteArray wav = monoWav(test::drumPattern(o));
  QVariantList list;
  // Going through unsigned char keeps bytes from 0x80 upwards as 128 to 255; where char is signed,
  // a direct conversion would make them negative.
  for (char c : wav) list.push_back(static_cast<int>(static_cast<unsigned char>(c)));
  // Both inputs hold the same six seconds. maxSec cuts the first to three, while the default
  // leaves the second whole.
  const Json fromBytes = LocalBpmAnalyzer::analyzeInWorker({{"bytes", wav}, {"maxSec", 3}});
  const Json fromList = LocalBpmAnalyzer::analyzeInWorker({{"bytes", list}});
  EXPECT_DOUBLE_EQ(fromBytes["duration"].get<double>(), 3.0);
  EXPECT_DOUBLE_EQ(fromList["duration"].get<double>(), 6.0);
  EXPECT_EQ(stateMessage([] { LocalBpmAnalyzer::analyzeInWorker({}); }), "WAV bytes missing");
  // QVariant can convert a string to a byte array, so the entry has to check the type itself to
  // refuse this. The list below fails on its second element, so a list that is only partly numeric
  // is refused as a whole.
  EXPECT_EQ(stateMessage([] { LocalBpmAnalyzer::analyzeInWorker({{"bytes", QString("RIFF")}}); }), "WAV bytes missing");
  EXPECT_EQ(stateMessage([] {
              LocalBpmAnalyzer::analyzeInWorker({{"bytes", QVariantList{1, "x"}}});
            }),
            "WAV bytes missing");
}

}  // namespace
}  // namespace vantelo

namespace vantelo {
namespace {

// Guards the agreement between the analyzer's keys and units and the reader in PackBeats; a change
// on one side alone fails here.
TEST(LocalBpmAnalyzer, ResultReadsBackAsThePacksBeatGrid) {
  test::DrumOptions o;
  o.bpm = 96;
  o.seconds = 25;
  const Json r = LocalBpmAnalyzer::analyzePcm16Mono(test::drumPattern(o), 22050, 90);
  const PackBeats beats = PackBeats::fromBeatsToolJson(r);
  // Must stop the test on failure, because the optional tempo and count "1" are dereferenced next.
  ASSERT_TRUE(beats.isUsable());
  EXPECT_DOUBLE_EQ(*beats.bpm, r["bpm"].get<double>());
  // Seconds become whole milliseconds. Rounding matters, since a product such as 1.235 × 1000 can
  // fall just below the integer and truncation would lose a millisecond.
  EXPECT_EQ(*beats.count1Ms, std::llround(r["one_time"].get<double>() * 1000));
  EXPECT_EQ(beats.method, QString("local.energy_bpm"));
  ASSERT_EQ(beats.segments.size(), static_cast<qsizetype>(r["segments"].size()));
  EXPECT_DOUBLE_EQ(beats.segments.front().start, r["one_time"].get<double>());
}

}  // namespace
}  // namespace vantelo
