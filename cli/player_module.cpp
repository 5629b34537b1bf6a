// vantelo-cli player probe VIDEO and vantelo-cli media probe VIDEO: forwarded to the player
// module (see player.cmake), opened here on first use so that no other command loads the
// player's libraries.

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "cli_support.h"

namespace {

// What the module exports: each command as int(const QStringList&).
using ModuleCommand = int (*)(const QStringList&);

ModuleCommand moduleCommand(const char* name, QString* failure) {
  // Beside the program (the build tree), else in the program's private library folder.
  const QDir bin(QCoreApplication::applicationDirPath());
  const QStringList candidates{bin.filePath(QStringLiteral(VANTELO_CLI_PLAYER_MODULE)),
                               QDir::cleanPath(bin.filePath(QStringLiteral(VANTELO_MODULE_DIR_FROM_BIN) + '/' +
                                                            QStringLiteral(VANTELO_CLI_PLAYER_MODULE)))};
  for (const QString& path : candidates) {
    if (!QFileInfo::exists(path)) continue;
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* reason = dlerror();
      *failure = reason ? QString::fromLocal8Bit(reason) : QStringLiteral("cannot open ") + path;
      return nullptr;
    }
    // The module stays loaded until the process ends.
    if (auto command = reinterpret_cast<ModuleCommand>(dlsym(handle, name))) return command;
    *failure = QStringLiteral("%1: no %2").arg(path, QString::fromLatin1(name));
    return nullptr;
  }
  *failure = QStringLiteral("%1 not found beside %2").arg(QStringLiteral(VANTELO_CLI_PLAYER_MODULE), bin.path());
  return nullptr;
}

int forward(const char* name, const QStringList& args) {
  QString failure;
  if (ModuleCommand command = moduleCommand(name, &failure)) return command(args);
  return vantelo::cli::reportFailure(vantelo::cli::CliError(QStringLiteral("player_unavailable"), failure));
}

}  // namespace

int runMediaProbe(const QStringList& args) { return forward("vantelo_cli_media_probe", args); }

int runCliPlayer(const QStringList& args) { return forward("vantelo_cli_player", args); }
