#pragma once

// The application library's entry point. It creates the pack repository (without loading it)
// and the take repository of the run, and makes the root content, VanteloApp, whose every load
// attempt first recovers an interrupted restore and then loads the pack index. The object lives
// for the whole process; the repositories with it.

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/app_scope.h"

class QWidget;

namespace vantelo {

class LocalPackRepository;
class LocalTakeRepository;
class PlaybackStartDelay;
class VanteloApp;
class VideoThumbnailService;

struct ApplicationServices {
  ChannelRegistry* channels = nullptr;
  FileDialogPort* fileDialogs = nullptr;
  // The storage root; absent: the documents folder + "vantelo".
  std::optional<QString> storageRoot;
};

class VanteloApplication {
 public:
  explicit VanteloApplication(ApplicationServices services);
  ~VanteloApplication();

  // The root content for the main window (spinner first; loading starts from the event loop).
  VanteloApp* createRoot(QWidget* parent = nullptr);

  LocalPackRepository& packs() { return *_packs; }
  const AppScope& scope() const { return _scope; }

  // The recovery of an interrupted restore in the library folder (nothing when no journal),
  // then the removal of what interrupted work left there.
  static QCoro::Task<void> recoverInterruptedRestore(LocalPackRepository* packs);

 private:
  ApplicationServices _services;
  std::unique_ptr<VideoThumbnailService> _thumbnails;
  std::unique_ptr<LocalPackRepository> _packs;
  std::unique_ptr<LocalTakeRepository> _takes;
  std::unique_ptr<PlaybackStartDelay> _startDelay;
  AppScope _scope;
};

}  // namespace vantelo
