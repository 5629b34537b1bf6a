#pragma once

// The platform's file dialogs as the application sees them: a file-open dialog for one file and
// a file-save dialog. The platform library implements them with the toolkit's dialogs, attached
// to the main window; tests answer them with a fake.
//
// Contract for implementations: every operation is called on the UI thread and never blocks it
// (the dialog is shown and its answer awaited); a cancelled dialog answers nullopt; only a
// failure to write (saveFile) throws, as a FileSystemError.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vantelo {

// Which files the open dialog offers.
enum class FileCategory {
  any,    // every file
  video,  // the platform's video files (common video container extensions)
};

struct OpenFileRequest {
  QString title;  // the dialog's title; empty: the dialog's default title
  FileCategory category = FileCategory::any;
  // When not empty, only files with one of these extensions (without the dot, e.g. "json")
  // are offered, whatever the category.
  QStringList extensions;
};

// A file chosen in the open dialog. `path` may be empty when the platform could not give one;
// callers treat that as an unreadable choice.
struct PickedFile {
  QString path;
  QString name;  // the file's name (last path component)
};

struct SaveFileRequest {
  QString suggestedName;  // the name field's initial text
  QString mimeType;       // the file's type ("text/csv"), used to offer a matching filter
  QString title;          // empty: the dialog's default title
};

class FileDialogPort {
 public:
  virtual ~FileDialogPort() = default;

  // Shows the open dialog for a single existing file. nullopt when the user cancelled.
  virtual QCoro::Task<std::optional<PickedFile>> openFile(OpenFileRequest request) = 0;

  // Shows the save dialog (new folders may be created in it) and answers the chosen path
  // without writing anything; nullopt when the user cancelled.
  virtual QCoro::Task<std::optional<QString>> chooseSaveLocation(SaveFileRequest request) = 0;

  // Shows the save dialog and writes `bytes` to the chosen place atomically (an existing file
  // there is replaced only by the complete new content). Answers the written path, or nullopt
  // when the user cancelled; a failed write throws FileSystemError.
  virtual QCoro::Task<std::optional<QString>> saveFile(SaveFileRequest request, QByteArray bytes) = 0;
};

}  // namespace vantelo
