#pragma once

// The clean-up of what interrupted work of the program left in a library folder, run at every
// start (and by every command-line command that opens the library) after the recovery of an
// interrupted restore.

#include <QString>
#include <QStringList>

namespace vantelo {

// Removes, in the library root:
//  - side files of copies (names ending ".partial") in pack_videos, follow_recordings and
//    pack_covers that nobody holds: every writer of such a file holds its lock (file_lock.h);
//  - imports that a kill stopped between the video's rename and the index write: a video
//    pack_videos/pack_<digits>[.<ext>] of a pack that has no record, that neither index names
//    and that nobody holds (an import holds its video until the index names it), and a cover
//    pack_covers/pack_<digits>.jpg of a pack without a record, unnamed, while no video of that
//    pack is held;
//  - files written outside the root on its behalf whose writer died (outside_write_note.h).
// Nothing is removed outside these folders and the notes' files, nothing an index names, and
// no unindexed video at all when an index cannot be read. The caller holds the library lock,
// so that no other process is between an import's rename and its index write. Returns the
// removed paths. Blocks.
QStringList removeInterruptedLeftovers(const QString& root);

}  // namespace vantelo
