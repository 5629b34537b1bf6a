#include "media/wav_file.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <limits>

#include "core/errors.h"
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
  const QByteArray header = wavHeader(static_cast<quint32>(size), sampleRate);
  const QString side = path + QStringLiteral(".partial");
  const QByteArray sideName = QFile::encodeName(side);
  // A new side file of our own (never one another user laid in the shared temporary folder),
  // header and samples written in one go, then renamed into place: the name never shows a
  // half-written file. The file is not flushed to disk: it is read once, right away, by the
  // analysis, and is of no use after a crash anyway; only its completeness matters.
  int fd = ::open(sideName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  const bool created = fd >= 0;
  try {
    if (fd < 0) throwErrno(QStringLiteral("Cannot create file"), side);
    struct iovec parts[2] = {{const_cast<char*>(header.constData()), size_t(header.size())},
                             {const_cast<char*>(pcm16Mono.constData()), size_t(size)}};
    int first = 0;
    while (first < 2) {
      const ssize_t written = ::writev(fd, parts + first, 2 - first);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        if (written == 0) errno = EIO;  // no progress on a regular file: give up
        throwErrno(QStringLiteral("Cannot write file"), side);
      }
      size_t left = size_t(written);
      while (first < 2 && left >= parts[first].iov_len) left -= parts[first++].iov_len;
      if (first < 2) {
        parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + left;
        parts[first].iov_len -= left;
      }
    }
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) throwErrno(QStringLiteral("Cannot write file"), side);
    if (::rename(sideName.constData(), QFile::encodeName(path).constData()) != 0) {
      throwErrno(QStringLiteral("Cannot move file"), path);
    }
  } catch (const VanteloError& error) {
    // The write error is the one to report; the side file goes (a failure to remove it only
    // leaves clutter).
    if (fd >= 0) ::close(fd);
    if (created) ::unlink(sideName.constData());
    throw MediaError(QStringLiteral("FileSystem"), 0, error.text());
  }
}

}  // namespace vantelo::media
