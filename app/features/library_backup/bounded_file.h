#pragma once

// Reading the small metadata files (indexes, journal) whole, never more than the 16 MiB limit.

#include <QByteArray>
#include <QString>

#include "core/json/json_io.h"

namespace vantelo::backup {

// Reads a regular file (links not followed). A file longer than the metadata limit fails
// with `tooLargeMessage` under `tooLargeCode`.
QByteArray readBoundedBytes(const QString& path, const char* tooLargeCode, const QString& tooLargeMessage);

// The bounded reader of the indexes and the journal: larger than 16 MiB fails with
// "索引超过16MiB限制" (metadata_too_large); a JSON syntax error with "索引JSON损坏，原文件保持不变".
Json readBoundedJson(const QString& path);

}  // namespace vantelo::backup
