#pragma once

// Fixed names and limits of the library backup: archive layout, index files, media folders.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>

#include "core/fs/library_bounds.h"

namespace vantelo::backup {

// First 12 bytes of every archive; the last one is a line feed.
inline constexpr char kMagic[] = "VANTELOBK01\n";
inline constexpr qint64 kMagicSize = 12;
// Magic plus the 4-byte manifest length.
inline constexpr qint64 kHeaderSize = 16;
// Limit of every piece of metadata held in memory: the manifest, each index file, the journal.
inline constexpr qint64 kMaxMetadataBytes = 16 * 1024 * 1024;
// Largest single read of archive payload.
inline constexpr qint64 kPayloadChunk = 64 * 1024;

inline constexpr int kSchemaVersion = 1;
inline constexpr char kClockOrigin[] = "relative-capture";

inline const QString kPacksIndex = QStringLiteral("packs_index.json");
inline const QString kTakesIndex = QStringLiteral("takes_index.json");
inline const QString kRecoveryFolder = QStringLiteral("recording_recovery");

// The three media folders, always visited in this order.
inline const QStringList& mediaFolders() { return libraryMediaFolders(); }

}  // namespace vantelo::backup
