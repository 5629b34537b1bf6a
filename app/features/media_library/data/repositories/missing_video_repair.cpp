#include "features/media_library/data/repositories/missing_video_repair.h"

#include "core/fs/durable_file.h"
#include "core/fs/paths.h"
#include "infrastructure/storage/owned_media_path.h"

namespace vantelo {

namespace {

// Resolves an optional path; sets `changed` and returns the new value when it differs.
std::optional<QString> resolved(const std::optional<QString>& value, const QString& root, bool* changed) {
  if (!value) return std::nullopt;
  const QString found = resolveOwnedMediaPathNow(*value, root);
  if (found == *value) return std::nullopt;
  *changed = true;
  return found;
}

}  // namespace

std::optional<DancePack> repairedPack(const DancePack& pack, const QString& root) {
  bool changed = false;
  DancePackChange change;
  if (!fs::isFile(pack.videoPath)) {
    // The main video is looked up by name in pack_videos whatever folder it was stored in.
    const QString candidate = path::join(root, QStringLiteral("pack_videos"), path::basename(pack.videoPath));
    if (!path::basename(pack.videoPath).isEmpty() && fs::isFile(candidate)) {
      change.videoPath = candidate;
      changed = true;
    }
  }
  change.compareVideoPath = resolved(pack.compareVideoPath, root, &changed);
  change.lastFollowRecordingPath = resolved(pack.lastFollowRecordingPath, root, &changed);
  change.coverPath = resolved(pack.coverPath, root, &changed);
  QList<PackAngle> angles = pack.angles;
  bool anglesChanged = false;
  for (PackAngle& angle : angles) {
    const QString found = resolveOwnedMediaPathNow(angle.videoPath, root);
    if (found != angle.videoPath) {
      angle.videoPath = found;
      anglesChanged = true;
    }
  }
  if (anglesChanged) {
    change.angles = angles;
    changed = true;
  }
  if (!changed) return std::nullopt;
  return pack.copyWith(change);
}

}  // namespace vantelo
