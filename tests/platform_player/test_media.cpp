/*
 * Builds the playable and the deliberately unusable files that the player tests open, running the
 * ffmpeg tool as a child process for the real media. The public functions place their output in
 * the one temporary folder held by mediaDir() and remember it in function-local statics, so the
 * cost is paid on first use and later calls only return paths. A failed run is recorded as a test
 * failure but the path is returned all the same, so a caller cannot tell from the path whether the
 * file is usable.
 */
#include "test_media.h"

#include <QDir>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vantelo::test {

namespace {
// True only for a run that ended normally with code 0. A failed start or a run longer than 120 s
// gives false without a message from here, so the callers add a failure of their own.
bool runFfmpeg(const QStringList& args) {
  QProcess ffmpeg;
  // -y overwrites without asking; a question would leave the child waiting for an answer. The log
  // level keeps standard error down to what is worth showing in a failure.
  ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
  if (!ffmpeg.waitForFinished(120000)) return false;
  if (ffmpeg.exitCode() != 0) ADD_FAILURE() << ffmpeg.readAllStandardError().toStdString();
  // After a crash the exit code is not meaningful, so the exit status is tested as well.
  return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}
}  // namespace

// The folder is created on first use and deleted with its contents when the process destroys its
// statics, so the paths are good only until then.
static QTemporaryDir& mediaDir() {
  static QTemporaryDir dir;
  return dir;
}

const TestMedia& testMedia() {
  QTemporaryDir& dir = mediaDir();
  // The lambda runs once, while the static is initialised. A generation error is therefore
  // reported in the first test that asks for media and is not retried for later ones.
  static TestMedia media = [&dir] {
    TestMedia m;
    m.splitColours = dir.filePath("split.mp4");
    m.tone = dir.filePath("tone.mp4");
    // 25 bytes repeated 40 times give 1000 bytes of plain text behind a video file name.
    m.notVideo = writeFile(dir.filePath("not_video.mp4"), QByteArray("this is not a video file\n").repeated(40));
    m.empty = writeFile(dir.filePath("empty.mp4"), QByteArray());
    // Only the path of the video is written here, so it does not matter that the video itself is
    // generated further down.
    m.playlist = writeFile(dir.filePath("playlist.mp4"), "#EXTM3U\n" + m.splitColours.toUtf8() + "\n");
    // Two 160×240 colours side by side give 320×240; a key frame interval of 15 frames at 30 fps
    // is 0.5 s.
    const bool split = runFfmpeg({"-f",
                                  "lavfi",
                                  "-i",
                                  "color=c=red:s=160x240:r=30:d=3",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "color=c=blue:s=160x240:r=30:d=3",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "sine=frequency=440:sample_rate=48000:duration=3",
                                  "-filter_complex",
                                  "[0:v][1:v]hstack=inputs=2[v]",
                                  "-map",
                                  "[v]",
                                  "-map",
                                  "2:a",
                                  "-c:v",
                                  "libx264",
                                  "-preset",
                                  "ultrafast",
                                  "-g",
                                  "15",
                                  "-pix_fmt",
                                  "yuv420p",
                                  "-c:a",
                                  "aac",
                                  "-shortest",
                                  m.splitColours});
    // Without -map, ffmpeg itself selects the picture from the first input and the sound from the
    // second.
    const bool tone = runFfmpeg(
        {"-f",        "lavfi",   "-i",       "testsrc=s=160x120:r=30:d=1.5",
         "-f",        "lavfi",   "-i",       "sine=frequency=440:sample_rate=48000:duration=1.5",
         "-c:v",      "libx264", "-preset",  "ultrafast",
         "-g",        "15",      "-pix_fmt", "yuv420p",
         "-c:a",      "aac",     "-b:a",     "192k",
         "-shortest", m.tone});
    m.quadrants = dir.filePath("quadrants.mp4");
    // The inputs are in reading order: 0 and 1 form the top row, 2 and 3 the bottom one, and four
    // 160×120 quarters make 320×240.
    const bool quadrants = runFfmpeg({"-f",
                                      "lavfi",
                                      "-i",
                                      "color=c=red:s=160x120:r=30:d=2",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "color=c=blue:s=160x120:r=30:d=2",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "color=c=lime:s=160x120:r=30:d=2",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "color=c=white:s=160x120:r=30:d=2",
                                      "-filter_complex",
                                      "[0:v][1:v]hstack[top];[2:v][3:v]hstack[bottom];[top][bottom]vstack[v]",
                                      "-map",
                                      "[v]",
                                      "-c:v",
                                      "libx264",
                                      "-preset",
                                      "ultrafast",
                                      "-g",
                                      "15",
                                      "-pix_fmt",
                                      "yuv420p",
                                      m.quadrants});
    m.audioOnly = dir.filePath("audio_only.mp4");
    const bool audio = runFfmpeg(
        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1", "-c:a", "aac", m.audioOnly});
    // Every run has been made by this point, so one failure does not keep the other files from
    // being generated.
    if (!split || !tone || !quadrants || !audio) ADD_FAILURE() << "ffmpeg could not generate the test media";
    return m;
  }();
  return media;
}

QString rotatedQuadrants(int rotation) {
  static QHash<int, QString> made;
  if (made.contains(rotation)) return made.value(rotation);
  // The quarters are sized for the upright picture: 90×160 each makes 180×320, which the transpose
  // below then stores as 320×180.
  const bool portrait = rotation == 90 || rotation == 270;
  const QString quarter = portrait ? QStringLiteral("90x160") : QStringLiteral("160x90");
  const auto colour = [&](const char* name) {
    return QStringLiteral("color=c=%1:s=%2:r=30:d=1").arg(QLatin1String(name), quarter);
  };
  // Stored turned back from upright: the tag turns it upright again.
  const QString store = rotation == 90    ? QStringLiteral(",transpose=cclock")
                        : rotation == 270 ? QStringLiteral(",transpose=clock")
                        : rotation == 180 ? QStringLiteral(",hflip,vflip")
                                          : QString();
  QTemporaryDir& dir = mediaDir();
  const QString plain = dir.filePath(QStringLiteral("stored_%1.mp4").arg(rotation));
  // Tagging copies the streams into a second file, since ffmpeg cannot write the file it is
  // reading. For a rotation of 90 the tag value is 360 - 90 = 270; for 0 the modulo turns 360 back
  // into 0.
  const QString tagged = dir.filePath(QStringLiteral("rotated_%1.mp4").arg(rotation));
  const bool stored = runFfmpeg({"-f",
                                 "lavfi",
                                 "-i",
                                 colour("red"),
                                 "-f",
                                 "lavfi",
                                 "-i",
                                 colour("blue"),
                                 "-f",
                                 "lavfi",
                                 "-i",
                                 colour("lime"),
                                 "-f",
                                 "lavfi",
                                 "-i",
                                 colour("white"),
                                 "-filter_complex",
                                 "[0:v][1:v]hstack[top];[2:v][3:v]hstack[bottom];[top][bottom]vstack" + store + "[v]",
                                 "-map",
                                 "[v]",
                                 "-c:v",
                                 "libx264",
                                 "-preset",
                                 "ultrafast",
                                 "-g",
                                 "15",
                                 "-pix_fmt",
                                 "yuv420p",
                                 plain});
  // FFmpeg's "rotate" tag counts the other way round (counter-clockwise).
  const bool tagging = stored && runFfmpeg({"-i", plain, "-c", "copy", "-metadata:s:v:0",
                                            QStringLiteral("rotate=%1").arg((360 - rotation) % 360), tagged});
  // Also covers a failed first step, because tagging is skipped when there is no stored file to
  // read.
  if (!tagging) ADD_FAILURE() << "ffmpeg could not generate the rotated test video";
  made.insert(rotation, tagged);
  return tagged;
}

QString numberedFrames() {
  // An empty string means not generated yet; the path is kept even after a failed run, so there is
  // no second attempt.
  static QString made;
  if (!made.isEmpty()) return made;
  const QString path = mediaDir().filePath(QStringLiteral("numbered.mp4"));
  // The greys run from 20 to 20 + 4 × 49 = 216, and frame 50 starts again at 20. The comma inside
  // mod() is escaped because a bare one would separate filters.
  const bool ok = runFfmpeg({"-f", "lavfi", "-i",
                             "color=c=black:s=320x240:r=30:d=4,format=gray,geq=lum='20+4*mod(N\\,50)'", "-c:v",
                             "libx264", "-preset", "ultrafast", "-g", "15", "-pix_fmt", "yuv420p", path});
  if (!ok) ADD_FAILURE() << "ffmpeg could not generate the numbered frames";
  made = path;
  return made;
}

}  // namespace vantelo::test
