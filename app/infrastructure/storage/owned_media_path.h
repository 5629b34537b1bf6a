#pragma once

// Finds a library media file again after the storage root moved (another machine, another user
// name, a restore): a missing file whose folder is one of the library's media folders is looked
// up under the same name in the current root.

#include <QString>
#include <qcoro/qcorotask.h>

namespace vantelo {

// Blocking form (a few stat calls), for code that already runs on a worker.
QString resolveOwnedMediaPathNow(const QString& path, const QString& root);

// Runs the look-up on a worker.
QCoro::Task<QString> resolveOwnedMediaPath(QString path, QString root);

}  // namespace vantelo
