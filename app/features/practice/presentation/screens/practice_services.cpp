#include "features/practice/presentation/screens/practice_services.h"

#include "core/ports/file_dialog_port.h"
#include "features/media_library/data/repositories/local_pack_repository.h"
#include "infrastructure/media/practice_video_picker.h"

namespace vantelo {

namespace {

QCoro::Task<std::optional<QString>> pickWith(FileDialogPort* dialogs) {
  const std::optional<PickedFile> picked = co_await pickPracticeVideo(dialogs);
  if (!picked) co_return std::nullopt;
  co_return picked->path;
}

}  // namespace

PracticeServices practiceServicesFor(LocalPackRepository* repository, FileDialogPort* dialogs,
                                     ChannelRegistry* channels) {
  PracticeServices services;
  services.packById = [repository](const QString& id) { return repository->byId(id); };
  services.upsertPack = [repository](DancePack pack) { return repository->upsert(std::move(pack)); };
  services.relocateMainVideo = [repository](QString id, QString path) {
    return repository->relocateMainVideo(std::move(id), std::move(path));
  };
  services.attachCompareVideo = [repository](QString id, QString path,
                                             std::function<QCoro::Task<void>(QString)> validate) {
    return repository->attachCompareVideo(std::move(id), std::move(path), std::move(validate));
  };
  services.clearCompareVideo = [repository](QString id) { return repository->clearCompareVideo(std::move(id)); };
  if (dialogs) {
    services.pickPracticeVideo = [dialogs](QWidget*) { return pickWith(dialogs); };
  }
  services.channels = channels;
  return services;
}

PracticeScreen* makePracticeScreen(const QString& packId, bool resume, PracticeServices services,
                                   MediaPlayerControllerFactory primaryFactory,
                                   MediaPlayerControllerFactory compareFactory) {
  PracticeScreenConfig config;
  config.packId = packId;
  config.resume = resume;
  config.primaryPlayerFactory = std::move(primaryFactory);
  config.comparePlayerFactory = std::move(compareFactory);
  return new PracticeScreen(std::move(config), std::move(services));
}

}  // namespace vantelo
