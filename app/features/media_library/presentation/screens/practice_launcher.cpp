#include "features/media_library/presentation/screens/practice_launcher.h"

#include "features/media_library/data/repositories/local_pack_repository.h"
#include "features/practice/presentation/screens/practice_screen.h"
#include "infrastructure/media/playback/video_player_backends.h"
#include "infrastructure/media/practice_video_picker.h"
#include "ui/widgets/navigator.h"

namespace vantelo {

namespace {

QCoro::Task<std::optional<QString>> pickVideoPath(FileDialogPort* dialogs) {
  const std::optional<PickedFile> picked = co_await pickPracticeVideo(dialogs);
  if (!picked || picked->path.isEmpty()) co_return std::nullopt;
  co_return picked->path;
}

}  // namespace

QWidget* makePracticeScreen(const AppScope& scope, const QString& packId, bool resume) {
  const VideoPlayerBackendContext players{.components = nullptr, .channels = scope.channels};
  PracticeScreenConfig config{.packId = packId,
                              .resume = resume,
                              .primaryPlayerFactory = videoPlayerBackendFactory(players),
                              .comparePlayerFactory = compareVideoPlayerBackendFactory(players)};
  LocalPackRepository* packs = scope.packs;
  FileDialogPort* dialogs = scope.fileDialogs;
  PracticeServices services;
  services.packById = [packs](const QString& id) { return packs->byId(id); };
  services.upsertPack = [packs](DancePack pack) { return packs->upsert(std::move(pack)); };
  services.relocateMainVideo = [packs](QString id, QString path) {
    return packs->relocateMainVideo(std::move(id), std::move(path));
  };
  services.pickPracticeVideo = [dialogs](QWidget*) { return pickVideoPath(dialogs); };
  services.channels = scope.channels;
  return new PracticeScreen(std::move(config), std::move(services));
}

void pushPracticeScreen(Navigator* navigator, const AppScope& scope, const QString& packId, bool resume) {
  if (navigator) navigator->push(makePracticeScreen(scope, packId, resume));
}

void replaceWithPracticeScreen(Navigator* navigator, const AppScope& scope, const QString& packId) {
  // A new pack has no saved place to restore.
  if (navigator) navigator->replaceTop(makePracticeScreen(scope, packId, false));
}

}  // namespace vantelo
