#include "media/wav_file.h"

#include <QtEndian>
#include <cstring>
#include <limits>

#include "core/errors.h"
#include "core/fs/durable_file.h"
#include "media/media_error.h"

namespace vantelo::media {

namespace {

void put32(char* at, quint32 value) { qToLittleEndian<quint32>(value, at); }
void put16(char* at, quint16 value) { qToLittleEndian<quint16>(value, at); }

}  // namespace

QByteArray wavHeader(quint32 dataSize, quint32 sampleRate) {
  QByteArray header(44, '\0');
  char* h = header.data();
  std::memcpy(h + 0, "RIFF", 4);
  put32(h + 4, dataSize + 36);
  std::memcpy(h + 8, "WAVE", 4);
  std::memcpy(h + 12, "fmt ", 4);
  put32(h + 16, 16);
  put16(h + 20, 1);  // PCM
  put16(h + 22, 1);  // channels
  put32(h + 24, sampleRate);
  put32(h + 28, sampleRate * 2);  // bytes per second
  put16(h + 32, 2);               // bytes per frame
  put16(h + 34, 16);              // bits per sample
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, dataSize);
  return header;
}

void writeWav(const QByteArray& pcm16Mono, quint32 sampleRate, const QString& path) {
  const qint64 size = pcm16Mono.size();
  if (size > qint64(std::numeric_limits<quint32>::max()) - 36 || sampleRate > std::numeric_limits<quint32>::max() / 2) {
    throw MediaError(QStringLiteral("FileSystem"), 0, QStringLiteral("The audio data does not fit a WAV file"));
  }
  QByteArray file = wavHeader(static_cast<quint32>(size), sampleRate);
  file.append(pcm16Mono);
  try {
    fs::replaceFileAtomically(path, file, path + QStringLiteral(".partial"));
  } catch (const VanteloError& error) {
    try {
      fs::removeFile(path + QStringLiteral(".partial"));
    } catch (const VanteloError&) {
      // The write error is the one to report; a side file left behind is only clutter.
    }
    throw MediaError(QStringLiteral("FileSystem"), 0, error.text());
  }
}

}  // namespace vantelo::media
