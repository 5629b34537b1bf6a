/*
 * Lists a pack's takes and, where the pack names an older recording that is not yet among them,
 * saves that file as a take and lists again.
 */
#include "features/recording/presentation/pack_take_list.h"

#include <QFileInfo>

#include "core/async/worker.h"

namespace vantelo {

QCoro::Task<PackTakeList> loadPackTakes(TakeRepository* takes, PackTakeSource source) {
  PackTakeList result;
  result.takes = co_await takes->listForPack(source.packId);
  if (!source.lastFollowRecordingPath || source.lastFollowRecordingPath->isEmpty()) co_return result;
  const QString old = *source.lastFollowRecordingPath;
  for (const PracticeTake& take : result.takes) {
    // A legacy take under another path also ends the adoption, since its video path is the
    // library's copy and no longer equals the old one.
    if (take.videoPath() == old || take.id().startsWith(QStringLiteral("legacy_"))) co_return result;
  }
  auto exists = [old] { return QFileInfo(old).isFile(); };
  const bool present = co_await runOnWorker(std::move(exists));
  if (!present) co_return result;
  PracticeTakeFields fields;
  fields.id = QStringLiteral("legacy_") + PracticeTake::sanitizeIdPart(source.packId);
  fields.packId = source.packId;
  fields.videoPath = old;
  fields.referencePath = source.referencePath;
  fields.createdAt = source.packCreatedAt;
  fields.referenceStartMs = 0;
  // An empty range passes the take's validation, which refuses only an end before the start.
  fields.referenceEndMs = 0;
  fields.referenceSpeed = 1.0;
  fields.referenceMirrored = source.mirrorDefault;
  fields.selfieMirrored = true;
  fields.alignmentKnown = false;
  const PracticeTake legacy(fields);
  // The id depends on the pack alone, so a repeated save meets the take already stored under it
  // and gets that one back.
  const PracticeTake stored = co_await takes->save(legacy);
  result.adoptedPath = stored.videoPath();
  result.takes = co_await takes->listForPack(source.packId);
  co_return result;
}

}  // namespace vantelo
