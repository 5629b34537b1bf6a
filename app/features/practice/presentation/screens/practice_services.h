#pragma once

// The practice screen's services made from the application's real ones: the pack repository,
// the platform's file-open dialog (for relocating a missing video) and the channel registry.
// The library and import screens open the practice screen with these.

#include "features/practice/presentation/screens/practice_screen.h"

namespace vantelo {

class FileDialogPort;
class LocalPackRepository;

// `repository`, `dialogs` and `channels` must outlive every screen made with the result.
PracticeServices practiceServicesFor(LocalPackRepository* repository, FileDialogPort* dialogs,
                                     ChannelRegistry* channels);

// The beats part's analysis (over `channels`) and beat-file dialog; either absent without its
// source.
PracticeBeatsServices practiceBeatsServicesFor(FileDialogPort* dialogs, ChannelRegistry* channels);

// A practice screen for `packId` with the standard and comparison player back ends.
// `resume`: continue where the pack was left (the library sets it for started packs).
PracticeScreen* makePracticeScreen(const QString& packId, bool resume, PracticeServices services,
                                   MediaPlayerControllerFactory primaryFactory,
                                   MediaPlayerControllerFactory compareFactory);

}  // namespace vantelo
