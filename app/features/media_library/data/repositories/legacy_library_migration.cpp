/*
 * Copies an older library's media folders into the new root, then returns its index text with the
 * paths changed to match. The old library is only read, and storing the returned text is left to
 * the caller.
 */
#include "features/media_library/data/repositories/legacy_library_migration.h"

#include <QDir>
#include <QFileInfo>

#include "core/fs/durable_file.h"
#include "core/fs/file_copy.h"
#include "core/fs/library_bounds.h"
#include "core/fs/paths.h"
#include "core/json/json_io.h"

namespace vantelo {

namespace {

// The form a path takes inside JSON text (quotes and backslashes escaped), without the quotes.
QByteArray jsonTextOf(const QString& path) {
  // The index holds paths in escaped form, so the search text must be escaped too: a"b is dumped
  // as "a\"b", and dropping the outer quotes leaves a\"b.
  const std::string quoted = dumpJson(jsonString(path));
  return QByteArray(quoted.data() + 1, static_cast<qsizetype>(quoted.size()) - 2);
}

}  // namespace

QStringList legacyLibraryCandidates(const QString& home) {
  return {path::join(home, QStringLiteral("Documents"), QStringLiteral("vantelo"))};
}

bool legacyLibraryHasIndex(const QString& candidate) {
  return fs::isFile(path::join(candidate, QStringLiteral("packs_index.json")));
}

QByteArray copyLegacyLibrary(const QString& candidate, const QString& root) {
  for (const QString& folder : libraryMediaFolders()) {
    const QString from = path::join(candidate, folder);
    if (!QFileInfo(from).isDir()) continue;
    const QString to = path::join(root, folder);
    fs::createDirectories(to);
    const QFileInfoList entries = QDir(from).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
      if (!entry.isFile()) continue;  // a link to something other than a file
      const QString target = path::join(to, entry.fileName());
      // Lets a repeated attempt continue after the files an earlier one finished.
      if (QFileInfo::exists(target)) continue;
      fs::copyFileAtomically(entry.filePath(), target);
    }
  }
  // Read after the copying, so a failed copy throws before any index text is returned.
  QByteArray text = fs::readFile(path::join(candidate, QStringLiteral("packs_index.json")));
  text.replace(jsonTextOf(candidate), jsonTextOf(root));
  return text;
}

}  // namespace vantelo
