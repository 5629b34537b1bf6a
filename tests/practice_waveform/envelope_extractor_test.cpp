// The host's sound envelope of a whole track: generated media with silence and then a tone
// (past the 120 s the tempo analysis reads), the reply of "extractEnvelope" on "vantelo/beats"
// and its errors.

#include <QDir>
#include <QTemporaryDir>
#include <QVariantMap>
#include <cstdlib>
#include <gtest/gtest.h>

#include "core/channel/channel_registry.h"
#include "core/errors.h"
#include "features/practice/application/services/waveform_service.h"
#include "media/audio_envelope_extractor.h"
#include "media/media_channels.h"
#include "media/media_error.h"
#include "media_fixtures.h"
#include "support/test_support.h"

namespace vantelo {
namespace {

using media::AudioEnvelopeExtractor;

// 125 s of silence, then 5 s of a 1 kHz tone at half scale: stereo 44.1 kHz AAC beside an
// H.264 picture in MP4, made once for the program.
const QString& silenceThenTone() {
  // Declared before the path because the lambda writes into this folder. Being static, it keeps
  // the generated file until the program ends and then removes it.
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString out = QDir(dir.path()).filePath(QStringLiteral("silence_then_tone.mp4"));
    // The commas inside the expressions are escaped because a filter description would otherwise
    // end at them. The bar separates the two channels, so both carry the same silence and tone.
    test::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("color=c=gray:s=64x48:r=5:d=130"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("aevalsrc=if(lt(t\\,125)\\,0\\,0.5*sin(2*PI*1000*t))|"
                                    "if(lt(t\\,125)\\,0\\,0.5*sin(2*PI*1000*t)):s=44100:d=130"),
                     QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                     QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
                     QStringLiteral("96k"), QStringLiteral("-shortest"), out});
    return out;
  }();
  return path;
}

// A bucket is a pair, its low at 2 * bucket and its high right after it; the larger distance from
// zero counts, so {-16000, 15500} gives 16000. Widening to int first leaves room for the 32768
// that -32768 turns into.
int loudness(const AudioEnvelopeExtractor::Envelope& e, int bucket) {
  return std::max(std::abs(int(e.peaks[2 * bucket])), std::abs(int(e.peaks[2 * bucket + 1])));
}

TEST(AudioEnvelopeExtractorTest, TheBucketsShowTheSilenceAndTheToneOfTheWholeTrack) {
  const AudioEnvelopeExtractor::Envelope e = AudioEnvelopeExtractor::extract(silenceThenTone(), 130);
  ASSERT_EQ(e.bucketCount(), 130);  // one per second
  EXPECT_NEAR(double(e.durationMs), 130'000.0, 100.0);
  // Seconds 124 and 125 on either side of the onset are left out of both loops, since lossy coding
  // can smear the start of the tone across the boundary.
  for (int b = 0; b < 124; ++b) EXPECT_LT(loudness(e, b), 300) << "second " << b;
  // The tone at half scale, past the 120 s the tempo analysis stops at.
  for (int b = 126; b < 130; ++b) {
    // Half of full scale is about 16384, and the bounds leave room for what AAC changes. A second
    // holds 1000 periods of the tone, so each bucket must reach both crests; checking low and high
    // apart notices a lost sign.
    EXPECT_GT(e.peaks[2 * b + 1], 14000) << "second " << b;
    EXPECT_LT(e.peaks[2 * b], -14000) << "second " << b;
    EXPECT_LT(loudness(e, b), 19000) << "second " << b;
  }
}

TEST(AudioEnvelopeExtractorTest, AShortTrackGivesNoMoreBucketsThanItHasBlocks) {
  // 2 s of sound are 201 blocks of 10 ms (the last one partly filled).
  const AudioEnvelopeExtractor::Envelope e = AudioEnvelopeExtractor::extract(test::mediaFixtures().stereo48, 4000);
  EXPECT_EQ(e.bucketCount(), 201);
  EXPECT_NEAR(double(e.durationMs), 2000.0, 15.0);
  for (int b = 0; b < e.bucketCount(); ++b) EXPECT_LE(e.peaks[2 * b], e.peaks[2 * b + 1]);
}

// Both lists are flat low/high pairs: four numbers in the blocks are two blocks, and the expected
// list has two numbers per bucket.
struct GatherCase {
  const char* name;
  QVector<qint16> blocks;
  int buckets;
  QVector<qint16> expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const GatherCase& c, std::ostream* out) { *out << c.name; }


class GatherTest : public ::testing::TestWithParam<GatherCase> {};

TEST_P(GatherTest, EachStretchKeepsItsLowestAndHighest) {
  EXPECT_EQ(AudioEnvelopeExtractor::gather(GetParam().blocks, GetParam().buckets), GetParam().expected);
}

// In "uneven" three blocks go into two buckets: the first takes block 0, the second blocks 1 and
// 2, whose lowest is -5 and highest 9. With fewer blocks than buckets the blocks come back
// unchanged, without padding.
INSTANTIATE_TEST_SUITE_P(Cases, GatherTest,
                         ::testing::Values(GatherCase{"pairs", {-1, 1, -5, 2, -2, 9, 0, 3}, 2, {-5, 2, -2, 9}},
                                           GatherCase{"uneven", {-1, 1, -5, 2, -2, 9}, 2, {-1, 1, -5, 9}},
                                           GatherCase{"fewer_blocks_than_buckets", {-1, 1, -5, 2}, 8, {-1, 1, -5, 2}},
                                           GatherCase{"one_bucket", {-1, 1, -5, 2, -2, 9}, 1, {-5, 9}},
                                           GatherCase{"nothing", {}, 4, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AudioEnvelopeExtractorTest, AFileWithoutSoundOrWithoutAFileFails) {
  // Caught by hand because the code and the message are compared too; without the added failure a
  // normal return would pass unnoticed.
  try {
    AudioEnvelopeExtractor::extract(test::mediaFixtures().steps);
    ADD_FAILURE() << "a picture without sound gave an envelope";
  } catch (const media::MediaError& error) {
    EXPECT_EQ(error.code(), 2);
    EXPECT_EQ(error.message(), QStringLiteral("视频没有音轨"));
  }
  EXPECT_THROW(AudioEnvelopeExtractor::extract(QStringLiteral("/nonexistent/dance.mp4")), media::MediaError);
  // The file has sound, so the bucket count of zero is the only thing to refuse.
  EXPECT_THROW(AudioEnvelopeExtractor::extract(test::mediaFixtures().stereo48, 0), media::MediaError);
}

class EnvelopeChannelTest : public ::testing::Test {
 protected:
  void SetUp() override { media::registerBeatsChannel(registry); }
  // Waits for the handler's task to finish; a failure arrives here as the exception the tests
  // catch.
  QVariant call(const QVariantMap& args) {
    return test::await(registry.invoke(media::kBeatsChannel, QStringLiteral("extractEnvelope"), args));
  }
  ChannelRegistry registry;
};

TEST_F(EnvelopeChannelTest, TheReplyCarriesTheEnvelopeTheApplicationReads) {
  // 130 s in 26 buckets puts the edge of the last one exactly at 125 s, so bucket 25 holds the
  // tone alone and bucket 0 only silence.
  const QVariant reply = call({{QStringLiteral("videoPath"), silenceThenTone()}, {QStringLiteral("buckets"), 26}});
  const AudioEnvelope e = envelopeFromReply(reply);
  ASSERT_EQ(e.bucketCount(), 26);  // 5 s each
  EXPECT_NEAR(double(e.durationMs), 130'000.0, 100.0);
  EXPECT_LT(std::max(std::abs(int(e.low(0))), int(e.high(0))), 300);
  EXPECT_GT(e.high(25), 14000);
  EXPECT_LT(e.low(25), -14000);
}

TEST_F(EnvelopeChannelTest, BadArgumentsAndFailuresAnswerWithTheirCodes) {
  struct Case {
    QVariantMap args;
    const char* code;
  };
  // A missing path and a bucket count out of range at either end are refused as arguments;
  // well-formed requests for files that give no sound fail as extractions. Those last two leave
  // the bucket count out, so it is optional.
  const QList<Case> cases = {
      {{}, "bad_args"},
      {{{QStringLiteral("videoPath"), test::mediaFixtures().stereo48}, {QStringLiteral("buckets"), 0}}, "bad_args"},
      {{{QStringLiteral("videoPath"), test::mediaFixtures().stereo48}, {QStringLiteral("buckets"), 1e9}}, "bad_args"},
      {{{QStringLiteral("videoPath"), test::mediaFixtures().steps}}, "extract_failed"},
      {{{QStringLiteral("videoPath"), QStringLiteral("/nonexistent/dance.mp4")}}, "extract_failed"},
  };
  for (const Case& c : cases) {
    try {
      call(c.args);
      ADD_FAILURE() << "succeeded: " << c.code;
    } catch (const PlatformException& error) {
      EXPECT_EQ(error.code(), QString::fromLatin1(c.code));
    }
  }
}

}  // namespace
}  // namespace vantelo
