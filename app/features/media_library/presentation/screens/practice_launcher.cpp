#include "features/media_library/presentation/screens/practice_launcher.h"

#include "features/media_library/presentation/widgets/library_format.h"
#include "features/recording/domain/take_repository.h"
#include "features/practice/presentation/screens/practice_services.h"
#include "infrastructure/media/playback/video_player_backends.h"
#include "ui/widgets/navigator.h"

namespace vantelo {

QWidget* practiceScreenFor(const AppScope& scope, const QString& packId, bool resume) {
  const VideoPlayerBackendContext players{.components = nullptr, .channels = scope.channels};
  PracticeServices services = practiceServicesFor(scope.packs, scope.fileDialogs, scope.channels);
  // Takes against the reference.
  services.takeRepository = scope.takes;
  // Follow mode's takes: the scope owns the store, the workspace only borrows it.
  if (scope.takes) services.takes = std::shared_ptr<TakeRepository>(scope.takes, [](TakeRepository*) {});
  services.formatBytes = [](qint64 bytes) { return formatBytes(bytes); };
  // The count-in's start delay, as timed by the screens before this one.
  services.beats.startDelay = scope.startDelay;
  return makePracticeScreen(packId, resume, std::move(services), videoPlayerBackendFactory(players),
                            compareVideoPlayerBackendFactory(players));
}

void pushPracticeScreen(Navigator* navigator, const AppScope& scope, const QString& packId, bool resume) {
  if (navigator) navigator->push(practiceScreenFor(scope, packId, resume));
}

void replaceWithPracticeScreen(Navigator* navigator, const AppScope& scope, const QString& packId) {
  // A new pack has no saved place to restore.
  if (navigator) navigator->replaceTop(practiceScreenFor(scope, packId, false));
}

}  // namespace vantelo
