// vantelo-cli: the library's operations from the command line.
#include "cli_support.h"
#include "core/errors.h"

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

int printUsage() {
  QString names;
  for (const CliGroup& group : kGroups) {
    if (group.name == nullptr) break;
    if (!names.isEmpty()) names += QStringLiteral("|");
    names += QString::fromUtf8(group.name);
  }
  return vantelo::cli::usageError(QStringLiteral("usage: vantelo-cli {%1} ... [--root DIR]").arg(names));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QStringList args = QCoreApplication::arguments().mid(1);
  if (args.isEmpty()) return printUsage();
  const QString group = args.takeFirst();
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
