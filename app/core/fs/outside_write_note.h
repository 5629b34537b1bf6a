#pragma once

// A file that the program writes outside the library folder on the library's behalf (an
// export's partial archive, beside the target the user chose) is named in a note inside the
// library for as long as it is written, since nothing else would find it again. The writer
// holds the file's lock (file_lock.h) while it writes; the clean-up of interrupted work removes
// a noted file that nobody holds, and its note. A noted file's name must end with "." + the
// note's token + ".partial", so the clean-up can only ever remove a file that the program named
// itself with a fresh random token.

#include <QString>
#include <QStringList>

namespace vantelo::fs {

// The notes' folder inside the library root.
inline const QString kOutsideWriteNotes = QStringLiteral(".unfinished_writes");

class OutsideWriteNote {
 public:
  // Writes the note durably; call it before the file is created. `token` is the random token
  // in the file's name ([0-9a-f], at least 16 characters). A library folder where no note can
  // be written (read-only media) does not stop the work: the failure is logged and the file
  // then goes unnoted. Blocks.
  OutsideWriteNote(const QString& root, const QString& token, const QString& file);
  // Removes the note (the file is renamed into place or removed by then). Blocks.
  ~OutsideWriteNote();
  OutsideWriteNote(const OutsideWriteNote&) = delete;
  OutsideWriteNote& operator=(const OutsideWriteNote&) = delete;

 private:
  QString _note;  // empty when none was written
};

// Removes every noted file that nobody holds, then its note; a note whose file is still held
// (its writer is alive) stays, and a note that names anything but its own token's partial file
// is removed without touching that file. Returns the removed files. Blocks.
QStringList removeAbandonedOutsideWrites(const QString& root);

}  // namespace vantelo::fs
