#pragma once

// Reading an archive back: header and manifest checked completely, then the payload streamed
// with every digest verified, optionally written into a staging folder.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "features/library_backup/backup_archive.h"

namespace vantelo::backup {

// Reads and checks the header and the manifest of the archive file (code "invalid_backup"
// unless stated), including that the file's length matches the manifest. Blocks.
BackupArchive readArchive(const QString& file);

// Checks the manifest bytes alone (the part of readArchive after the header); the payload
// offset is 16 + size. For fuzzing and tests.
BackupArchive parseManifest(const QByteArray& manifest);

// Streams the payload, verifying every file's digest and that nothing follows the last one.
// With a staging folder, every file whose path is not in `reusable` is written to
// stage/path (which must not exist yet: "目标路径与当前库文件冲突，未覆盖原库", conflict);
// flushing them to disk is left to the caller. Blocks.
// `advanced` is told the bytes of every chunk read (progress).
void readPayload(const QString& file, const BackupArchive& archive, const std::optional<QString>& stage = std::nullopt,
                 const QSet<QString>& reusable = {}, const std::function<void(qint64 bytes)>& advanced = {});

}  // namespace vantelo::backup
