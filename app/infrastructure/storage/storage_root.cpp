/*
 * Settles on one real, absolute library path, taken from the override or else from the documents
 * folder. Links are resolved first and the media folders are checked afterwards, against the
 * resolved root. A link on the way to the library is therefore followed, while one in place of a
 * media folder is refused.
 */
#include "infrastructure/storage/storage_root.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include "core/errors.h"
#include "core/fs/paths.h"

namespace vantelo {

namespace {

// The folders of the library that hold the dancer's media; the stored paths point into them.
constexpr const char* kMediaFolders[] = {"pack_videos", "pack_covers", "follow_recordings"};

void requireHomeFolder() {
  const QString home = qEnvironmentVariable("HOME");
  if (home.isEmpty() || !QDir::isAbsolutePath(home)) {
    throw StorageRootError(QStringLiteral("no_home"),
                           QStringLiteral("找不到用户的主文件夹（HOME 未设置或不是绝对路径），"
                                          "无法确定练习库的位置。请设置 HOME 后重试。"));
  }
}

// The path with every symbolic link resolved; for a folder that does not exist yet, its
// deepest existing parent is resolved and the rest appended.
QString resolved(const QString& absolutePath) {
  QString existing = path::normalize(absolutePath);
  QStringList rest;
  // Climbs to the first path that exists and keeps the missing names in order: for /a/b/c with
  // only /a present, rest becomes [b, c]. A path that is its own parent ends the climb.
  while (!QFileInfo::exists(existing)) {
    const QString parent = path::dirname(existing);
    if (parent == existing) break;
    rest.prepend(path::basename(existing));
    existing = parent;
  }
  const QString canonical = QFileInfo(existing).canonicalFilePath();
  // canonicalFilePath is empty for a path that does not exist; the normalised path is used then.
  QString out = canonical.isEmpty() ? existing : canonical;
  for (const QString& part : rest) out = path::join(out, part);
  return path::normalize(out);
}

void refuseLinkedMediaFolders(const QString& root) {
  for (const char* name : kMediaFolders) {
    const QString folder = path::join(root, QString::fromLatin1(name));
    // This looks at the entry itself, so a link with a missing target is refused too, while a
    // folder not yet created passes.
    if (QFileInfo(folder).isSymLink()) {
      throw StorageRootError(QStringLiteral("linked_media_folder"),
                             QStringLiteral("练习库的媒体文件夹是符号链接，无法安全使用：%1。"
                                            "请把它换成真实的文件夹后重试。")
                                 .arg(folder));
    }
  }
}

}  // namespace

QString defaultStorageRoot() {
  requireHomeFolder();
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.isEmpty()) throw FileSystemError(QStringLiteral("No documents folder is known for this user"));
  return path::normalize(path::absolute(path::join(documents, QStringLiteral("vantelo"))));
}

QString storageRootOr(const QString& override) {
  const QString root = resolved(override.isEmpty() ? defaultStorageRoot() : path::absolute(override));
  refuseLinkedMediaFolders(root);
  return root;
}

}  // namespace vantelo
