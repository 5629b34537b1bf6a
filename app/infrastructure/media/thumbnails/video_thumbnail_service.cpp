#include "infrastructure/media/thumbnails/video_thumbnail_service.h"

#include <QDebug>
#include <QVariantMap>

#include "core/async/worker.h"
#include "core/errors.h"
#include "core/fs/durable_file.h"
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

QCoro::Task<std::optional<QString>> VideoThumbnailService::generate(QString packId, QString root,
                                                                    QString videoPath) {
  // The service is stateless; `this` is only used for the channel, which the caller keeps alive.
  auto probe = [videoPath]() { return fs::isFile(videoPath); };
  const bool exists = co_await runOnWorker(std::move(probe));
  if (!exists) co_return std::nullopt;
  QString failure;
  try {
    const QString folder = co_await coversDir(root);
    const QString output = path::join(folder, packId + QStringLiteral(".jpg"));
    QVariantMap args;
    args.insert(QStringLiteral("videoPath"), videoPath);
    args.insert(QStringLiteral("outputPath"), output);
    const QVariant reply = co_await _channel.invokeMethod(QStringLiteral("generateThumbnail"), args);
    if (reply.isNull() || !reply.isValid()) co_return std::nullopt;
    const QString written = reply.toString();
    if (written.isEmpty()) co_return std::nullopt;
    co_return written;
  } catch (const std::exception& error) {
    failure = errorText(error);
  } catch (...) {
    failure = QStringLiteral("unknown error");
  }
  qDebug().noquote() << QStringLiteral("VideoThumbnailService.generate failed: ") + failure;
  co_return std::nullopt;
}

QCoro::Task<void> VideoThumbnailService::deleteCover(std::optional<QString> path) {
  if (!path || path->isEmpty()) co_return;
  const QString file = *path;
  try {
    auto remove = [file]() {
      if (fs::isFile(file)) fs::removeFile(file);
    };
    co_await runOnWorker(std::move(remove));
  } catch (...) {
    // Removing a cover is best effort: a left-over picture harms nothing.
    logCaught(lcStorage, "removing a cover");
  }
}

}  // namespace vantelo
