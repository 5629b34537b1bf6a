// vantelo-cli backup: export, estimate, inspect, restore and recover over a library folder.
//   backup export TARGET     writes the archive, prints its path
//   backup estimate          prints the byte count of the archive an export would write
//   backup inspect ARCHIVE   checks the archive, prints the preview as one JSON object
//   backup restore ARCHIVE   merges the archive into the library
//   backup recover           settles an interrupted restore, prints true or false
// All take --root DIR (default: the documents folder's "vantelo") and open the library as the
// program's start does first (cli::openLibrary; recover is that step alone). Every failure is
// printed to stderr as "code: message" with exit status 2 (a LibraryBackupException keeps its
// own code).
#include <QCoreApplication>

#include "cli_await.h"
#include "cli_support.h"
#include "terminal_progress.h"
#include "core/errors.h"
#include "core/json/json_io.h"
#include "features/library_backup/library_backup_service.h"

namespace {

using vantelo::Json;

Json previewJson(const vantelo::BackupPreview& p) {
  Json conflicts = Json::array();
  for (const QString& path : p.conflicts) conflicts.push_back(path.toStdString());
  Json out = Json::object();
  out["packsInBackup"] = p.packsInBackup;
  out["takesInBackup"] = p.takesInBackup;
  out["newPacks"] = p.newPacks;
  out["newTakes"] = p.newTakes;
  out["filesToCopy"] = p.filesToCopy;
  out["reusableFiles"] = p.reusableFiles;
  out["conflicts"] = std::move(conflicts);
  out["backupBytes"] = p.backupBytes;
  out["requiredBytes"] = p.requiredBytes;
  return out;
}

const char* const kUsage =
    "usage: vantelo-cli backup {export TARGET|estimate|inspect ARCHIVE|restore ARCHIVE|recover} [--root DIR]";

int usage() { return vantelo::cli::usageError(QString::fromUtf8(kUsage)); }

int run(QStringList args) {
  if (vantelo::cli::helpRequested(args)) return vantelo::cli::printUsage(QString::fromUtf8(kUsage));
  const std::optional<QString> rootOption = vantelo::cli::takeRootOption(args);
  if (args.isEmpty()) return usage();
  const QString root = vantelo::cli::libraryRoot(rootOption);
  const QString command = args.takeFirst();
  const bool known = (command == QStringLiteral("export") && args.size() == 1) ||
                     (command == QStringLiteral("estimate") && args.isEmpty()) ||
                     (command == QStringLiteral("inspect") && args.size() == 1) ||
                     (command == QStringLiteral("restore") && args.size() == 1) ||
                     (command == QStringLiteral("recover") && args.isEmpty());
  if (!known) return usage();
  vantelo::LibraryBackupService service(root);
  using vantelo::cli::printOut;
  if (command == QStringLiteral("recover")) {
    // The start-up work itself: its answer is whether a restore journal was processed.
    printOut(vantelo::cli::awaitTask(service.settleInterruptedWork()) ? QStringLiteral("true")
                                                                      : QStringLiteral("false"));
    return 0;
  }
  vantelo::cli::openLibrary(root);
  if (command == QStringLiteral("export")) {
    printOut(vantelo::cli::awaitTask(
                 service.exportTo(args.first(), vantelo::cli::terminalProgress(QStringLiteral("导出备份"))))
                 .file);
  } else if (command == QStringLiteral("estimate")) {
    printOut(QString::number(vantelo::cli::awaitTask(service.estimateExportBytes())));
  } else if (command == QStringLiteral("inspect")) {
    const vantelo::BackupPreview preview = vantelo::cli::awaitTask(
        service.inspect(args.first(), vantelo::cli::terminalProgress(QStringLiteral("核对备份"))));
    printOut(vantelo::qstr(vantelo::dumpJson(previewJson(preview))));
  } else {
    vantelo::cli::awaitTask(service.restore(args.first(), vantelo::cli::terminalProgress(QStringLiteral("恢复备份"))));
  }
  return 0;
}

}  // namespace

int runCliBackup(const QStringList& args) {
  try {
    return run(args);
  } catch (const std::exception& error) {
    return vantelo::cli::reportFailure(error);
  }
}
