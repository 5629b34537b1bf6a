#pragma once

// The library's two index files as the backup reads them: raw JSON rows, and signatures
// (digests of the files' bytes) that reveal a change made while a backup or restore ran.

#include <QString>
#include <map>

#include "core/json/json_io.h"

namespace vantelo::backup {

struct CurrentIndexes {
  Json packs = Json::array();
  Json takes = Json::array();
};

// Reads packs_index.json then takes_index.json (a missing file is an empty array) with the
// 16 MiB limits on each file and on both together; each must be an array of objects.
CurrentIndexes readCurrentIndexes(const QString& root);

// Index file name → SHA-256 hex of its content, for each index file that exists.
using IndexSignatures = std::map<QString, QString>;
IndexSignatures indexSignatures(const QString& root);

}  // namespace vantelo::backup
