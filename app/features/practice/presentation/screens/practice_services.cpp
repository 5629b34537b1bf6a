/*
 * Wires the practice screen to its surroundings by filling a struct of callbacks that forward to
 * the pack repository, the file dialogs and the host channels. The screen calls these instead of
 * the objects themselves. A callback whose dialogs or channels are null stays empty, and the
 * screen tests for that before using optional ones such as the video picker. The callbacks hold
 * raw pointers, so the repository, dialogs and channels must outlive every copy of the services.
 */
#include "features/practice/presentation/screens/practice_services.h"

#include "core/errors.h"
#include "core/ports/file_dialog_port.h"
#include "features/practice/application/services/beat_analysis_service.h"
#include "features/practice/application/services/waveform_service.h"
#include "features/media_library/data/repositories/local_pack_repository.h"
#include "infrastructure/media/practice_video_picker.h"

namespace vantelo {

namespace {

// Reduces the picked file to its path; a cancelled dialog gives nullopt, which the relocation in
// the screen treats as nothing chosen.
QCoro::Task<std::optional<QString>> pickWith(FileDialogPort* dialogs) {
  const std::optional<PickedFile> picked = co_await pickPracticeVideo(dialogs);
  if (!picked) co_return std::nullopt;
  co_return picked->path;
}

QCoro::Task<std::optional<QString>> pickBeatsFileWith(FileDialogPort* dialogs) {
  OpenFileRequest request;
  request.extensions = {QStringLiteral("json")};
  QCoro::Task<std::optional<PickedFile>> open = dialogs->openFile(request);
  const std::optional<PickedFile> picked = co_await std::move(open);
  if (!picked) co_return std::nullopt;
  // A file was chosen but has no path to read from. It throws so that the caller can tell this
  // from a cancel, which returns nullopt.
  if (picked->path.isEmpty()) throw FileSystemError(QStringLiteral("无法读取所选文件"));
  co_return picked->path;
}

// The library root first (the repository computed it when the pack was read), then the cache or
// the host's decoding.
QCoro::Task<AudioEnvelope> waveformWith(LocalPackRepository* repository, ChannelRegistry* channels, QString videoPath) {
  // The root is awaited before the load starts, because the load takes it as an argument.
  QCoro::Task<QString> rootTask = repository->storageDirectory(false);
  const QString root = co_await std::move(rootTask);
  QCoro::Task<AudioEnvelope> load = loadWaveform(channels, root, std::move(videoPath));
  co_return co_await std::move(load);
}

}  // namespace

// Each half depends on its own pointer: with channels but no dialogs, analysis works and the beats
// file picker stays empty.
PracticeBeatsServices practiceBeatsServicesFor(FileDialogPort* dialogs, ChannelRegistry* channels) {
  PracticeBeatsServices beats;
  if (channels) {
    // Shared ownership keeps the service alive as long as any copy of the callback exists, since
    // the local pointer ends with this function.
    auto service = std::make_shared<BeatAnalysisService>(channels);
    beats.analyze = [service](QString path, ProgressSink progress) {
      return service->analyzeVideo(std::move(path), std::move(progress));
    };
  }
  if (dialogs) beats.pickBeatsFile = [dialogs] { return pickBeatsFileWith(dialogs); };
  return beats;
}

// The repository is captured without a null check and must be valid, unlike dialogs and channels,
// which may be null.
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
    // The widget passed by the screen is ignored; the dialog port alone opens the picker.
    services.pickPracticeVideo = [dialogs](QWidget*) { return pickWith(dialogs); };
  }
  services.channels = channels;
  services.attachAngle = [repository](QString label, QString id, QString path) {
    return repository->attachAngle(std::move(label), std::move(id), std::move(path));
  };
  if (dialogs) {
    services.saveFile = [dialogs](QString name, QString type, QByteArray bytes) {
      return dialogs->saveFile(SaveFileRequest{std::move(name), std::move(type), {}}, std::move(bytes));
    };
  }
  services.beats = practiceBeatsServicesFor(dialogs, channels);
  if (channels) {
    services.waveform = [repository, channels](QString path) {
      // The path is moved into the coroutine's own by-value parameter, so it stays valid across
      // the awaits after this callback has returned.
      return waveformWith(repository, channels, std::move(path));
    };
  }
  return services;
}

// Nothing is looked up here: an unknown pack id shows up only when the screen opens the pack and
// puts up its error page.
PracticeScreen* makePracticeScreen(const QString& packId, bool resume, PracticeServices services,
                                   MediaPlayerControllerFactory primaryFactory,
                                   MediaPlayerControllerFactory compareFactory) {
  PracticeScreenConfig config;
  config.packId = packId;
  config.resume = resume;
  config.primaryPlayerFactory = std::move(primaryFactory);
  config.comparePlayerFactory = std::move(compareFactory);
  // No parent widget is passed, so the caller takes charge of the returned screen's lifetime.
  return new PracticeScreen(std::move(config), std::move(services));
}

}  // namespace vantelo
