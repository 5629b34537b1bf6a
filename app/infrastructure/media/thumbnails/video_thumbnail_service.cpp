#include "infrastructure/media/thumbnails/video_thumbnail_service.h"

#include <QDebug>
#include <QVariantMap>

#include "core/async/worker.h"
#include "core/errors.h"
#include "core/fs/durable_file.h"
#include "core/fs/library_bounds.h"
#include "core/fs/paths.h"
#include "core/logging.h"

namespace vantelo {

VideoThumbnailService::VideoThumbnailService(ChannelRegistry* registry)
    : _channel(QString::fromLatin1(kChannel), registry) {}

QCoro::Task<QString> VideoThumbnailService::coversDir(QString root) {
  const QString dir = path::join(root, QStringLiteral("pack_covers"));
  auto create = [dir]() { fs::createDirectories(dir); };
  co_await runOnWorker(std::move(create));
  co_return dir;
}

QCoro::Task<std::optional<QString>> VideoThumbnailService::generate(QString packId, QString root, QString videoPath) {
  // The service is stateless; `this` is only used for the channel, which the caller keeps alive.
  auto probe = [videoPath]() { return fs::isFile(videoPath); };
  const bool exists = co_await runOnWorker(std::move(probe));
  if (!exists) co_return std::nullopt;
  QString failure;
  try {
    // The id names the picture: one that could leave the covers folder writes nothing.
    requireSafeRecordId(packId, "pack");
    const QString output = path::join(root, QStringLiteral("pack_covers"), packId + QStringLiteral(".jpg"));
    auto prepare = [root, output]() {
      requireInsideRoot(root, output);
      fs::createDirectories(path::dirname(output));
    };
    co_await runOnWorker(std::move(prepare));
    QVariantMap args;
    args.insert(QStringLiteral("videoPath"), videoPath);
    args.insert(QStringLiteral("outputPath"), output);
    const QVariant reply = co_await _channel.invokeMethod(QStringLiteral("generateThumbnail"), args);
    if (reply.isNull() || !reply.isValid()) co_return std::nullopt;
    const QString written = reply.toString();
    if (written.isEmpty()) co_return std::nullopt;
    // The pack will refer to (and one day delete) what the host names: only a file inside the
    // library is taken.
    auto inside = [root, written]() { return liesInsideRoot(root, written); };
    const bool isInside = co_await runOnWorker(std::move(inside));
    if (!isInside) {
      throw FileSystemError(QStringLiteral("封面不在练习库内：") + written, written);
    }
    co_return written;
  } catch (const std::exception& error) {
    failure = errorText(error);
  } catch (...) {
    failure = QStringLiteral("unknown error");
  }
  qDebug().noquote() << QStringLiteral("VideoThumbnailService.generate failed: ") + failure;
  co_return std::nullopt;
}

QCoro::Task<void> VideoThumbnailService::deleteCover(std::optional<QString> path, QString root) {
  if (!path || path->isEmpty()) co_return;
  const QString file = *path;
  try {
    auto remove = [file, root]() {
      // An index may name any file as a cover: only one in the library's media folders goes.
      if (!liesInMediaFolder(root, file)) return false;
      if (fs::isFile(file)) fs::removeFile(file);
      return true;
    };
    const bool removed = co_await runOnWorker(std::move(remove));
    if (removed) co_return;
    qCWarning(lcStorage).noquote() << QStringLiteral("Cover left alone, not a library media file: ") + file;
  } catch (...) {
    // Removing a cover is best effort: a left-over picture harms nothing.
    logCaught(lcStorage, qUtf8Printable(QStringLiteral("removing the cover ") + file));
  }
}

}  // namespace vantelo
