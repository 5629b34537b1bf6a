/*
 * Defines the log categories and turns the exception in flight into one line of text, sent to the
 * caller's category at the chosen level.
 */
#include "core/logging.h"

#include <exception>

#include "core/errors.h"

namespace vantelo {

// QtInfoMsg is the lowest level on by default, so debug messages stay hidden until a rule enables
// them.
Q_LOGGING_CATEGORY(lcCore, "vantelo.core", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStorage, "vantelo.storage", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBackup, "vantelo.backup", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPractice, "vantelo.practice", QtInfoMsg)
Q_LOGGING_CATEGORY(lcShell, "vantelo.shell", QtInfoMsg)
Q_LOGGING_CATEGORY(lcMedia, "vantelo.media", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBeats, "vantelo.beats", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlayback, "vantelo.playback", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHost, "vantelo.host", QtInfoMsg)

void logCaught(LogCategory category, const char* what, QtMsgType level) {
  // Null outside a catch block; the fallback text below then stands in.
  const std::exception_ptr error = std::current_exception();
  const QString text = error ? errorText(error) : QStringLiteral("no error is being handled");
  switch (level) {
    case QtDebugMsg:
      qCDebug(category).noquote().nospace() << what << " failed: " << text;
      break;
    case QtInfoMsg:
      qCInfo(category).noquote().nospace() << what << " failed: " << text;
      break;
    // Critical and fatal levels also land here as warnings, so passing QtFatalMsg does not abort.
    default:
      qCWarning(category).noquote().nospace() << what << " failed: " << text;
      break;
  }
}

}  // namespace vantelo
