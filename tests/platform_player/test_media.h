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

}  // namespace vantelo::test
