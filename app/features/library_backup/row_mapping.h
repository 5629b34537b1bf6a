#pragma once

// Index rows as the manifest carries them: media paths turned into logical paths (and back),
// rows checked, and take alignments moved to a relative clock.

#include <QSet>
#include <QString>

#include "core/json/json_io.h"
#include "features/library_backup/row_kind.h"

namespace vantelo::backup {

// Maps one media path of a row to a logical path in `allowed` (the paths that may be
// referenced). `root` is absolute and normalised. Fails with external_media for an existing
// file outside the library and missing_media when nothing matches.
QString mapMediaPath(const QString& value, const QSet<QString>& allowed, const QString& root);

// A copy of the row with every media path mapped (`_mapPaths`).
Json mapRowPaths(const Json& row, RowKind kind, const QSet<QString>& allowed, const QString& root);

// The media path fields of a row as a backup needs them: required paths present and non-empty,
// every present path a text, each angle an object with a non-empty "videoPath". Fails with
// invalid_backup ("索引缺少必需素材路径", "索引素材路径无效", "机位索引无效"). Export applies it
// to the library's rows, inspection and restore to an archive's.
void checkRowMediaFields(const Json& row, RowKind kind);

// Every row needs a safe id (one that cannot leave a folder), unique in the array
// ("索引存在重复或无效ID"), media path fields that pass checkRowMediaFields, and must decode as
// its kind's record ("备份索引内容无效").
void validateRows(const Json& rows, RowKind kind);

// A copy of a take row whose alignment keeps only distances to the capture moment, counted
// from 1. A malformed alignment fails with its own error.
Json withRelativeClock(const Json& takeRow);

// A copy of the row with every non-empty media path, logical, joined onto `root`.
Json withAbsolutePaths(const Json& row, RowKind kind, const QString& root);

}  // namespace vantelo::backup
