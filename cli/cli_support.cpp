#include "cli_support.h"

#include "core/errors.h"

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
