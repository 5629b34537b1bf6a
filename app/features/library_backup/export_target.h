#pragma once

#include <QString>

namespace vantelo::backup {

// The target made absolute, its existing folder with every link resolved, followed by the
// names of the folders still to be created and the file name, normalised. A missing element
// that is a dangling link fails with "目标目录链接失效，未修改文件" (invalid_target). Blocks.
QString resolveExportTarget(const QString& target);

}  // namespace vantelo::backup
