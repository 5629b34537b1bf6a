#pragma once

// The file operations an AtomicJsonStore performs, behind an interface so that tests can make
// any single step fail (full disk, I/O error) and check what the store leaves behind. Every
// function blocks and is called on a worker thread; implementations must be thread-safe.

#include <QByteArray>
#include <QString>
#include <memory>

namespace vantelo {

class AtomicFileOps {
 public:
  virtual ~AtomicFileOps() = default;

  // Creates a folder with its parents; no error when it exists.
  virtual void createDirectories(const QString& dir);
  // True when a regular file exists at path.
  virtual bool exists(const QString& path);
  // Writes data to path (created or truncated) and flushes it to disk.
  virtual void writeSynced(const QString& path, const QByteArray& data);
  // Copies a file's content to path (created or truncated) and flushes it to disk.
  virtual void copySynced(const QString& from, const QString& to);
  // Renames from onto to, then flushes the folder.
  virtual void renameDurably(const QString& from, const QString& to);
  // Removes a file; a missing file is not an error.
  virtual void remove(const QString& path);

  // Copies `from` to `side`, flushes it and renames it durably onto `to`: `to` holds the whole
  // content or is left as it was. The side file is removed when anything fails.
  void copyDurably(const QString& from, const QString& to, const QString& side);
  // Writes `data` to `side`, flushes it and renames it durably onto `to`.
  void writeDurably(const QString& to, const QByteArray& data, const QString& side);

  // The real file system.
  static std::shared_ptr<AtomicFileOps> real();
};

}  // namespace vantelo
