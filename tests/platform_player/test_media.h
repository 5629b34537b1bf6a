#pragma once

// Test media generated with the ffmpeg command-line tool: small H.264 + AAC files with a key
// frame every half second, so exact seeks are quick.

#include <QString>

namespace vantelo::test {

struct TestMedia {
  // 320×240, 3 s at 30 fps: left half red, right half blue; a 440 Hz tone.
  QString splitColours;
  // 320×240, 2 s: red top left, blue top right, green bottom left, white bottom right.
  QString quadrants;
  // 1.5 s of a 440 Hz tone with a small picture.
  QString tone;
  // A playlist (named like a video) that refers to splitColours.
  QString playlist;
  // Bytes that are not a media file.
  QString notVideo;
  // 1 s of a 440 Hz tone in an MP4 without a picture.
  QString audioOnly;
  // Zero bytes.
  QString empty;
};

// Generated once per test process (in a temporary folder removed at exit).
const TestMedia& testMedia();

// 1 s of a picture stored at 320×180 with a rotation tag of `rotation` degrees clockwise
// (0, 90, 180 or 270), as phones record: turned upright it shows red top left, blue top right,
// green bottom left and white bottom right, landscape 320×180 for 0 and 180 and portrait 180×320
// for 90 and 270. Generated once per rotation.
QString rotatedQuadrants(int rotation);

// 4 s of 320×240 at 30 fps without sound, each frame numbered by its grey: 20 + 4 × (its frame
// number modulo 50) in every pixel. Generated once.
QString numberedFrames();

}  // namespace vantelo::test
