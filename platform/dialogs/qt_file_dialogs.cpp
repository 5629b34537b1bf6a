/*
 * Builds a file dialog for each request, awaits its answer and remembers the folder of the chosen
 * file for the next one. openFile() and chooseSaveLocation() configure the dialog from
 * makeDialog() and pass it to answerOf(), which also disposes of it. saveFile() adds the writing:
 * it asks for a location first, then replaces the target on a worker. The object must outlive a
 * wait, since _lastFolder is written after it.
 */
#include "dialogs/qt_file_dialogs.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUuid>
#include <memory>

#include "core/async/worker.h"
#include "core/errors.h"
#include "core/fs/durable_file.h"
#include "dialogs/dialog_answer.h"

namespace vantelo::platform {

namespace {

QStringList patterns(const QStringList& extensions) {
  QStringList out;
  for (const QString& extension : extensions) out << QStringLiteral("*.") + extension;
  return out;
}

// Shared set-up of both dialogs: Qt's own dialog (predictable on every desktop), attached to
// the window, of a size that shows a useful part of a folder.
QFileDialog* makeDialog(QWidget* window, const QString& title, const QString& folder) {
  auto* dialog = new QFileDialog(window, title, folder);
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  // Window modality needs a parent to block; without a window the dialog blocks the whole
  // application.
  dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
  dialog->resize(860, 560);
  return dialog;
}

// Runs the dialog to its answer and gives back the first selected path, or nullopt when it
// was cancelled or destroyed with its window.
QCoro::Task<std::optional<QString>> answerOf(QFileDialog* dialog) {
  QPointer<QFileDialog> guard(dialog);
  auto answer = std::make_unique<DialogAnswer>(dialog);
  const int result = co_await answer->exec();
  // The dialog may have been destroyed with its window while it was shown.
  if (!guard) co_return std::nullopt;
  std::optional<QString> chosen;
  if (result == QDialog::Accepted) {
    const QStringList files = guard->selectedFiles();
    // An accepted dialog with no file gives an empty string, distinct from the nullopt of a
    // cancel. openFile() passes it on as an empty PickedFile; chooseSaveLocation() treats it as
    // cancelled.
    chosen = files.isEmpty() ? QString() : files.first();
  }
  // The window owns the dialog and would keep it until it closes itself. Deletion is deferred
  // because this coroutine may be resuming from inside the dialog's own finished signal.
  guard->deleteLater();
  co_return chosen;
}

// The remembered folder may have been removed or unmounted since, so it is checked again for each
// dialog.
QString folderOf(const QString& lastFolder) {
  if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir()) return lastFolder;
  return QDir::homePath();
}

}  // namespace

QStringList videoFileExtensions() {
  return {QStringLiteral("mp4"),  QStringLiteral("m4v"),  QStringLiteral("mov"), QStringLiteral("mkv"),
          QStringLiteral("webm"), QStringLiteral("avi"),  QStringLiteral("wmv"), QStringLiteral("flv"),
          QStringLiteral("mpg"),  QStringLiteral("mpeg"), QStringLiteral("ts"),  QStringLiteral("mts"),
          QStringLiteral("m2ts"), QStringLiteral("3gp"),  QStringLiteral("ogv")};
}

QStringList openNameFilters(const OpenFileRequest& request) {
  // Explicit extensions win over the category: mp4 and mov give "MP4/MOV (*.mp4 *.mov)".
  if (!request.extensions.isEmpty()) {
    return {QStringLiteral("%1 (%2)").arg(request.extensions.join(QLatin1Char('/')).toUpper(),
                                          patterns(request.extensions).join(QLatin1Char(' ')))};
  }
  if (request.category == FileCategory::video) {
    // Upper-case variants too: camera files are often named "CLIP0001.MP4".
    QStringList all = videoFileExtensions();
    // Loops over a fresh list, since appending to the one being iterated would disturb the loop.
    for (const QString& extension : videoFileExtensions()) all << extension.toUpper();
    return {QStringLiteral("视频 (%1)").arg(patterns(all).join(QLatin1Char(' ')))};
  }
  return {};
}

QtFileDialogs::QtFileDialogs(QWidget* window) : _window(window) {}

QCoro::Task<std::optional<PickedFile>> QtFileDialogs::openFile(OpenFileRequest request) {
  QFileDialog* dialog = makeDialog(_window, request.title, folderOf(_lastFolder));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  const QStringList filters = openNameFilters(request);
  // With no filters the dialog keeps its default and shows files of any type.
  if (!filters.isEmpty()) dialog->setNameFilters(filters);
  const std::optional<QString> chosen = co_await answerOf(dialog);
  if (!chosen) co_return std::nullopt;
  // A cancel returned above, so it leaves the remembered folder as it was.
  if (!chosen->isEmpty()) _lastFolder = QFileInfo(*chosen).absolutePath();
  co_return PickedFile{*chosen, chosen->isEmpty() ? QString() : QFileInfo(*chosen).fileName()};
}

QCoro::Task<std::optional<QString>> QtFileDialogs::chooseSaveLocation(SaveFileRequest request) {
  QFileDialog* dialog = makeDialog(_window, request.title, folderOf(_lastFolder));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  // Only the part after the last dot counts: "take.final.mp4" gives "mp4", which the dialog
  // appends when the user types a name without an extension.
  const QString suffix = QFileInfo(request.suggestedName).suffix();
  if (!suffix.isEmpty()) dialog->setDefaultSuffix(suffix);
  QStringList filters;
  // A MIME type, when given, decides alone: if it is unknown, the suffix is not tried and just the
  // all-files filter remains.
  if (!request.mimeType.isEmpty()) {
    const QMimeType type = QMimeDatabase().mimeTypeForName(request.mimeType);
    if (type.isValid() && !type.filterString().isEmpty()) filters << type.filterString();
  } else if (!suffix.isEmpty()) {
    filters << QStringLiteral("%1 (*.%2)").arg(suffix.toUpper(), suffix);
  }
  filters << QStringLiteral("所有文件 (*)");
  dialog->setNameFilters(filters);
  dialog->selectFile(request.suggestedName);
  std::optional<QString> chosen = co_await answerOf(dialog);
  if (!chosen || chosen->isEmpty()) co_return std::nullopt;
  _lastFolder = QFileInfo(*chosen).absolutePath();
  co_return chosen;
}

QCoro::Task<std::optional<QString>> QtFileDialogs::saveFile(SaveFileRequest request, QByteArray bytes) {
  const std::optional<QString> target = co_await chooseSaveLocation(std::move(request));
  if (!target) co_return std::nullopt;
  // "clip.mp4" becomes "clip.mp4.", 12 hex digits and ".partial" in the same folder. The random
  // part keeps two saves to one target from sharing a side file.
  const QString side = *target + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128).left(12) +
                       QStringLiteral(".partial");
  // Runs on a worker, so it owns its path and bytes and touches neither this object nor the
  // coroutine's locals.
  auto write = [target = *target, side, bytes = std::move(bytes)] {
    try {
      fs::replaceFileAtomically(target, bytes, side);
    } catch (...) {
      ::unlink(QFile::encodeName(side).constData());  // the write error is the one to report
      // Rethrown after the cleanup, so a failed write is not mistaken for a saved file.
      throw;
    }
  };
  co_await runOnWorker(std::move(write));
  co_return target;
}

}  // namespace vantelo::platform
