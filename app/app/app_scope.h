#pragma once

// What every screen is given through its constructor: the two repositories of the run (the
// pack repository's change notifications rebuild the screens that show it; the take repository
// is fetched from on demand), the named channels to the host and the platform's file dialogs.
// One value is made by the bootstrap and handed down from screen to screen; there are no
// globals.

#include <QString>

namespace vantelo {

class ChannelRegistry;
class FileDialogPort;
class LocalPackRepository;
class PlaybackStartDelay;
class TakeRepository;

struct AppScope {
  LocalPackRepository* packs = nullptr;
  TakeRepository* takes = nullptr;
  ChannelRegistry* channels = nullptr;
  FileDialogPort* fileDialogs = nullptr;
  // The player's start delay as the practice screens timed it so far, for the count-in.
  PlaybackStartDelay* startDelay = nullptr;
  // The address shown and copied by the settings screen's feedback card.
  QString feedbackEmail;
  // Where generated files wait until the user saved them (backup archives). Empty: the user's
  // own temporary folder, see userTemporaryDirectory().
  QString temporaryDirectory;
};

// The user's temporary folder: inside the home folder (the cache location + "/tmp"), since the
// host only exports files that lie in the home folder, and /tmp may be a small memory disk.
QString userTemporaryDirectory();

// The feedback address of this build.
QString buildFeedbackEmail();

}  // namespace vantelo
