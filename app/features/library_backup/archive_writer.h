#pragma once

// Writes an archive file: header, manifest, then every media file streamed back to back. The
// media are read once: each file is hashed while it is copied, and the manifest, written first
// with placeholder digests of the same length, is written again in place with the real ones.

#include <QByteArray>
#include <QString>

#include "core/fs/file_lock.h"
#include "features/library_backup/digest_pump.h"
#include "features/library_backup/library_inventory.h"

namespace vantelo::backup {

class ArchiveWriter {
 public:
  // Creates `path`, which must not exist yet.
  explicit ArchiveWriter(QString path);
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // Magic, manifest length (big-endian), manifest.
  void writeHeader(const QByteArray& manifest);
  // Streams root/entry.path into the archive and returns the digest of what it copied. A size
  // other than the entry's, or a file changed while it was copied, fails with
  // "素材在备份期间发生变化，请停止录制后重试" (library_changed).
  QString appendFile(const QString& root, const InventoryEntry& entry);
  // Told the bytes of media copied as the copies go (progress).
  void onCopied(std::function<void(qint64 bytes)> advanced) { _pump.onRead(std::move(advanced)); }
  // Writes `manifest` over the one writeHeader() wrote; it must have the same length.
  void rewriteManifest(const QByteArray& manifest);
  // Flushes the archive to disk. The file stays open and locked until the writer goes, so that
  // it is renamed into place while still locked.
  void finish();

 private:
  QString _path;
  fs::LockedFile _file;
  int _fd = -1;  // _file's descriptor
  qint64 _manifestSize = -1;
  DigestPump _pump;
};

}  // namespace vantelo::backup
