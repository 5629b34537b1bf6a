// One run of a host media service as a whole process, to be timed beside the ffmpeg tool doing
// the same job (see README.md):
//   bench_host_media extract-wav FILE [MAX_SEC]   decodes and writes the WAV, then removes it
//   bench_host_media thumbnail FILE OUT.jpg       writes the cover

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>

#include "media/beat_audio_extractor.h"
#include "media/media_error.h"
#include "media/video_thumbnail_bridge.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  try {
    if (args.size() >= 2 && args[0] == QLatin1String("extract-wav")) {
      const double maxSec = args.size() >= 3 ? args[2].toDouble() : vantelo::media::BeatAudioExtractor::kMaxSeconds;
      const QString path = vantelo::media::BeatAudioExtractor::extractWav(args[1], maxSec);
      std::printf("%s %lld\n", qPrintable(path), static_cast<long long>(QFile(path).size()));
      QFile::remove(path);
      return 0;
    }
    if (args.size() == 3 && args[0] == QLatin1String("thumbnail")) {
      vantelo::media::VideoThumbnailBridge::generate(args[1], args[2]);
      std::printf("%s\n", qPrintable(args[2]));
      return 0;
    }
  } catch (const vantelo::media::MediaError& error) {
    std::fprintf(stderr, "%s\n", error.message().toUtf8().constData());
    return 2;
  }
  std::fprintf(stderr, "usage: bench_host_media extract-wav FILE [MAX_SEC] | thumbnail FILE OUT.jpg\n");
  return 64;
}
