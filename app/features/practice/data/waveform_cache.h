#pragma once

// The timeline's sound envelopes kept beside the library, so a video is decoded once: one file
// per video in the library's "waveform_cache" folder, named by a digest of the video's path and
// holding the size and modification time the video had when it was decoded. A file is believed
// only when its header, its length, its checksum and that identity all agree; anything else is
// a miss, and the envelope is made again and written over it. Writes are atomic and durable.
// Every function blocks on the file system: call them on a worker.

#include <QByteArray>
#include <QString>
#include <optional>

#include "features/practice/domain/entities/audio_envelope.h"

namespace vantelo {

// What a video is for the cache: its path and the size and modification time it has now.
struct VideoIdentity {
  QString path;
  qint64 size = 0;
  qint64 modifiedNs = 0;
  friend bool operator==(const VideoIdentity&, const VideoIdentity&) = default;
};

class WaveformCache {
 public:
  static constexpr const char* kFolder = "waveform_cache";
  static constexpr qsizetype kHeaderBytes = 48;
  static constexpr int kMaxBuckets = 65536;
  // At most this many envelope files are kept (about 16 MB at the timeline's resolution). Each
  // write removes the least recently used beyond it, a read refreshing a file's use, so the files
  // of videos long gone from the library do not pile up; an envelope removed while its video is
  // still in the library is only decoded again when the video is next opened.
  static constexpr int kMaxFiles = 1000;

  // `libraryRoot`: the storage root; the cache folder is made inside it on the first write.
  explicit WaveformCache(QString libraryRoot, int maxFiles = kMaxFiles)
      : _root(std::move(libraryRoot)), _maxFiles(maxFiles) {}

  // The video as it is on disk now; absent when it is not a regular file.
  static std::optional<VideoIdentity> identify(const QString& videoPath);

  QString folder() const;
  QString fileFor(const QString& videoPath) const;

  // The stored envelope of `video`; absent when there is none or it cannot be believed (a
  // damaged or foreign file, or one made from another state of the video: logged).
  std::optional<AudioEnvelope> read(const VideoIdentity& video) const;
  // Stores `envelope` for `video` (atomic: side file, flush, rename, folder flush), then trims the
  // folder to the newest `maxFiles` envelope files. Throws a FileSystemError; a failed write
  // leaves the previous file as it was. Files of other names in the folder are never touched.
  void write(const VideoIdentity& video, const AudioEnvelope& envelope) const;

  // The file's bytes and their check, as write and read use them.
  static QByteArray encode(const VideoIdentity& video, const AudioEnvelope& envelope);
  static std::optional<AudioEnvelope> decode(const QByteArray& bytes, const VideoIdentity& video);

 private:
  void trimKeeping(const QString& justWritten) const;

  QString _root;
  int _maxFiles;
};

}  // namespace vantelo
