#include "infrastructure/storage/storage_root.h"

#include <QStandardPaths>

#include "core/errors.h"
#include "core/fs/paths.h"

namespace vantelo {

QString defaultStorageRoot() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.isEmpty()) throw FileSystemError(QStringLiteral("No documents folder is known for this user"));
  return path::normalize(path::absolute(path::join(documents, QStringLiteral("vantelo"))));
}

QString storageRootOr(const QString& override) {
  if (override.isEmpty()) return defaultStorageRoot();
  return path::normalize(path::absolute(override));
}

}  // namespace vantelo
