#include "media_module/media_module_loader.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace vantelo {

MediaModuleLoader::MediaModuleLoader(QString path) : _path(std::move(path)) {}

const MediaModuleApi* MediaModuleLoader::load() {
  std::lock_guard lock(_mutex);
  if (_api) return _api;
  // Local binding: the module's own copies of the player and FFmpeg code stay private to it;
  // what it shares with the program comes from the application library already loaded.
  void* handle = dlopen(QFile::encodeName(_path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    _error = reason ? QString::fromLocal8Bit(reason) : QStringLiteral("cannot open ") + _path;
    return nullptr;
  }
  const auto entry = reinterpret_cast<MediaModuleEntry>(dlsym(handle, kMediaModuleEntry));
  const MediaModuleApi* api = entry ? entry() : nullptr;
  if (!api || api->version != kMediaModuleApiVersion) {
    _error = api ? QStringLiteral("%1: version %2, expected %3").arg(_path).arg(api->version).arg(kMediaModuleApiVersion)
                 : QStringLiteral("%1: no %2").arg(_path, QString::fromLatin1(kMediaModuleEntry));
    // Nothing of the module is in use yet, so it can go again.
    dlclose(handle);
    return nullptr;
  }
  // The module stays loaded for the rest of the process: its players and statics live that long.
  _api = api;
  _error.clear();
  return _api;
}

const MediaModuleApi* MediaModuleLoader::loaded() const {
  std::lock_guard lock(_mutex);
  return _api;
}

QString MediaModuleLoader::error() const {
  std::lock_guard lock(_mutex);
  return _error;
}

QString MediaModuleLoader::besideProgram() {
  const QDir programDir(QCoreApplication::applicationDirPath());
  const QString beside = programDir.filePath(QStringLiteral(VANTELO_MEDIA_MODULE_FILE));
  if (QFile::exists(beside)) return beside;
  const QString installed = QDir::cleanPath(
      programDir.filePath(QStringLiteral(VANTELO_MODULE_DIR_FROM_BIN "/" VANTELO_MEDIA_MODULE_FILE)));
  return QFile::exists(installed) ? installed : beside;
}

}  // namespace vantelo
