#pragma once

// The host side of "vantelo/local_files": application and system information, the free space
// of the documents volume, and saving a file the application generated (a backup archive) to a
// place the user picks in the save dialog, replacing an existing file only by a complete copy.

#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QWidget;

namespace vantelo {
class ChannelRegistry;
class FileDialogPort;
}  // namespace vantelo

namespace vantelo::media {

inline const QString kLocalFilesChannel = QStringLiteral("vantelo/local_files");

// What the bridge reads from its surroundings; tests replace parts of it.
struct LocalFilesOptions {
  QString version;  // the application's short version ("0.1.0")
  QString build;    // its build number
  // The documents folder whose volume "availableSpace" measures.
  std::function<QString()> documentsPath;
  // The home folder exported files must lie in.
  std::function<QString()> homePath;
  // Copies `source` to the new file `target` and flushes it; throws on failure.
  std::function<void(const QString& source, const QString& target)> copy;

  // Version and build from the build system, the user's documents and home folders, and the
  // kernel's file copy.
  static LocalFilesOptions defaults();
};

class LocalFilesBridge {
 public:
  // `window` is the main window the save dialog is attached to (watched: once it is gone every
  // export answers "busy"); `dialogs` shows the save dialog.
  LocalFilesBridge(QWidget* window, std::shared_ptr<FileDialogPort> dialogs,
                   LocalFilesOptions options = LocalFilesOptions::defaults());

  // Answers one call. A static coroutine holding the bridge: a call in flight keeps it alive
  // even when the handler is replaced meanwhile.
  static QCoro::Task<QVariant> handle(std::shared_ptr<LocalFilesBridge> self, QString method, QVariant arguments);

  // True from the moment a save dialog opens until its export has ended.
  bool busy() const { return _busy; }

 private:
  QVariantMap appInfo() const;
  static QCoro::Task<QVariant> availableSpace(std::shared_ptr<LocalFilesBridge> self);
  static QCoro::Task<QVariant> exportFile(std::shared_ptr<LocalFilesBridge> self, QVariant arguments);
  bool windowUnavailable() const;

  QPointer<QWidget> _window;
  std::shared_ptr<FileDialogPort> _dialogs;
  LocalFilesOptions _options;
  bool _busy = false;  // read and written on the UI thread only
};

// Registers one bridge for the life of the registry's handler.
void registerLocalFilesChannel(ChannelRegistry& registry, QWidget* window, std::shared_ptr<FileDialogPort> dialogs);

// The operating system's description: the distribution's pretty name and the kernel's release
// ("Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64)").
QString osVersionDescription();

// Bytes available to unprivileged users on the volume holding `path` (or its nearest existing
// parent folder); nullopt when it cannot be determined.
std::optional<qint64> availableBytes(const QString& path);

}  // namespace vantelo::media
