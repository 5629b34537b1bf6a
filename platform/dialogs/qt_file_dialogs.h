#pragma once

// The file dialogs of the platform, built on Qt's own file dialog (the same on every desktop
// and drivable under a virtual display), shown window-modal on the main window and awaited
// without a nested event loop.

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "core/ports/file_dialog_port.h"

namespace vantelo::platform {

// Extensions (without the dot) of the dialog's video category.
QStringList videoFileExtensions();

// The name filters of an open request, e.g. "视频 (*.mp4 *.mov …)"; empty for any file.
QStringList openNameFilters(const OpenFileRequest& request);

class QtFileDialogs : public FileDialogPort {
 public:
  // `window` is the main window the dialogs are attached to; it is watched, and a dialog whose
  // window is gone answers as cancelled.
  explicit QtFileDialogs(QWidget* window);

  QCoro::Task<std::optional<PickedFile>> openFile(OpenFileRequest request) override;
  QCoro::Task<std::optional<QString>> chooseSaveLocation(SaveFileRequest request) override;
  QCoro::Task<std::optional<QString>> saveFile(SaveFileRequest request, QByteArray bytes) override;

 private:
  QPointer<QWidget> _window;
  QString _lastFolder;  // where the previous dialog ended; the next one starts there
};

}  // namespace vantelo::platform
