#pragma once

// The file steps of the pack repository: naming and copying media into the library (partial
// copies held under a lock until they have their final name), placing them, covers, the small
// rules over a list of packs, and the deletes limited to the library's media folders. Only the
// repository uses them.

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/async/progress.h"
#include "core/fs/file_lock.h"
#include "features/media_library/domain/entities/dance_pack.h"

namespace vantelo {

class VideoThumbnailService;

namespace pack_media {

// "pack_videos", the folder of the library's videos.
extern const QString kVideos;

QString sourceMissing(const QString& path);
QString packMissing(const QString& id);

// The extension of a source file exactly as written, or ".mp4" when it has none.
QString videoExtension(const QString& source);

// A name for a copy in progress inside `dir`, unique across processes.
QString partialPath(const QString& dir);

// Copies a source video into the library's `partial` file, complete and flushed. The partial
// file (and its folders) is created under the library lock, the copy runs without it through the
// open file; the answer holds the file's lock until the caller has placed and indexed it.
// `progress` counts the bytes copied, never the whole; `cancel` stops the copy with
// fs::CopyCancelled (see the definition for the reasons).
QCoro::Task<std::shared_ptr<fs::LockedFile>> copyToPartial(QString source, QString partial, QString root,
                                                           std::chrono::milliseconds lockTimeout,
                                                           ProgressSink progress = {},
                                                           std::shared_ptr<CancelToken> cancel = {});

// Gives a finished partial copy its final name in `dir`: `stem(n)` + `extension` for the first
// n (0, 1, …) whose name is free, never outside `root`. Runs under the library lock.
QString placeMedia(const QString& root, const QString& partial, const QString& dir,
                   const std::function<QString(qint64)>& stem, const QString& extension);

// Media renamed into place under the lock, and the cover made of it there.
struct PlacedMedia {
  QString partial;
  std::shared_ptr<fs::LockedFile> writing;  // the partial file's lock (see copyToPartial)
  QString id;
  QString target;
  std::optional<QString> cover;
};

QCoro::Task<void> makeCover(VideoThumbnailService* thumbnails, QString root, std::shared_ptr<PlacedMedia> placed);

std::optional<qsizetype> indexOfPack(const QList<DancePack>& list, const QString& id);
// The pack `id` as `list` holds it, or StateError "找不到舞段：" + id.
DancePack& requirePack(QList<DancePack>& list, const QString& id);
// Replaces the pack with the same id in place, or inserts it at the front.
void putPack(QList<DancePack>& list, const DancePack& pack);
bool listUses(const QList<DancePack>& list, const QString& file);
// Removes the files that exist and no pack of `list` uses; only files inside the library's
// media folders go. Failures are logged. Blocks.
void removeUnused(const QString& root, const QList<DancePack>& list, const QStringList& files);

QCoro::Task<void> createFolder(QString dir);
QCoro::Task<bool> fileExists(QString file);
// Deletes files that exist, logging every error; only files inside the library's media folders.
QCoro::Task<void> deleteQuietly(QStringList files, QString root);

}  // namespace pack_media
}  // namespace vantelo
