/*
 * Has ffmpeg synthesise a picture and two mono audio tracks from formulas, filters and mixes the
 * audio and encodes the result to one file. The call blocks until ffmpeg ends.
 */
#include "drum_video.h"

#include <QProcess>
#include <QStringList>

namespace vantelo::test {

bool makeDrumVideo(const QString& path, int seconds) {
  // Seconds since the last beat, and below it the beat number from 0. At t = 1.95 the phase is
  // 0.15 and the number is 1, an odd one, so that beat is an accented 2 or 4.
  const QString beat = QStringLiteral("mod(t-1.2,0.6)");
  const QString bar = QStringLiteral("floor((t-1.2)/0.6)");
  // Noise that decays with a 12 ms time constant, at gain 0.25 on even beat numbers and 0.40 on
  // odd ones.
  const QString hat = QStringLiteral(
                          "aevalsrc='if(gte(t,1.2),(2*random(0)-1)*exp(-%1/0.012)*(0.25+0.15*eq(mod(%2,2),1)),0)'"
                          ":s=48000:d=%3")
                          .arg(beat, bar)
                          .arg(seconds);
  // Sounds on even beat numbers only. The min() term ramps the level over 4 ms, so it stands at
  // half after 2 ms.
  const QString kick =
      QStringLiteral(
          "aevalsrc='if(gte(t,1.2)*eq(mod(%2,2),0),0.5*sin(2*PI*55*%1)*exp(-%1/0.08)*min(1,%1/0.004),0)'"
          ":s=48000:d=%3")
          .arg(beat, bar)
          .arg(seconds);
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {"-v",
                "error",
                "-y",
                "-f",
                "lavfi",
                "-i",
                QStringLiteral("testsrc2=s=640x360:r=25:d=%1").arg(seconds),
                "-f",
                "lavfi",
                "-i",
                hat,
                "-f",
                "lavfi",
                "-i",
                kick,
                "-filter_complex",
                "[1:a]highpass=f=4000,highpass=f=4000,highpass=f=4000[hat];[2:a]lowpass=f=150,lowpass=f=150[kick];"
                "[hat][kick]amix=inputs=2:normalize=0[a]",
                "-map",
                "0:v",
                "-map",
                "[a]",
                "-c:v",
                "libx264",
                "-preset",
                "ultrafast",
                "-g",
                "25",
                "-pix_fmt",
                "yuv420p",
                "-c:a",
                "aac",
                "-b:a",
                "256k",
                path});
  // A timeout or an ffmpeg that never started makes waitForFinished return false, so the exit code
  // is read only after a real end.
  return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

}  // namespace vantelo::test
