#pragma once

#include <QString>
#include <mutex>

#include "media_module/media_module_api.h"

namespace vantelo {

// Opens the media module from one fixed file. Safe to call from any thread: the first
// successful load is kept, and a failed one is tried again by the next call (nothing is
// remembered of a failure but its reason).
class MediaModuleLoader {
 public:
  explicit MediaModuleLoader(QString path);

  // The module's entry table; null when the file cannot be opened, lacks the entry or was
  // built for another version of the table (error() says which).
  const MediaModuleApi* load();
  // The entry table when an earlier load succeeded, else null; never opens anything.
  const MediaModuleApi* loaded() const;
  QString error() const;
  const QString& path() const { return _path; }

  // The module file beside the running program (the build tree), or else in the installed
  // programs' private library folder; the first of the two that exists (beside when neither).
  static QString besideProgram();

 private:
  const QString _path;
  mutable std::mutex _mutex;
  const MediaModuleApi* _api = nullptr;
  QString _error;
};

}  // namespace vantelo
