#pragma once

#include <QStringList>
#include <QtGlobal>

namespace vantelo {

// What a restore of an archive would change in the current library (the result of inspect).
struct BackupPreview {
  qint64 packsInBackup = 0;
  qint64 takesInBackup = 0;
  qint64 newPacks = 0;  // archive packs whose id the library does not have
  qint64 newTakes = 0;
  qint64 filesToCopy = 0;    // archive files that would be written into the library
  qint64 reusableFiles = 0;  // archive files the library already holds with identical content
  // Logical paths present in the library with other content, or differing only in letter case.
  QStringList conflicts;
  qint64 backupBytes = 0;  // sum of the archive files' sizes
  // Extra disk space a restore needs: files to copy + the staging copy of the whole library +
  // the merged indexes.
  qint64 requiredBytes = 0;
};

}  // namespace vantelo
