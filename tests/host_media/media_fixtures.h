#pragma once

// Test media made by the ffmpeg command-line tool from its synthetic sources, once per test
// program, in a temporary folder; and small readers for what the services write.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>
#include <vector>

namespace vantelo::test {

// Runs the ffmpeg tool with `args` (after "-v error -y"); throws with its messages on failure.
void runFfmpeg(const QStringList& args);

// Makes the first track of an MP4 file shown turned by a quarter turn clockwise, as a phone
// stores a portrait recording: a display matrix in the track header, the shown size swapped.
void rotateFirstTrackClockwise(const QString& mp4Path);
// The same with a turn of 90, 180 or 270 degrees clockwise.
void rotateFirstTrack(const QString& mp4Path, int clockwiseDegrees);

// Lazily generated media, shared by the tests of one program.
struct MediaFixtures {
  QString dir;
  // 1 s, 10 fps, 160 × 120, no sound; frame N is a flat grey of level 20 + 20·N; one key frame.
  QString steps;
  // The same frames, 0.3 s long (frames 0–2).
  QString shortSteps;
  // 1 s of 1280 × 720 test pattern, 30 fps, stored landscape, shown as portrait.
  QString portrait;
  // The same stored picture shown turned 270° clockwise (portrait the other way), and 180°.
  QString portraitOtherWay;
  QString upsideDown;
  // 1 s of 1280 × 720, 30 fps (shown landscape).
  QString landscape;
  // 2 s of a 440 Hz tone: stereo 48 kHz and mono 44.1 kHz, uncompressed 16-bit in Matroska.
  QString stereo48;
  QString mono441;
  // 2 s of a 5.1 tone at 48 kHz (uncompressed), the channels at different levels.
  QString surround;
  // 1 s of 720 × 576 video with wide pixels (16:15), shown 768 × 576.
  QString widePixels;
  // 3 s of 1 s-period video plus a stereo 48 kHz AAC tone in MP4 (a phone-like file).
  QString videoWithAac;
  // 1 s of video with only 30 ms of (uncompressed) sound.
  QString thirtyMsSound;
  // 10 s of a 440 Hz mono 44.1 kHz tone.
  QString longTone;
  // One PNG picture (no duration).
  QString stillPicture;
  // A text file named like a video.
  QString notAVideo;
};
const MediaFixtures& mediaFixtures();

// An input a video import must refuse, made on demand in a folder of the test's own.
struct NotAVideoCase {
  const char* name;
  // The path names nothing (a missing file, a dangling link) rather than something unreadable.
  bool missing;
  // Makes the input in `dir` and returns its path.
  QString (*make)(const QString& dir);
};
// A text file named like a video, an empty file, the first half of a video whose index sits at
// its end, a link to /etc/passwd, /dev/zero and a link to it, a FIFO, a 4 GiB sparse file of
// zeros, a folder, a still picture, a dangling link and a missing file.
const std::vector<NotAVideoCase>& notAVideoCases();

// A parsed PCM WAV file.
struct WavData {
  int channels = 0;
  int sampleRate = 0;
  int bitsPerSample = 0;
  QVector<qint16> samples;
};
// Reads RIFF chunks (any order, any extra chunks); throws on malformed input.
WavData parseWav(const QByteArray& bytes);

// The WAV the ffmpeg tool writes for `ffmpeg [-t maxSec] -i FILE -ac 1 -ar 22050 -f wav OUT`.
WavData referenceWav(const QString& video, double maxSec);

// The first frame the ffmpeg tool decodes at `seconds` (accurate seek, upright), scaled to
// `width` × `height`.
QImage referenceFrame(const QString& video, double seconds, int width, int height);

// Mean absolute difference of the RGB channels of two images of the same size, compared at
// an eighth of their size.
double meanDifference(const QImage& a, const QImage& b);
// Mean luma of an image.
double meanLuma(const QImage& image);

}  // namespace vantelo::test
