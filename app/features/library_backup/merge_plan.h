#pragma once

// How an archive merges into the current library: records whose id exists keep their current
// version, identical files are reused, differing ones are conflicts.

#include <QSet>
#include <QString>

#include "core/json/json_io.h"
#include "features/library_backup/backup_archive.h"
#include "features/library_backup/backup_preview.h"

namespace vantelo::backup {

struct MergePlan {
  BackupPreview preview;
  QSet<QString> reusable;            // archive paths the library already holds byte for byte
  Json mergedPacks = Json::array();  // current rows then new ones, media paths absolute under root
  Json mergedTakes = Json::array();
};

// Plans the merge of `archive` into the library at `root` (which may be missing). Reads the
// current indexes and hashes the current files the archive also holds. Blocks.
MergePlan planMerge(const QString& root, const BackupArchive& archive);

}  // namespace vantelo::backup
