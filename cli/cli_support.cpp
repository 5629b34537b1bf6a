#include "cli_support.h"

#include "cli_await.h"
#include "core/errors.h"
#include "features/library_backup/library_backup_service.h"
#include "infrastructure/storage/storage_root.h"

#include <cstdio>

namespace vantelo::cli {

std::optional<QString> takeRootOption(QStringList& args) {
  const int at = args.indexOf(QStringLiteral("--root"));
  if (at < 0) return std::nullopt;
  if (at + 1 >= args.size()) throw ArgumentError("--root needs a folder");
  QString root = args.at(at + 1);
  args.remove(at, 2);
  return root;
}

QString openLibrary(const std::optional<QString>& root) {
  const QString folder = storageRootOr(root.value_or(QString()));
  LibraryBackupService service(folder);
  awaitTask(service.settleInterruptedWork());
  return folder;
}

void printOut(const QString& line) {
  const QByteArray bytes = line.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
  std::fputc('\n', stdout);
}

void printErr(const QString& line) {
  const QByteArray bytes = line.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
  std::fputc('\n', stderr);
}

int usageError(const QString& message) {
  printErr(message);
  return 64;
}

}  // namespace vantelo::cli
