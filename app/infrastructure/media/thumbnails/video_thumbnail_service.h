#pragma once

// Makes and removes the cover picture of a pack. The picture itself is produced by the host over
// the named channel "vantelo/thumbnails"; covers live in root/pack_covers as pack id + ".jpg".

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/channel/method_channel.h"

namespace vantelo {

class ChannelRegistry;

class VideoThumbnailService {
 public:
  static constexpr const char* kChannel = "vantelo/thumbnails";

  // `registry` may be null (no host): every generate then answers absent.
  explicit VideoThumbnailService(ChannelRegistry* registry);
  virtual ~VideoThumbnailService() = default;

  // Path of the written cover, or absent; never fails (a failure writes one debug line). A pack
  // id that could leave the covers folder, or a cover the host wrote outside `root`, is a failure.
  virtual QCoro::Task<std::optional<QString>> generate(QString packId, QString root, QString videoPath);
  // root/pack_covers, created with its parents when missing.
  QCoro::Task<QString> coversDir(QString root);
  // Deletes the cover when the path is set, lies in one of the media folders of `root` and a
  // file is there; never fails (anything else writes one warning).
  virtual QCoro::Task<void> deleteCover(std::optional<QString> path, QString root);

 private:
  MethodChannel _channel;
};

}  // namespace vantelo
