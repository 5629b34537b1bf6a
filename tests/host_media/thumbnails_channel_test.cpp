// The "vantelo/thumbnails" channel: exact frames, upright and bounded covers, and every error.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QVariantMap>
#include <gtest/gtest.h>

#include "core/channel/channel_registry.h"
#include "core/errors.h"
#include "media/media_channels.h"
#include "media/media_error.h"
#include "media/video_file_probe.h"
#include "media_fixtures.h"
#include "support/test_support.h"

namespace vantelo {
namespace {

using test::mediaFixtures;

// Tests reach the channel as the application does, by channel and method name through a registry.
// Each test has its own registry and empty output folder, while the media are shared by the whole
// program.
class ThumbnailsChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Called for its effect: the media exist before the test body starts.
    mediaFixtures();
    media::registerThumbnailsChannel(_registry);
  }

  // Waits for the reply; an error reply comes out as an exception, which failure() relies on.
  QVariant call(const QVariant& arguments, const QString& method = QStringLiteral("generateThumbnail")) {
    return test::await(_registry.invoke(media::kThumbnailsChannel, method, arguments));
  }
  // Generates the cover of `video` into the output folder and reads it back.
  QImage cover(const QString& video, const QString& name = QStringLiteral("cover.jpg")) {
    const QString output = _out.filePath(name);
    const QVariant reply = call(QVariantMap{{"videoPath", video}, {"outputPath", output}});
    // EXPECT and not ASSERT, because gtest's ASSERT macros only work in functions that return
    // void.
    EXPECT_EQ(reply.toString(), output) << "the reply is the path given";
    const QByteArray bytes = test::readFile(output);
    EXPECT_TRUE(bytes.startsWith("\xFF\xD8\xFF")) << "a JPEG file";
    // Gives a null image if the bytes cannot be decoded, so tests check isNull() or the size
    // before trusting the picture.
    return QImage::fromData(bytes, "JPEG");
  }
  // Turns the expected exception into a value that can be checked. Exceptions of other types pass
  // through and fail the test.
  PlatformException failure(const QVariant& arguments) {
    try {
      call(arguments);
    } catch (const PlatformException& error) {
      return error;
    }
    ADD_FAILURE() << "the call succeeded";
    // The failure is already recorded; the empty exception only lets the caller's checks go on.
    return PlatformException({}, {});
  }

  ChannelRegistry _registry;
  QTemporaryDir _out;
};

// Frame N of the step videos is a flat grey of level 20 + 20·N (neighbours differ by 20).
double expectedGrey(int frame) { return 20.0 + 20.0 * frame; }

// Frame 5 has level 120, its neighbours 100 and 140, and the key frame 20. The tolerance of 6
// allows for encoding loss, yet is less than half the step of 20, so no other frame can pass.
TEST_F(ThumbnailsChannelTest, TakesTheExactFrameAtHalfASecondNotTheKeyFrame) {
  const QImage image = cover(mediaFixtures().steps);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(160, 120)) << "a small video is not enlarged";
  // Frame 5 (0.5 s at 10 fps); the only key frame is frame 0, 0.5 s earlier.
  EXPECT_NEAR(test::meanLuma(image), expectedGrey(5), 6.0);
}

// Half a second lies past the end of this video, so the picture must come from the last frame,
// level 60, and not end in an error.
TEST_F(ThumbnailsChannelTest, ShortVideoGivesItsFrameAtItsDuration) {
  const QImage image = cover(mediaFixtures().shortSteps);
  ASSERT_FALSE(image.isNull());
  // 0.3 s long: the frame shown at 0.3 s is the last one, frame 2.
  EXPECT_NEAR(test::meanLuma(image), expectedGrey(2), 6.0);
}

TEST_F(ThumbnailsChannelTest, LargeVideoIsScaledToFitWithItsAspectRatio) {
  const QImage image = cover(mediaFixtures().landscape);
  // 1280 / 512 is 2.5, and 720 / 2.5 is 288.
  EXPECT_EQ(image.size(), QSize(512, 288));
  // The same picture as the command-line tool's frame at 0.5 s.
  EXPECT_LT(test::meanDifference(image, test::referenceFrame(mediaFixtures().landscape, 0.5, 512, 288)), 4.0);
}

TEST_F(ThumbnailsChannelTest, WidePixelsAreShownAtTheirDisplayShape) {
  // 720 × 576 stored pixels 16:15 wide are shown 768 × 576; fitted to 512 that is 512 × 384.
  const QImage image = cover(mediaFixtures().widePixels);
  // 768 / 512 is 1.5, and 576 / 1.5 is 384. Ignoring the pixel shape would give a height of about
  // 410.
  EXPECT_EQ(image.size(), QSize(512, 384));
  EXPECT_LT(test::meanDifference(image, test::referenceFrame(mediaFixtures().widePixels, 0.5, 512, 384)), 4.0);
}

TEST_F(ThumbnailsChannelTest, PortraitRecordingComesOutUprightWithinBounds) {
  const QImage image = cover(mediaFixtures().portrait);
  // Shown as 720 × 1280, so the height is now the side limited to 512, and 720 / 2.5 is 288.
  EXPECT_EQ(image.size(), QSize(288, 512));
  // The tool turns the picture by the same display matrix; a wrong turn would differ widely.
  const QImage reference = test::referenceFrame(mediaFixtures().portrait, 0.5, 288, 512);
  EXPECT_LT(test::meanDifference(image, reference), 4.0);
  // A half turn keeps the size, which meanDifference requires, and gives an error that the size
  // check alone could not see.
  QImage turnedWrong = reference.transformed(QTransform().rotate(180));
  EXPECT_GT(test::meanDifference(image, turnedWrong), 20.0) << "the comparison tells orientations apart";
}

struct TurnCase {
  const char* name;
  // A pointer to a member, not a path: cases are built while tests are registered, and the path is
  // looked up only when the test runs.
  QString test::MediaFixtures::*video;
  QSize size;
};

class ThumbnailsTurnTest : public ThumbnailsChannelTest, public ::testing::WithParamInterface<TurnCase> {};

// The other turns a phone stores (the quarter turn clockwise is the portrait test above).
TEST_P(ThumbnailsTurnTest, TurnedRecordingComesOutAsTheToolShowsIt) {
  const TurnCase& c = GetParam();
  const QImage image = cover(mediaFixtures().*c.video);
  EXPECT_EQ(image.size(), c.size);
  const QImage reference = test::referenceFrame(mediaFixtures().*c.video, 0.5, c.size.width(), c.size.height());
  EXPECT_LT(test::meanDifference(image, reference), 4.0);
  EXPECT_GT(test::meanDifference(image, reference.transformed(QTransform().rotate(180))), 20.0);
}

INSTANTIATE_TEST_SUITE_P(Turns, ThumbnailsTurnTest,
                         ::testing::Values(TurnCase{"counter_clockwise", &test::MediaFixtures::portraitOtherWay,
                                                    QSize(288, 512)},
                                           TurnCase{"upside_down", &test::MediaFixtures::upsideDown, QSize(512, 288)}),
                         [](const auto& info) { return std::string(info.param.name); });

// Makes two covers at one path, first in folders that do not exist yet and then over the finished
// file.
TEST_F(ThumbnailsChannelTest, CreatesMissingFoldersAndReplacesAnOldCover) {
  const QString output = _out.filePath(QStringLiteral("library/pack_covers/pack_1.jpg"));
  EXPECT_EQ(call(QVariantMap{{"videoPath", mediaFixtures().steps}, {"outputPath", output}}).toString(), output);
  ASSERT_TRUE(QFileInfo(output).isFile());
  // A newer cover for the same pack overwrites the file; nothing else is left in the folder.
  EXPECT_EQ(call(QVariantMap{{"videoPath", mediaFixtures().landscape}, {"outputPath", output}}).toString(), output);
  // The first cover was 160 × 120, so this size can only belong to the second.
  EXPECT_EQ(QImageReader(output).size(), QSize(512, 288));
  // Would also show a temporary file left beside the cover.
  EXPECT_EQ(QDir(QFileInfo(output).absolutePath()).entryList(QDir::Files), QStringList{"pack_1.jpg"});
}

// The luminance quantisation table (zig-zag order) of the first JPEG table segment.
QByteArray lumaTable(const QByteArray& jpeg) {
  qsizetype at = 2;  // after the start-of-image marker
  // Each segment is 0xFF, a marker byte and a two-byte length. Four bytes must remain to read that
  // much, and anything other than 0xFF ends the walk.
  while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
    const uchar marker = uchar(jpeg[at + 1]);
    // Big-endian, and the length counts its own two bytes but not the marker's. A segment with one
    // table has length 67: 2 for the length, 1 for the id and 64 values.
    const int length = (uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]);
    if (marker == 0xDA) break;  // the picture data begins
    if (marker == 0xDB) {
      // Tables of 8-bit precision, each one byte of precision/id and 64 values.
      for (qsizetype t = at + 4; t + 65 <= at + 2 + length; t += 65) {
        // The low four bits hold the table number, and table 0 is the one for luminance. The
        // values start after this byte.
        if ((uchar(jpeg[t]) & 0x0F) == 0) return jpeg.mid(t + 1, 64);
      }
    }
    // The 2 covers the marker, which the length leaves out: with length 67 the next segment is 69
    // bytes on.
    at += 2 + length;
  }
  return {};
}

// The quality is not stored in a JPEG file, but it fixes the quantisation table, so the test reads
// the table back and compares all 64 values.
TEST_F(ThumbnailsChannelTest, CoverIsEncodedAtQualitySeventyFive) {
  // The standard luminance table of the JPEG standard, scaled for quality 75 (to 50 %) as the
  // reference encoder scales it, in the zig-zag order it is stored in.
  static const int kStandard[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
  static const int kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                  35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                  58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
  QByteArray expected;
  // kStandard is in row order, so kZigZag picks the entry for each stored place: for i = 2 it is
  // index 8, value 12, and (600 + 50) / 100 gives 6. The largest value, 121, becomes 61, so all
  // stay within one byte.
  for (int i = 0; i < 64; ++i) expected.append(char((kStandard[kZigZag[i]] * 50 + 50) / 100));
  const QString output = _out.filePath(QStringLiteral("q.jpg"));
  call(QVariantMap{{"videoPath", mediaFixtures().landscape}, {"outputPath", output}});
  // Compared as spaced hex, so a mismatch prints readable values.
  EXPECT_EQ(lumaTable(test::readFile(output)).toHex(' '), expected.toHex(' '));
}

struct FailureCase {
  const char* name;
  // A function, because the output folder belongs to the running test and the fixtures should not
  // be generated during registration.
  std::function<QVariant(const QString& out)> arguments;
  const char* code;
  const char* message;  // empty: any non-empty message
};

class ThumbnailsFailureTest : public ThumbnailsChannelTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ThumbnailsFailureTest, RepliesWithCodeAndMessageAndWritesNothing) {
  const FailureCase& c = GetParam();
  // The output lies in a folder that does not exist, so the last check also catches a folder
  // created before the failure.
  const PlatformException error = failure(c.arguments(_out.filePath(QStringLiteral("covers/c.jpg"))));
  EXPECT_EQ(error.code().toStdString(), c.code);
  // Tests the first character: an empty text means that the wording is left open.
  if (*c.message) {
    EXPECT_EQ(error.message().toStdString(), c.message);
  } else {
    EXPECT_FALSE(error.message().isEmpty());
  }
  EXPECT_FALSE(error.details().isValid());
  EXPECT_TRUE(QDir(_out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// UTF-8 text, the same encoding that toStdString() produces for the comparison.
const char* const kBadArgs = "缺少视频或输出路径";

// The cases that expect "bad_args" have arguments of the wrong shape; the others have two proper
// paths and a video that gives no frame. Exact messages are required except for the last two
// cases, where any text will do.
INSTANTIATE_TEST_SUITE_P(
    Replies, ThumbnailsFailureTest,
    ::testing::Values(
        FailureCase{"not_a_map",
                    [](const QString&) {
                      return QVariant(QStringList{"a", "b"});
                    },
                    "bad_args", kBadArgs},
        FailureCase{"no_arguments", [](const QString&) { return QVariant(); }, "bad_args", kBadArgs},
        FailureCase{"empty_map", [](const QString&) { return QVariant(QVariantMap{}); }, "bad_args", kBadArgs},
        FailureCase{"video_path_not_text",
                    [](const QString& out) {
                      // A QVariant holding 3 converts to the text "3", so the channel has to check
                      // the type and not just convert.
                      return QVariant(QVariantMap{{"videoPath", 3}, {"outputPath", out}});
                    },
                    "bad_args", kBadArgs},
        FailureCase{"no_output_path",
                    [](const QString&) {
                      return QVariant(QVariantMap{{"videoPath", mediaFixtures().steps}});
                    },
                    "bad_args", kBadArgs},
        FailureCase{"no_video_path",
                    [](const QString& out) {
                      return QVariant(QVariantMap{{"outputPath", out}});
                    },
                    "bad_args", kBadArgs},
        FailureCase{"output_path_not_text",
                    [](const QString&) {
                      return QVariant(QVariantMap{{"videoPath", mediaFixtures().steps}, {"outputPath", 7}});
                    },
                    "bad_args", kBadArgs},
        FailureCase{"missing_video",
                    [](const QString& out) {
                      return QVariant(QVariantMap{{"videoPath", "/nonexistent/v.mp4"}, {"outputPath", out}});
                    },
                    "thumbnail_failed", "视频文件不存在"},
        FailureCase{"picture_without_duration",
                    [](const QString& out) {
                      // The picture itself can be decoded, so it is the missing duration that must
                      // be refused.
                      return QVariant(QVariantMap{{"videoPath", mediaFixtures().stillPicture}, {"outputPath", out}});
                    },
                    "thumbnail_failed", "视频时长无效"},
        FailureCase{"not_a_video",
                    [](const QString& out) {
                      return QVariant(QVariantMap{{"videoPath", mediaFixtures().notAVideo}, {"outputPath", out}});
                    },
                    "thumbnail_failed", ""},
        FailureCase{"sound_only",
                    [](const QString& out) {
                      // A readable Matroska file with a duration but no video stream.
                      return QVariant(QVariantMap{{"videoPath", mediaFixtures().mono441}, {"outputPath", out}});
                    },
                    "thumbnail_failed", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThumbnailsChannelTest, UnknownMethodIsNotImplemented) {
  // An unknown method is reported by its own exception type and not as a PlatformException with a
  // code.
  EXPECT_THROW(call(QVariantMap{}, QStringLiteral("thumbnail")), MissingPluginException);
}

// "probeVideo": the host's own check of a picked video, whatever the application checked before.
class ProbeVideoChannel : public ::testing::TestWithParam<test::NotAVideoCase> {
 protected:
  void SetUp() override {
    mediaFixtures();
    media::registerThumbnailsChannel(_registry);
  }
  QVariant probe(const QString& path) {
    return test::await(
        _registry.invoke(media::kThumbnailsChannel, QStringLiteral("probeVideo"), QVariantMap{{"videoPath", path}}));
  }
  ChannelRegistry _registry;
  // A new folder for each case, so the makers' fixed file names cannot collide.
  QTemporaryDir _dir;
};

TEST_P(ProbeVideoChannel, RefusesWhatIsNoVideo) {
  // The input is made here, when the test runs. For the device and the still picture the maker
  // ignores the folder and returns an existing path.
  const QString input = GetParam().make(_dir.path());
  try {
    probe(input);
    ADD_FAILURE() << "accepted " << input.toStdString();
  } catch (const PlatformException& error) {
    // The `missing` flag is not looked at: a path that names nothing gets the same code as a file
    // that is no video.
    EXPECT_EQ(error.code(), QStringLiteral("not_playable"));
    EXPECT_FALSE(error.message().isEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, ProbeVideoChannel, ::testing::ValuesIn(test::notAVideoCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProbeVideoChannelCalls, AcceptsVideosAndNeedsAPath) {
  mediaFixtures();
  ChannelRegistry registry;
  media::registerThumbnailsChannel(registry);
  // A plain, a turned and a wide-pixel video, so neither a display matrix nor a pixel shape may
  // count as a fault.
  for (const QString& video : {mediaFixtures().landscape, mediaFixtures().portrait, mediaFixtures().widePixels})
    EXPECT_EQ(test::await(registry.invoke(media::kThumbnailsChannel, QStringLiteral("probeVideo"),
                                          QVariantMap{{"videoPath", video}})),
              QVariant(true))
        << video.toStdString();
  try {
    // A missing path is a mistake in the call, so its code differs from the one for an unplayable
    // file.
    test::await(registry.invoke(media::kThumbnailsChannel, QStringLiteral("probeVideo"), QVariantMap{}));
    ADD_FAILURE() << "a call without a path was answered";
  } catch (const PlatformException& error) {
    EXPECT_EQ(error.code(), QStringLiteral("bad_args"));
  }
}

struct ProbeLimitCase {
  const char* name;
  media::VideoProbeLimits limits;
};

class VideoProbeLimitsTest : public ::testing::TestWithParam<ProbeLimitCase> {};

// A file that would need more reading than allowed is refused as too costly rather than read on.
TEST_P(VideoProbeLimitsTest, StopsAtTheLimit) {
  try {
    // Calls the probe directly, as the limits are an argument of check().
    media::VideoFileProbe::check(mediaFixtures().landscape, GetParam().limits);
    ADD_FAILURE() << "the probe went past its limit";
  } catch (const media::MediaError& error) {
    EXPECT_EQ(error.domain(), QStringLiteral("VideoFileProbe"));
    EXPECT_EQ(error.code(), media::VideoFileProbe::kTooCostly);
  }
  // The same file passes with the default limits, so the refusal above came from the limit and not
  // from the video.
  EXPECT_NO_THROW(media::VideoFileProbe::check(mediaFixtures().landscape)) << "within the usual limits it plays";
}

// Each case leaves the other limit wide, 60 s or 1 GiB, so it is clear which one stopped the
// probe. The time limit of -1 ms has passed before the start, which makes the result independent
// of the machine's speed.
INSTANTIATE_TEST_SUITE_P(
    Limits, VideoProbeLimitsTest,
    ::testing::Values(ProbeLimitCase{"bytes", {.maxBytes = 4096, .maxTime = std::chrono::milliseconds(60000)}},
                      ProbeLimitCase{"time", {.maxBytes = int64_t(1) << 30, .maxTime = std::chrono::milliseconds(-1)}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantelo
