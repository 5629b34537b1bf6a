#include "core/fs/outside_write_note.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <unistd.h>

#include "core/errors.h"
#include "core/fs/durable_file.h"
#include "core/fs/file_lock.h"
#include "core/fs/paths.h"

namespace vantelo::fs {

namespace {

const QString kNoteSuffix = QStringLiteral(".note");

bool isToken(const QString& token) {
  static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{16,64}$"));
  return pattern.match(token).hasMatch();
}

QString notesFolder(const QString& root) { return path::join(root, kOutsideWriteNotes); }

// The folder goes with its last note, so that a library nobody exports from looks as before.
// Another writer's note may be on its way into it: rmdir(2) leaves a folder that is not empty.
void removeFolderWhenEmpty(const QString& folder) { ::rmdir(QFile::encodeName(folder).constData()); }

}  // namespace

OutsideWriteNote::OutsideWriteNote(const QString& root, const QString& token, const QString& file) {
  if (!isToken(token)) throw ArgumentError(QStringLiteral("not a note token: ") + token);
  const QString note = path::join(notesFolder(root), token + kNoteSuffix);
  // Twice at most: a clean-up elsewhere may remove the empty folder between its creation and
  // the note's write.
  for (int attempt = 0; attempt < 2 && _note.isEmpty(); ++attempt) {
    try {
      createDirectories(notesFolder(root));
      replaceFileAtomically(note, file.toUtf8(), note + QStringLiteral(".pending"));
      syncDirectory(root);
      _note = note;
    } catch (const VanteloError& error) {
      if (attempt == 1) {
        qWarning("no note for the file being written, %s: %s", qPrintable(file), qPrintable(error.text()));
      }
    }
  }
}

OutsideWriteNote::~OutsideWriteNote() {
  if (_note.isEmpty()) return;
  try {
    removeFile(_note);
    removeFolderWhenEmpty(path::dirname(_note));
  } catch (const VanteloError& error) {
    // Left for the next clean-up, which finds its file gone and removes the note.
    qWarning("cannot remove the note %s: %s", qPrintable(_note), qPrintable(error.text()));
  }
}

QStringList removeAbandonedOutsideWrites(const QString& root) {
  QStringList removed;
  const QDir folder(notesFolder(root));
  if (!folder.exists()) return removed;
  const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QString& name : names) {
    const QString note = folder.filePath(name);
    if (!name.endsWith(kNoteSuffix)) {
      // A note's side file that a killed writer left (the note itself was never written).
      if (name.endsWith(kNoteSuffix + QStringLiteral(".pending"))) removeIfIdle(note);
      continue;
    }
    const QString token = name.chopped(kNoteSuffix.size());
    QString file;
    try {
      file = QString::fromUtf8(readFile(note));
    } catch (const VanteloError& error) {
      qWarning("cannot read the note %s: %s", qPrintable(note), qPrintable(error.text()));
      continue;
    }
    const bool own = isToken(token) && QDir::isAbsolutePath(file) &&
                     path::basename(file).endsWith(u'.' + token + QStringLiteral(".partial"));
    if (own && QFile::exists(file)) {
      if (!removeIfIdle(file)) continue;  // still being written
      removed << file;
    } else if (!own) {
      qWarning("the note %s names a file the program did not name; the file is left alone", qPrintable(note));
    }
    try {
      removeFile(note);
    } catch (const VanteloError& error) {
      qWarning("cannot remove the note %s: %s", qPrintable(note), qPrintable(error.text()));
    }
  }
  removeFolderWhenEmpty(folder.path());
  return removed;
}

}  // namespace vantelo::fs
