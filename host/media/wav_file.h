#pragma once

#include <QByteArray>
#include <QString>

namespace vantelo::media {

// The 44-byte header of a PCM WAV file with 16-bit mono samples: "RIFF", data size + 36,
// "WAVE", a 16-byte "fmt " chunk (PCM, 1 channel, the rate, rate × 2 bytes per second,
// 2 bytes per frame, 16 bits) and the "data" chunk's size; all integers little-endian.
QByteArray wavHeader(quint32 dataSize, quint32 sampleRate);

// Writes header and samples (signed 16-bit little-endian mono, exactly as given, no pad byte)
// atomically: to a new side file next to `path`, then renamed into place (not flushed to disk:
// the file is a short-lived temporary one). Throws MediaError when the data does not fit the
// header's 32-bit fields or the file cannot be written; the side file is then removed.
void writeWav(const QByteArray& pcm16Mono, quint32 sampleRate, const QString& path);

}  // namespace vantelo::media
