#pragma once

// Copying a library left by an earlier build of the application into the current storage root.
// The repository calls these on a worker and writes the returned index through its own store.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vantelo {

// Folders where earlier builds kept their library, in the order they are tried. No earlier build
// used a container folder on this platform, so only home/Documents/vantelo remains.
QStringList legacyLibraryCandidates(const QString& home);

// True when candidate/packs_index.json exists.
bool legacyLibraryHasIndex(const QString& candidate);

// Copies every regular file directly inside candidate's pack_videos, pack_covers and
// follow_recordings (links followed, not recursive) to the same folder of root, skipping names
// already there; each copy is complete and flushed before it takes its name, so an interrupted
// migration never leaves a truncated video that a later attempt would skip. Returns the
// candidate's index text with every occurrence of the candidate path replaced by the root path.
// Blocking; fails with the first error.
QByteArray copyLegacyLibrary(const QString& candidate, const QString& root);

}  // namespace vantelo
