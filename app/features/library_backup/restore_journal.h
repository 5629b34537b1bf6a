#pragma once

// The restore journal: one small JSON file next to the library that records how far a
// restore's two-rename commit got, so that a crash at any moment can be settled.

#include <QString>
#include <optional>

#include "core/json/json_io.h"
#include "features/library_backup/restore_paths.h"

namespace vantelo::backup {

enum class RestorePhase { Prepared, OriginalMoved, Committed };

struct RestoreJournal {
  QString rootName;
  QString token;
  bool hadRoot = false;
  RestorePhase phase = RestorePhase::Prepared;
};

QString phaseName(RestorePhase phase);

// Compact JSON: "schemaVersion", "rootName", "token", "hadRoot", "phase".
QByteArray encodeJournal(const RestoreJournal& journal);

// Writes the ".pending" file (which must be a regular file or missing:
// "恢复临时日志不是普通文件", invalid_journal), flushes it and renames it onto the journal.
void writeJournal(const RestorePaths& paths, const RestoreJournal& journal);

// Checks a decoded journal against the library's folder name: "恢复日志无效，文件保持原样，
// 请先保留备份" (invalid_journal) unless every field is as written by writeJournal.
RestoreJournal parseJournal(const Json& value, const QString& rootName);

// The journal on disk, or nothing when there is none. Blocks.
std::optional<RestoreJournal> readJournal(const RestorePaths& paths);

}  // namespace vantelo::backup
