#include "core/logging.h"

#include <exception>

#include "core/errors.h"

namespace vantelo {

Q_LOGGING_CATEGORY(lcCore, "vantelo.core")
Q_LOGGING_CATEGORY(lcStorage, "vantelo.storage")
Q_LOGGING_CATEGORY(lcBackup, "vantelo.backup")
Q_LOGGING_CATEGORY(lcPractice, "vantelo.practice")
Q_LOGGING_CATEGORY(lcShell, "vantelo.shell")
Q_LOGGING_CATEGORY(lcMedia, "vantelo.media")
Q_LOGGING_CATEGORY(lcBeats, "vantelo.beats")
Q_LOGGING_CATEGORY(lcPlayback, "vantelo.playback")
Q_LOGGING_CATEGORY(lcHost, "vantelo.host")

void logCaught(LogCategory category, const char* what) {
  const std::exception_ptr error = std::current_exception();
  const QString text = error ? errorText(error) : QStringLiteral("no error is being handled");
  qCWarning(category).noquote().nospace() << what << " failed: " << text;
}

}  // namespace vantelo
