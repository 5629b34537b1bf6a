#include "features/media_library/data/repositories/missing_video_repair.h"

#include "core/fs/durable_file.h"
#include "core/fs/paths.h"
#include "infrastructure/storage/owned_media_path.h"

namespace vantelo {

namespace {

// The main video is looked up by name in pack_videos whatever folder it was stored in; every
// other media path only when its folder is one of the library's media folders.
QString found(const PackMediaPath& media, const QString& root) {
  if (media.kind != PackMediaKind::MainVideo) return resolveOwnedMediaPathNow(media.path, root);
  if (fs::isFile(media.path)) return media.path;
  const QString name = path::basename(media.path);
  const QString candidate = path::join(root, QStringLiteral("pack_videos"), name);
  return !name.isEmpty() && fs::isFile(candidate) ? candidate : media.path;
}

}  // namespace

std::optional<DancePack> repairedPack(const DancePack& pack, const QString& root) {
  std::optional<DancePack> repaired;
  for (const PackMediaPath& media : pack.mediaPaths()) {
    const QString now = found(media, root);
    if (now == media.path) continue;
    repaired = repaired.value_or(pack).withMediaPath(media, now);
  }
  return repaired;
}

}  // namespace vantelo
