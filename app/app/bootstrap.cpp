/*
 * Builds the objects of one run and wires them together by raw pointers. The constructor makes the
 * thumbnail service first, since the pack repository's options point to it, then the repositories
 * and the start delay, and puts their addresses into the scope. createRoot wraps these in the
 * callbacks the root widget runs for recovery, loading and the home screen.
 */
#include "app/bootstrap.h"

#include <QDir>
#include <QStandardPaths>

#include "app/vantelo_app.h"
#include "features/library_backup/library_backup_service.h"
#include "features/media_library/data/repositories/local_pack_repository.h"
#include "features/media_library/presentation/screens/media_library_screen.h"
#include "features/practice/application/services/playback_start_delay.h"
#include "features/recording/data/local_take_repository.h"
#include "infrastructure/media/probe/channel_video_probe.h"
#include "infrastructure/media/thumbnails/video_thumbnail_service.h"

#ifndef VANTELO_FEEDBACK_EMAIL
#define VANTELO_FEEDBACK_EMAIL "feedback@vantelo.app"
#endif

namespace vantelo {

QString buildFeedbackEmail() { return QStringLiteral(VANTELO_FEEDBACK_EMAIL); }

QString userTemporaryDirectory() {
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  // With no cache location and the home folder /home/user this gives
  // /home/user/.cache/vantelo/tmp. The path is only composed here; the folder is not created.
  return (cache.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache/vantelo") : cache) + QStringLiteral("/tmp");
}

// _services is declared before _thumbnails, so it is already filled when the thumbnail service
// reads it; the parameter itself has been moved from by then.
VanteloApplication::VanteloApplication(ApplicationServices services)
    : _services(std::move(services)), _thumbnails(std::make_unique<VideoThumbnailService>(_services.channels)) {
  LocalPackRepository::Options options;
  options.root = _services.storageRoot;
  options.thumbnails = _thumbnails.get();
  // The registry pointer may be null; the probe option then keeps its default.
  if (_services.channels) options.videoProbe = channelVideoProbe(_services.channels);
  // No input or output here: the repository starts empty and not loaded.
  _packs = std::make_unique<LocalPackRepository>(std::move(options));
  LocalTakeRepository::Options takeOptions;
  takeOptions.root = _services.storageRoot;
  _takes = std::make_unique<LocalTakeRepository>(std::move(takeOptions));
  _scope.packs = _packs.get();
  _scope.takes = _takes.get();
  _startDelay = std::make_unique<PlaybackStartDelay>();
  _scope.startDelay = _startDelay.get();
  _scope.channels = _services.channels;
  _scope.fileDialogs = _services.fileDialogs;
  _scope.feedbackEmail = buildFeedbackEmail();
  _scope.temporaryDirectory = userTemporaryDirectory();
}

VanteloApplication::~VanteloApplication() = default;

QCoro::Task<void> VanteloApplication::recoverInterruptedRestore(LocalPackRepository* packs) {
  const QString root = co_await packs->storageDirectory(false);
  LibraryBackupService service(root);
  co_await service.settleInterruptedWork();
}

VanteloApp* VanteloApplication::createRoot(QWidget* parent) {
  LocalPackRepository* packs = _packs.get();
  // A copy, so the home builder holds no reference to this object. The pointers inside still lead
  // to what this object owns, so it must outlive the widget.
  const AppScope scope = _scope;
  // Every load attempt reads the index on a worker while the recovery runs; the load uses that
  // read when the recovery left the index as it was.
  return new VanteloApp(
      [packs] {
        packs->prefetchIndex();
        return recoverInterruptedRestore(packs);
      },
      [packs] { return packs->load(); }, [scope](QWidget* parent) { return new MediaLibraryScreen(scope, parent); },
      parent);
}

}  // namespace vantelo
