/*
 * Keeps the sound envelope of a video in a small binary file and hands it back only while the
 * video has the same size and modification time. An identity taken with identify before the sound
 * is decoded makes a video changed meanwhile a miss in read, since write stores that identity in
 * the header. encode and decode are two halves of one byte layout and must change together. The
 * files' own modification times serve as the record of use: read refreshes them, and trimKeeping,
 * run at the end of write, removes the oldest first.
 */
#include "features/practice/data/waveform_cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

#include "core/errors.h"
#include "core/fs/durable_file.h"
#include "core/logging.h"

namespace vantelo {

namespace {

constexpr char kMagic[8] = {'V', 'N', 'T', 'W', 'A', 'V', 'E', '\n'};
// Raise this when the byte layout changes: decode takes any other number as a miss, so files of
// the old layout are made again.
constexpr quint32 kVersion = 1;

// FNV-1a over the peaks: a torn or flipped payload is caught even when the length is right.
quint64 checksum(const char* data, qsizetype size) {
  quint64 h = 1469598103934665603ULL;
  for (qsizetype i = 0; i < size; ++i) {
    // Plain char may be signed; without the cast a byte of 0x80 or more would be sign-extended and
    // change the upper bits of the hash too.
    h ^= quint8(data[i]);
    h *= 1099511628211ULL;
  }
  return h;
}

// Appends the value in little-endian order whatever the host's, taking exactly sizeof(T) bytes.
// The type named at each call therefore fixes the field's width in the file.
template <typename T>
void put(QByteArray& out, T value) {
  char bytes[sizeof(T)];
  qToLittleEndian(value, bytes);
  out.append(bytes, sizeof(T));
}

// Reads sizeof(T) bytes with no bounds check and no need for alignment; decode checks the length
// before it reads a field.
template <typename T>
T take(const char* at) {
  return qFromLittleEndian<T>(at);
}

// Only files named as fileFor() names them are the cache's own.
bool isEnvelopeFileName(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}\\.wave$"));
  return pattern.match(name).hasMatch();
}

// Answers -1 when the file cannot be examined, for example because it vanished after the folder
// was listed.
qint64 modifiedNs(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
  return qint64(st.st_mtim.tv_sec) * 1'000'000'000 + qint64(st.st_mtim.tv_nsec);
}

}  // namespace

std::optional<VideoIdentity> WaveformCache::identify(const QString& videoPath) {
  struct stat st {};
  if (::stat(QFile::encodeName(videoPath).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  VideoIdentity id;
  id.path = QFileInfo(videoPath).absoluteFilePath();
  id.size = qint64(st.st_size);
  id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + qint64(st.st_mtim.tv_nsec);
  return id;
}

QString WaveformCache::folder() const { return QDir(_root).filePath(QString::fromLatin1(kFolder)); }

// The name is the first 32 hex digits (16 bytes) of the digest. It must keep matching the pattern
// in isEnvelopeFileName, or trimKeeping would pass over the files and the folder would grow
// without limit.
QString WaveformCache::fileFor(const QString& videoPath) const {
  const QByteArray digest = QCryptographicHash::hash(QFileInfo(videoPath).absoluteFilePath().toUtf8(),
                                                     QCryptographicHash::Sha256);
  return QDir(folder()).filePath(QString::fromLatin1(digest.toHex().left(32)) + QStringLiteral(".wave"));
}

QByteArray WaveformCache::encode(const VideoIdentity& video, const AudioEnvelope& envelope) {
  QByteArray payload;
  payload.reserve(envelope.peaks.size() * 2);
  for (qint16 v : envelope.peaks) put<qint16>(payload, v);
  QByteArray out;
  out.reserve(kHeaderBytes + payload.size());
  // The header fields take 8 + 4 + 4 + 8 + 8 + 8 + 8 = 48 bytes, which must stay equal to
  // kHeaderBytes because decode finds the payload at that offset.
  out.append(kMagic, sizeof kMagic);
  put<quint32>(out, kVersion);
  put<quint32>(out, quint32(envelope.bucketCount()));
  put<qint64>(out, video.size);
  put<qint64>(out, video.modifiedNs);
  put<qint64>(out, envelope.durationMs);
  put<quint64>(out, checksum(payload.constData(), payload.size()));
  out.append(payload);
  return out;
}

std::optional<AudioEnvelope> WaveformCache::decode(const QByteArray& bytes, const VideoIdentity& video) {
  // The length test comes first, so that the comparison and the fixed header offsets below stay
  // inside the buffer.
  if (bytes.size() < kHeaderBytes || std::memcmp(bytes.constData(), kMagic, sizeof kMagic) != 0) return std::nullopt;
  const char* at = bytes.constData() + sizeof kMagic;
  if (take<quint32>(at) != kVersion) return std::nullopt;
  const quint32 buckets = take<quint32>(at + 4);
  // The count comes from the file, so it is bounded before it decides the expected length and the
  // size of the allocation.
  if (buckets < 1 || buckets > quint32(kMaxBuckets)) return std::nullopt;
  // A bucket is two 16-bit samples, 4 bytes: 2 buckets need exactly 48 + 8 = 56 bytes. Both a cut
  // and an extended file fail here, before the checksum walks the payload.
  if (bytes.size() != kHeaderBytes + qsizetype(buckets) * 4) return std::nullopt;
  if (take<qint64>(at + 8) != video.size || take<qint64>(at + 16) != video.modifiedNs) return std::nullopt;
  const qint64 durationMs = take<qint64>(at + 24);
  if (durationMs <= 0) return std::nullopt;
  const char* payload = bytes.constData() + kHeaderBytes;
  if (take<quint64>(at + 32) != checksum(payload, qsizetype(buckets) * 4)) return std::nullopt;
  AudioEnvelope envelope;
  envelope.durationMs = durationMs;
  envelope.peaks.resize(qsizetype(buckets) * 2);
  for (qsizetype i = 0; i < envelope.peaks.size(); ++i) {
    envelope.peaks[i] = take<qint16>(payload + 2 * i);
    // Odd places hold the high of the pair whose low was read just before.
    if (i % 2 == 1 && envelope.peaks[i] < envelope.peaks[i - 1]) return std::nullopt;  // a low above its high
  }
  return envelope;
}

std::optional<AudioEnvelope> WaveformCache::read(const VideoIdentity& video) const {
  const QString path = fileFor(video.path);
  const qint64 size = fs::fileSize(path);
  if (size < 0) return std::nullopt;
  // Anything longer than the largest envelope is not ours: not read into memory at all.
  if (size > kHeaderBytes + qint64(kMaxBuckets) * 4) {
    qCWarning(lcPractice) << "waveform cache file too large, made again:" << path;
    return std::nullopt;
  }
  std::optional<AudioEnvelope> envelope = decode(fs::readFile(path), video);
  if (!envelope) {
    qCInfo(lcPractice) << "waveform cache file damaged or stale, made again:" << path;
    return envelope;
  }
  // A file in use is the last one trimmed away.
  if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0) != 0) {
    qCWarning(lcPractice) << "waveform cache file's use not recorded:" << path << std::strerror(errno);
  }
  return envelope;
}

void WaveformCache::write(const VideoIdentity& video, const AudioEnvelope& envelope) const {
  // Refused before the disk is touched: decode would reject a file with no bucket or too many, so
  // it could never be read back.
  if (envelope.isEmpty() || envelope.bucketCount() > kMaxBuckets) {
    throw ArgumentError(QStringLiteral("waveform envelope out of range"));
  }
  fs::createDirectories(folder());
  const QString target = fileFor(video.path);
  fs::replaceFileAtomically(target, encode(video, envelope), target + QStringLiteral(".pending"));
  // Trimming follows the replacement, so the new file is counted and the folder ends within the
  // limit if the removals succeed.
  trimKeeping(target);
}

void WaveformCache::trimKeeping(const QString& justWritten) const {
  struct Entry {
    qint64 modifiedNs;
    QString path;
  };
  std::vector<Entry> entries;
  const QDir dir(folder());
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (!isEnvelopeFileName(name)) continue;
    const QString path = dir.filePath(name);
    const qint64 modified = modifiedNs(path);
    if (modified >= 0) entries.push_back({modified, path});
  }
  if (qsizetype(entries.size()) <= _maxFiles) return;
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    // Equal times fall back to the path, which keeps the order of removal fixed.
    return a.modifiedNs != b.modifiedNs ? a.modifiedNs < b.modifiedNs : a.path < b.path;
  });
  // At least one file is allowed for, because the one just written is never removed: with a limit
  // of 0 and three files, two go.
  qsizetype excess = qsizetype(entries.size()) - std::max(_maxFiles, 1);
  for (const Entry& entry : entries) {
    if (excess <= 0) break;
    // The new file is not necessarily last in the order, as clocks can step back and times can
    // tie. Both paths are built from folder() in the same way, so comparing the text is enough.
    if (entry.path == justWritten) continue;
    try {
      fs::removeFile(entry.path);
      --excess;
    } catch (const std::exception& error) {
      // A file that cannot be removed stays; the next write tries again.
      qCWarning(lcPractice) << "old waveform cache file not removed:" << entry.path << errorText(error);
      // A failed removal also uses up its turn, so a newer envelope is not deleted in place of the
      // file that would not go.
      --excess;
    }
  }
}

}  // namespace vantelo
