// vantelo-cli: the library's operations from the command line.
#include "cli_support.h"
#include "core/errors.h"
#include "core/fs/library_lock.h"

#include <QCoreApplication>
#include <QStringList>

#include <clocale>
#include <exception>

#define VANTELO_CLI_GROUP(name, fn) int fn(const QStringList& args);
#include "cli_groups.inc"
#undef VANTELO_CLI_GROUP

namespace {

struct CliGroup {
  const char* name;
  int (*run)(const QStringList&);
};

constexpr CliGroup kGroups[] = {
#define VANTELO_CLI_GROUP(name, fn) {name, &fn},
#include "cli_groups.inc"
#undef VANTELO_CLI_GROUP
    {nullptr, nullptr}};

QString overallUsage() {
  QString names;
  for (const CliGroup& group : kGroups) {
    if (group.name == nullptr) break;
    if (!names.isEmpty()) names += QStringLiteral("|");
    names += QString::fromUtf8(group.name);
  }
  return QStringLiteral(
             "usage: vantelo-cli {%1} ... [--root DIR]\n"
             "       vantelo-cli GROUP --help   the commands of one group")
      .arg(names);
}

int printUsage() { return vantelo::cli::usageError(overallUsage()); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  // How long a command waits for a library another process is changing before it gives up
  // with "library_busy" (10 s unless VANTELO_LOCK_TIMEOUT_MS says otherwise; tests shorten it).
  bool timeoutSet = false;
  const int timeoutMs = qEnvironmentVariableIntValue("VANTELO_LOCK_TIMEOUT_MS", &timeoutSet);
  if (timeoutSet && timeoutMs >= 0) vantelo::LibraryLock::setDefaultTimeout(std::chrono::milliseconds(timeoutMs));
  QStringList args = QCoreApplication::arguments().mid(1);
  if (args.isEmpty()) return printUsage();
  const QString group = args.takeFirst();
  if (group == QStringLiteral("--help") || group == QStringLiteral("-h") || group == QStringLiteral("help")) {
    return vantelo::cli::printUsage(overallUsage());
  }
  for (const CliGroup& entry : kGroups) {
    if (entry.name == nullptr) break;
    if (group == QString::fromUtf8(entry.name)) {
      try {
        return entry.run(args);
      } catch (const std::exception& error) {
        // Every failure a group does not report itself: "code: message", status 2.
        return vantelo::cli::reportFailure(error);
      }
    }
  }
  return printUsage();
}
