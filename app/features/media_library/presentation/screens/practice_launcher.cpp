#include "features/media_library/presentation/screens/practice_launcher.h"

#include "features/practice/presentation/screens/practice_services.h"
#include "infrastructure/media/playback/video_player_backends.h"
#include "ui/widgets/navigator.h"

namespace vantelo {

QWidget* practiceScreenFor(const AppScope& scope, const QString& packId, bool resume) {
  const VideoPlayerBackendContext players{.components = nullptr, .channels = scope.channels};
  PracticeServices services = practiceServicesFor(scope.packs, scope.fileDialogs, scope.channels);
  // Takes against the reference.
  services.takeRepository = scope.takes;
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
