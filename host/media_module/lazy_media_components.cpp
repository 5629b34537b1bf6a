/*
 * Puts the media module behind ordinary factories and channel handlers, so callers need not know
 * whether it is open yet. Channel calls and both prepare() methods go through openOnWorker, while
 * create() and devices() call the loader directly on the calling thread. All of them share one
 * loader, which keeps the module's function table after the first success. A failed load is not
 * remembered, so the next call tries again.
 */
#include "media_module/lazy_media_components.h"

#include <QThreadPool>
#include <QTimer>
#include <QtDebug>

#include "core/async/worker.h"
#include "core/errors.h"
#include "infrastructure/media/playback/playback_messages.h"

namespace vantelo {

namespace {

using ModuleChannelCall = QCoro::Task<QVariant> (*)(QString, QVariant);

QCoro::Task<const MediaModuleApi*> openOnWorker(std::shared_ptr<MediaModuleLoader> loader) {
  // An open module is returned at once, without a trip through the worker. If two callers both
  // find it closed, the loader's lock makes the second wait and then receive the table the first
  // one stored.
  if (const MediaModuleApi* api = loader->loaded()) co_return api;
  auto open = [loader] { return loader->load(); };
  co_return co_await runOnWorker(std::move(open));
}

// A free coroutine with its state in parameters, so nothing it uses lives in the handler object.
QCoro::Task<QVariant> callThroughModule(std::shared_ptr<MediaModuleLoader> loader,
                                        ModuleChannelCall MediaModuleApi::*entry, QString failureCode,
                                        QString failureMessage, QString method, QVariant arguments) {
  const MediaModuleApi* api = co_await openOnWorker(loader);
  if (!api) {
    qWarning("media module: %s", qUtf8Printable(loader->error()));
    throw PlatformException(std::move(failureCode), std::move(failureMessage));
  }
  // `entry` points to a field of the table, not to a function, so the handler can be built before
  // any table exists; the function is looked up here, once the module is open.
  co_return co_await (api->*entry)(std::move(method), std::move(arguments));
}

ChannelHandler forwardingHandler(std::shared_ptr<MediaModuleLoader> loader, ModuleChannelCall MediaModuleApi::*entry,
                                 QString failureCode, QString failureMessage) {
  // The handler may be called many times, so the loader and both failure texts are copied into
  // each call, and only that call's own arguments are moved.
  return [loader = std::move(loader), entry, failureCode = std::move(failureCode),
          failureMessage = std::move(failureMessage)](QString method, QVariant arguments) {
    return callThroughModule(loader, entry, failureCode, failureMessage, std::move(method), std::move(arguments));
  };
}

[[noreturn]] void throwNoPlayer(const MediaModuleLoader& loader) {
  // The loader's detailed reason goes to the log only; the caller gets the short fixed message.
  qWarning("media module: %s", qUtf8Printable(loader.error()));
  throw StateError(kNoVideoPlayerComponent);
}

QCoro::Task<void> openForPlayers(std::shared_ptr<MediaModuleLoader> loader) {
  const MediaModuleApi* api = co_await openOnWorker(loader);
  // The table itself is dropped: create() asks the loader again and gets the stored pointer.
  if (!api) throwNoPlayer(*loader);
}

constexpr const char* kNoCameraComponent = "没有可用的摄像头组件";

[[noreturn]] void throwNoCamera(const MediaModuleLoader& loader) {
  qWarning("media module: %s", qUtf8Printable(loader.error()));
  throw StateError(QString::fromUtf8(kNoCameraComponent));
}

QCoro::Task<void> openForCameras(std::shared_ptr<MediaModuleLoader> loader) {
  const MediaModuleApi* api = co_await openOnWorker(loader);
  if (!api) throwNoCamera(*loader);
}

}  // namespace

// The wait holds only the loader, never the factory.
QCoro::Task<void> LazyVideoPlayerFactory::prepare() { return openForPlayers(_loader); }

std::unique_ptr<VideoPlayerComponent> LazyVideoPlayerFactory::create(const QString& path, VideoViewType viewType) {
  const MediaModuleApi* api = _loader->load();
  if (!api) throwNoPlayer(*_loader);
  return api->playerFactory()->create(path, viewType);
}

QCoro::Task<void> LazyCameraFactory::prepare() { return openForCameras(_loader); }

std::unique_ptr<CameraComponent> LazyCameraFactory::create() {
  const MediaModuleApi* api = _loader->load();
  if (!api) throwNoCamera(*_loader);
  return api->cameraFactory()->create();
}

QList<CameraDeviceInfo> LazyCameraFactory::devices() {
  const MediaModuleApi* api = _loader->load();
  // A module that cannot be opened throws here, so an empty list can only come from the module's
  // own factory.
  if (!api) throwNoCamera(*_loader);
  return api->cameraFactory()->devices();
}

ChannelHandler lazyBeatsHandler(std::shared_ptr<MediaModuleLoader> loader) {
  return forwardingHandler(std::move(loader), &MediaModuleApi::beatsCall, QStringLiteral("extract_failed"),
                           QStringLiteral("无法载入音频处理组件"));
}

ChannelHandler lazyThumbnailsHandler(std::shared_ptr<MediaModuleLoader> loader) {
  return forwardingHandler(std::move(loader), &MediaModuleApi::thumbnailsCall, QStringLiteral("thumbnail_failed"),
                           QStringLiteral("无法载入封面生成组件"));
}

LazyMediaComponents::LazyMediaComponents(std::shared_ptr<MediaModuleLoader> loader, QObject* parent)
    : QObject(parent), _loader(std::move(loader)), _cameraFactory(_loader), _factory(_loader) {
  setCameraComponentFactory(&_cameraFactory);
  setVideoPlayerComponentFactory(&_factory);
}

LazyMediaComponents::~LazyMediaComponents() {
  // Clears a registration only while it still points to this object's factory, so one registered
  // later by someone else stays in place.
  if (videoPlayerComponentFactory() == &_factory) setVideoPlayerComponentFactory(nullptr);
  if (cameraComponentFactory() == &_cameraFactory) setCameraComponentFactory(nullptr);
}

void LazyMediaComponents::preloadAfter(std::chrono::milliseconds delay) {
  // `this` as context cancels the timer with the object; the lambdas hold just the loader, so a
  // load already handed to the pool can outlive it.
  QTimer::singleShot(delay, this, [loader = _loader] {
    if (loader->loaded()) return;
    // The pool is drained before the program ends, so the load finishes rather than being cut.
    QThreadPool::globalInstance()->start([loader] {
      if (!loader->load()) qWarning("media module: %s", qUtf8Printable(loader->error()));
    });
  });
}

}  // namespace vantelo
