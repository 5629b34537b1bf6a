#pragma once

// The program's media components, opened from the media module on first use: a player factory
// that loads the module when the first player is made, and channel handlers for
// "vantelo/beats" and "vantelo/thumbnails" that load it on a worker before forwarding the call.
// A preload on a worker shortly after start-up usually has it open before anyone asks.

#include <QObject>
#include <chrono>
#include <memory>

#include "core/channel/channel_registry.h"
#include "core/ports/camera_component.h"
#include "core/ports/media_player_factory.h"
#include "media_module/media_module_loader.h"

namespace vantelo {

class LazyVideoPlayerFactory : public VideoPlayerComponentFactory {
 public:
  explicit LazyVideoPlayerFactory(std::shared_ptr<MediaModuleLoader> loader) : _loader(std::move(loader)) {}
  // Opens the module on a worker unless it is open already. Fails with a StateError
  // "没有可用的视频播放组件" when it cannot be opened.
  QCoro::Task<void> prepare() override;
  // Opens the module on this thread if neither prepare() nor the preload has (a caller that
  // did not prepare). Fails as prepare() does.
  std::unique_ptr<VideoPlayerComponent> create(const QString& path, VideoViewType viewType) override;

 private:
  std::shared_ptr<MediaModuleLoader> _loader;
};

// The module's camera factory, opened on a worker by prepare() (StateError "没有可用的摄像头组件"
// when the module cannot be opened).
class LazyCameraFactory : public CameraComponentFactory {
 public:
  explicit LazyCameraFactory(std::shared_ptr<MediaModuleLoader> loader) : _loader(std::move(loader)) {}
  QCoro::Task<void> prepare() override;
  std::unique_ptr<CameraComponent> create() override;
  QList<CameraDeviceInfo> devices() override;

 private:
  std::shared_ptr<MediaModuleLoader> _loader;
};

// The handlers forward to the module's own; when the module cannot be opened they fail with
// the channel's failure code ("extract_failed" / "thumbnail_failed") and a message saying so.
ChannelHandler lazyBeatsHandler(std::shared_ptr<MediaModuleLoader> loader);
ChannelHandler lazyThumbnailsHandler(std::shared_ptr<MediaModuleLoader> loader);

// Owns the lazy factories for the main window: registers them as the process's camera and
// player factories (in that order, the order of the components' registration) and takes the
// registrations back when it goes.
class LazyMediaComponents : public QObject {
 public:
  explicit LazyMediaComponents(std::shared_ptr<MediaModuleLoader> loader, QObject* parent = nullptr);
  ~LazyMediaComponents() override;

  const std::shared_ptr<MediaModuleLoader>& loader() const { return _loader; }
  // Opens the module on a worker once `delay` has passed (unless this object is gone by then).
  void preloadAfter(std::chrono::milliseconds delay);

 private:
  std::shared_ptr<MediaModuleLoader> _loader;
  LazyCameraFactory _cameraFactory;
  LazyVideoPlayerFactory _factory;
};

}  // namespace vantelo
