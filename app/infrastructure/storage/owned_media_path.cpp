/*
 * Tries the path as given, then the same folder and name under the root; the coroutine runs that
 * look-up on a worker.
 */
#include "infrastructure/storage/owned_media_path.h"

#include "core/async/worker.h"
#include "core/fs/durable_file.h"
#include "core/fs/library_bounds.h"
#include "core/fs/paths.h"

namespace vantelo {

QString resolveOwnedMediaPathNow(const QString& path, const QString& root) {
  if (path.isEmpty() || fs::isFile(path)) return path;
  const QString folder = path::basename(path::dirname(path));
  for (const QString& media : libraryMediaFolders()) {
    if (folder != media) continue;
    const QString candidate = path::join(root, folder, path::basename(path));
    if (fs::isFile(candidate)) return candidate;
  }
  // Nothing was found, so the caller gets the path back unchanged and must still expect a missing
  // file.
  return path;
}

QCoro::Task<QString> resolveOwnedMediaPath(QString path, QString root) {
  auto look = [path, root]() { return resolveOwnedMediaPathNow(path, root); };
  co_return co_await runOnWorker(std::move(look));
}

}  // namespace vantelo
