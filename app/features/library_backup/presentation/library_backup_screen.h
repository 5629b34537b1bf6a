#pragma once

// The backup page: exports the whole library into an archive generated in a private temporary
// folder and handed to the host's save dialog; picks an archive, shows what a restore would
// change, and restores it after a confirmation. The page cannot be left while it is busy.

#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/async/progress.h"
#include "app/app_scope.h"
#include "features/library_backup/backup_preview.h"
#include "ui/widgets/navigator.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace vantelo {

class LibraryBackupService;
class LocalFileBridge;
class VaAppBar;

class LibraryBackupScreen : public QWidget, public PopGuard {
  Q_OBJECT

 public:
  explicit LibraryBackupScreen(AppScope scope, QWidget* parent = nullptr);
  ~LibraryBackupScreen() override;

  bool mayPop() const override { return !_busy; }

  // Bytes an operation of `bytes` needs free: the larger of 5 % (rounded up) and 16 MiB on top.
  static qint64 requiredWithMargin(qint64 bytes);
  // "1.5 MB": bytes / 1 048 576 with one decimal.
  static QString formatMegabytes(qint64 bytes);
  // The line under the progress bar: "已完成 512.0 / 2048.0 MB · 约剩 12 秒" (bytes done of the total
  // and the time left at the pace so far, once a second of work shows a pace).
  static QString progressText(qint64 done, qint64 total, qint64 elapsedMs);
  // "Vantelo-YYYYMMDD-HHMMSS.vantelobackup" for a local date-time.
  static QString archiveFileName(const QDateTime& localTime);

  bool busy() const { return _busy; }
  QString status() const { return _status; }
  // The progress line while an export, a check or a restore runs (empty otherwise).
  QString progressLine() const;
  // The bar's share in thousandths, or -1 while the work has no measure yet.
  int progressPerMille() const;
  QString error() const { return _error; }
  const std::optional<BackupPreview>& preview() const { return _preview; }
  std::optional<QString> generatedArchive() const { return _generatedArchive; }

  QPushButton* exportButton() const { return _exportButton; }
  QPushButton* chooseButton() const { return _chooseButton; }
  QPushButton* restoreButton() const { return _restoreButton; }
  // The preview lines shown, top to bottom (empty without a preview).
  QStringList previewLines() const;

 Q_SIGNALS:
  // Emitted whenever a flow step changed what the page shows.
  void changed();

 private:
  QCoro::Task<void> _start();
  QCoro::Task<void> _export();
  QCoro::Task<void> _chooseAndPreview();
  QCoro::Task<void> _restore();
  QCoro::Task<void> _checkSpace(qint64 bytes);
  QCoro::Task<void> _deleteExportFolder();
  void _showError(std::exception_ptr error);
  std::shared_ptr<LocalFileBridge> _files();
  void rebuild();
  // A sink for the service: the newest figures reach _showProgress on this page's thread.
  ProgressSink _progressSink();
  void _showProgress(qint64 done, qint64 total);
  void _clearProgress();

  AppScope _scope;
  // Shared with running flows: an export or restore outlives a page that the window closing destroys.
  std::shared_ptr<LibraryBackupService> _service;
  std::shared_ptr<LocalFileBridge> _bridge;
  bool _busy = false;
  QString _status;
  qint64 _progressDone = 0;
  qint64 _progressTotal = -1;  // -1: no measure (the bar runs without a share)
  qint64 _progressStartedUs = 0;
  QString _error;
  std::optional<QString> _chosenArchive;
  std::optional<BackupPreview> _preview;
  std::optional<QString> _generatedArchive;
  std::optional<QString> _exportFolder;

  VaAppBar* _appBar;
  QPushButton* _exportButton;
  QPushButton* _chooseButton;
  QProgressBar* _progress;
  QLabel* _statusLabel;
  QLabel* _progressLabel;
  QLabel* _errorLabel;
  QWidget* _previewBox;
  QVBoxLayout* _previewLines;
  QPushButton* _restoreButton;
};

}  // namespace vantelo
