#pragma once

// The logging categories of the application's areas, and the one way to log an error a handler
// catches and does not pass on. A catch that neither rethrows nor reports to the user logs here,
// so no failure disappears without a trace. Enable or silence an area with QT_LOGGING_RULES, for
// example "vantelo.storage.warning=false".

#include <QLoggingCategory>

namespace vantelo {

Q_DECLARE_LOGGING_CATEGORY(lcCore)      // vantelo.core
Q_DECLARE_LOGGING_CATEGORY(lcStorage)   // vantelo.storage: index files, repositories, covers
Q_DECLARE_LOGGING_CATEGORY(lcBackup)    // vantelo.backup: export, restore, recovery
Q_DECLARE_LOGGING_CATEGORY(lcPractice)  // vantelo.practice: the practice workspace
Q_DECLARE_LOGGING_CATEGORY(lcShell)     // vantelo.shell: library, import, settings screens
Q_DECLARE_LOGGING_CATEGORY(lcMedia)     // vantelo.media: files bridge, thumbnails, dialogs
Q_DECLARE_LOGGING_CATEGORY(lcBeats)     // vantelo.beats: tempo analysis and beat cues
Q_DECLARE_LOGGING_CATEGORY(lcPlayback)  // vantelo.playback: players and their coordination
Q_DECLARE_LOGGING_CATEGORY(lcHost)      // vantelo.host: the host's channels and key monitor

// One of the functions above.
using LogCategory = const QLoggingCategory& (*)();

// Logs the exception being handled (call it inside a catch block) under `category`:
// "<what> failed: <error text>". `what` says what was being done, in words. A warning by
// default; QtDebugMsg for a failure that is expected in some set-ups (no key monitor in a test
// process), which the categories leave out unless enabled.
void logCaught(LogCategory category, const char* what, QtMsgType level = QtWarningMsg);

}  // namespace vantelo
