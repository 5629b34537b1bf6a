/*
 * Runs the backup page, whose export, check and restore are coroutines started by its buttons.
 * Each flow sets _busy, changes the state fields, calls rebuild to bring them into the widgets,
 * and clears _busy at its end, so one flow works at a time. The buttons stay disabled until _start
 * has found the library folder and created _service. Failures inside a flow are kept until its
 * awaits are over and then turned into text by _showError. The page may be destroyed during an
 * await, so a flow checks its QPointer before it touches members again.
 */
#include "core/time/clock.h"
#include "features/library_backup/presentation/library_backup_screen.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "core/async/worker.h"
#include "core/errors.h"
#include "core/logging.h"
#include "core/ports/file_dialog_port.h"
#include "features/library_backup/library_backup_service.h"
#include "features/library_backup/presentation/insufficient_space_error.h"
#include "features/media_library/data/repositories/local_pack_repository.h"
#include "infrastructure/storage/local_file_bridge.h"
#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/scroll_column_page.h"
#include "ui/widgets/va_app_bar.h"
#include "ui/widgets/va_buttons.h"
#include "ui/widgets/va_dialog.h"

namespace vantelo {

namespace {

// A plain function, not a coroutine: g++ 12 destroys a lambda temporary of a coroutine's last
// co_await after the coroutine's frame is gone.
QCoro::Task<void> removeFolder(const QString& folder) {
  return runOnWorker([folder] {
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) QDir(folder).removeRecursively();
  });
}

}  // namespace

LibraryBackupScreen::LibraryBackupScreen(AppScope scope, QWidget* parent) : QWidget(parent), _scope(std::move(scope)) {
  setObjectName(QStringLiteral("libraryBackupScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _appBar = new VaAppBar(QStringLiteral("备份与恢复"), this);
  layout->addWidget(_appBar);

  auto* scroll = new ScrollColumnPage({.maxWidth = 880, .columnMargins = {20, 20, 20, 20}, .spacing = 12}, this);
  QWidget* columnBox = scroll->column();
  QVBoxLayout* column = scroll->columnLayout();

  auto* heading = new QLabel(QStringLiteral("把练习库带走"), columnBox);
  setTextRole(heading, "dialogTitle");
  column->addWidget(heading);
  auto* intro = new QLabel(
      QStringLiteral(
          "备份包含素材、自拍录像、练习进度和备注，不包含播放缓存或模型。文件包含私人视频，请保存到你信任的位置。"),
      columnBox);
  intro->setWordWrap(true);
  column->addWidget(intro);

  _exportButton = makeFilledButton(VaIcon::save, QStringLiteral("导出完整备份"), columnBox);
  _exportButton->setObjectName(QStringLiteral("exportButton"));
  connect(_exportButton, &QPushButton::clicked, this, [this] { _export(); });
  column->addWidget(_exportButton, 0, Qt::AlignLeft);
  _chooseButton = makeOutlinedButton(VaIcon::restore, QStringLiteral("选择备份并预览"), columnBox);
  _chooseButton->setObjectName(QStringLiteral("chooseButton"));
  connect(_chooseButton, &QPushButton::clicked, this, [this] { _chooseAndPreview(); });
  column->addWidget(_chooseButton, 0, Qt::AlignLeft);

  _progress = new QProgressBar(columnBox);
  // An equal minimum and maximum makes Qt show a busy indicator instead of a share.
  _progress->setRange(0, 0);
  _progress->setTextVisible(false);
  column->addWidget(_progress);
  _statusLabel = new QLabel(columnBox);
  _statusLabel->setObjectName(QStringLiteral("statusText"));
  _statusLabel->setWordWrap(true);
  column->addWidget(_statusLabel);
  _progressLabel = new QLabel(columnBox);
  _progressLabel->setObjectName(QStringLiteral("progressText"));
  column->addWidget(_progressLabel);
  _errorLabel = new QLabel(columnBox);
  _errorLabel->setObjectName(QStringLiteral("errorText"));
  setTextRole(_errorLabel, "error");
  _errorLabel->setWordWrap(true);
  column->addWidget(_errorLabel);

  _previewBox = new QWidget(columnBox);
  auto* previewLayout = new QVBoxLayout(_previewBox);
  previewLayout->setContentsMargins(0, 4, 0, 0);
  previewLayout->setSpacing(8);
  auto* divider = new QFrame(_previewBox);
  setThemeKind(divider, "divider");
  previewLayout->addWidget(divider);
  auto* previewTitle = new QLabel(QStringLiteral("恢复预览"), _previewBox);
  previewTitle->setStyleSheet(QStringLiteral("font-weight: 600;"));
  previewLayout->addWidget(previewTitle);
  _previewLines = new QVBoxLayout;
  _previewLines->setSpacing(6);
  previewLayout->addLayout(_previewLines);
  _restoreButton = makeFilledButton(QStringLiteral("恢复到当前练习库"), _previewBox);
  _restoreButton->setObjectName(QStringLiteral("restoreButton"));
  connect(_restoreButton, &QPushButton::clicked, this, [this] { _restore(); });
  previewLayout->addWidget(_restoreButton, 0, Qt::AlignLeft);
  column->addWidget(_previewBox);
  column->addStretch();

  layout->addWidget(scroll, 1);
  setFocusProxy(_exportButton);
  // Gives the widgets their first state; with _service still null, the export and choose buttons
  // start disabled until _start ends.
  rebuild();
  _start();
}

LibraryBackupScreen::~LibraryBackupScreen() {
  // Closing the page drops a generated archive that was never saved (errors ignored). The
  // removal runs on a worker: the archive may be gigabytes.
  if (_exportFolder) {
    // The path is copied because the worker may still run when the page's members are gone.
    const QString folder = *_exportFolder;
    (void)QtConcurrent::run([folder] { QDir(folder).removeRecursively(); });
  }
}

qint64 LibraryBackupScreen::requiredWithMargin(qint64 bytes) {
  // Adding 99 before the division rounds up: 1001 bytes give 5104 / 100 = 51. The 16 MiB floor
  // decides below 320 MiB, where five percent is less; 1 GiB gets 53687092 bytes on top.
  const qint64 fivePercent = (bytes * 5 + 99) / 100;
  return bytes + std::max<qint64>(fivePercent, 16 * 1024 * 1024);
}

QString LibraryBackupScreen::formatMegabytes(qint64 bytes) {
  return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

QString LibraryBackupScreen::progressText(qint64 done, qint64 total, qint64 elapsedMs) {
  // chopped(3) cuts the " MB" that formatMegabytes appends, so the unit appears once, after the
  // total. A change to that suffix must change this count too.
  QString text = QStringLiteral("已完成 ") + formatMegabytes(done).chopped(3) + QStringLiteral(" / ") +
                 formatMegabytes(total);
  if (total > 0 && done >= total) return text;
  // The first second gives no usable pace, and the check on `done` also keeps the division below
  // from dividing by zero.
  if (done <= 0 || elapsedMs < 1000) return text + QStringLiteral(" · 正在估算剩余时间");
  // Scales the elapsed time by the bytes left and rounds up to whole seconds. With 512 of 2048 MB
  // done in 4000 ms, 1536 * 4000 / 512 gives 12000 ms, shown as 12 seconds.
  const qint64 leftSec = ((total - done) * elapsedMs / done + 999) / 1000;
  // The integer division can reach 0 just before the end; the lower bound shows 1 second then.
  if (leftSec < 60) return text + QStringLiteral(" · 约剩 %1 秒").arg(std::max<qint64>(leftSec, 1));
  // 125 seconds become 2 minutes 5 seconds.
  return text + QStringLiteral(" · 约剩 %1 分 %2 秒").arg(leftSec / 60).arg(leftSec % 60);
}

// Call this right as the work starts: it drops the figures of the previous run and starts the
// clock from which the pace is taken. The total of -1 keeps the bar without a share until the
// first report arrives.
ProgressSink LibraryBackupScreen::_progressSink() {
  _progressDone = 0;
  _progressTotal = -1;
  _progressStartedUs = steadyMicros();
  // The relay holds the page only weakly: reports after the page closed are dropped.
  std::shared_ptr<ProgressRelay> relay = ProgressRelay::create(
      this, [this](qint64 done, qint64 total) { _showProgress(done, total); });
  return relay->sink();
}

void LibraryBackupScreen::_showProgress(qint64 done, qint64 total) {
  if (!_busy) return;  // a late report of work that has ended
  _progressDone = done;
  _progressTotal = total;
  rebuild();
}

void LibraryBackupScreen::_clearProgress() {
  _progressDone = 0;
  _progressTotal = -1;
}

QString LibraryBackupScreen::progressLine() const {
  if (!_busy || _progressTotal < 0) return {};
  // The clock counts microseconds while progressText expects milliseconds. The time is read at
  // each call, so the estimate moves even when the figures do not.
  return progressText(_progressDone, _progressTotal, (steadyMicros() - _progressStartedUs) / 1000);
}

int LibraryBackupScreen::progressPerMille() const {
  if (!_busy || _progressTotal < 0) return -1;
  // Work with nothing to measure counts as full, which also avoids a division by zero.
  if (_progressTotal == 0) return 1000;
  // Multiplying first keeps the fraction: 300 of 1200 bytes give 250.
  return static_cast<int>(_progressDone * 1000 / _progressTotal);
}

QString LibraryBackupScreen::archiveFileName(const QDateTime& t) {
  const QDate d = t.date();
  const QTime c = t.time();
  // Pads to two digits, so 7 becomes "07" and names of the same form sort by time.
  auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  return QStringLiteral("Vantelo-") + QString::number(d.year()) + two(d.month()) + two(d.day()) + QStringLiteral("-") +
         two(c.hour()) + two(c.minute()) + two(c.second()) + QStringLiteral(".vantelobackup");
}

std::shared_ptr<LocalFileBridge> LibraryBackupScreen::_files() {
  // The bridge is created on first use and then shared; a flow keeps its own reference so that it
  // survives the page.
  if (!_bridge) _bridge = std::make_shared<LocalFileBridge>(_scope.channels);
  return _bridge;
}

QCoro::Task<void> LibraryBackupScreen::_start() {
  // Becomes null when the page is destroyed. It lives in the coroutine frame, so it can still be
  // asked after an await, when `this` may be gone.
  QPointer<LibraryBackupScreen> self(this);
  try {
    const QString root = co_await _scope.packs->storageDirectory(false);
    if (!self) co_return;  // the page was closed before the library folder was known
    _service = std::make_shared<LibraryBackupService>(root);
  } catch (...) {
    logCaught(lcBackup, "opening the local library");
    if (!self) co_return;
    // _service stays null here, so rebuild leaves the export and choose buttons disabled and the
    // flows return at once.
    _error = QStringLiteral("无法打开本地练习库，请返回后重试");
  }
  rebuild();
}

// Returns normally when there is room or the room is unknown, and throws InsufficientSpaceError
// otherwise. After its await it uses only locals and a static method, so it may finish without the
// page; the caller still has to check its own pointer.
QCoro::Task<void> LibraryBackupScreen::_checkSpace(qint64 bytes) {
  std::optional<qint64> available;
  const std::shared_ptr<LocalFileBridge> files = _files();
  try {
    available = co_await files->availableSpace();
  } catch (...) {
    // A failing space query never blocks an operation.
    logCaught(lcBackup, "querying the free space");
    co_return;
  }
  // No figure for the free space is treated like a failed query: the operation goes on.
  if (!available) co_return;
  const qint64 needed = requiredWithMargin(bytes);
  if (*available < needed) throw InsufficientSpaceError(needed, *available);
}

QCoro::Task<void> LibraryBackupScreen::_deleteExportFolder() {
  // Both members are emptied before the await, so neither a second call nor the destructor starts
  // removing the same folder, and rebuild no longer offers the archive. Only the local copy is
  // used from here on.
  const std::optional<QString> folder = std::exchange(_exportFolder, std::nullopt);
  _generatedArchive.reset();
  if (!folder) co_return;
  try {
    co_await removeFolder(*folder);
  } catch (...) {
    // Left-over temporary files are harmless; the system cleans its temporary folder.
    logCaught(lcBackup, "removing the export folder");
  }
}

// Works in two stages: generate an archive unless one is still waiting, then hand it to the save
// dialog. A dismissed dialog keeps the archive, so the next press goes straight to saving; a
// successful save removes the temporary copy.
QCoro::Task<void> LibraryBackupScreen::_export() {
  if (_busy || !_service) co_return;
  QPointer<LibraryBackupScreen> self(this);
  // Local references keep the service and the bridge alive when the page closes in the middle of
  // the export.
  const std::shared_ptr<LibraryBackupService> service = _service;
  const std::shared_ptr<LocalFileBridge> files = _files();
  _busy = true;
  _error.clear();
  _status = QStringLiteral("正在生成备份，包含视频和录像…");
  rebuild();
  std::exception_ptr failure;
  try {
    // A remembered path is not enough, because the file may have vanished from the temporary
    // folder; in that case it is generated again.
    if (!_generatedArchive || !QFileInfo::exists(*_generatedArchive)) {
      const qint64 estimate = co_await service->estimateExportBytes();
      if (!self) co_return;  // the page closed while the library was measured
      co_await _checkSpace(estimate);
      if (!self) co_return;  // the page closed during the space query
      // Clears what an earlier failed attempt left behind, before _exportFolder is given a new
      // path.
      co_await _deleteExportFolder();
      if (!self) co_return;  // the page closed while the old archive was removed
      const QString tempRoot = _scope.temporaryDirectory.isEmpty() ? QDir::tempPath() : _scope.temporaryDirectory;
      QDir().mkpath(tempRoot);
      QTemporaryDir folder(tempRoot + QStringLiteral("/vantelo_backup_XXXXXX"));
      if (!folder.isValid()) throw FileSystemError(QStringLiteral("Cannot create a temporary folder"), tempRoot);
      // The folder has to outlive this block, since the archive is saved later and perhaps only on
      // another press. From here its removal is up to _deleteExportFolder or the destructor.
      folder.setAutoRemove(false);
      // Recorded before the export starts, so that a partly written archive can be found and
      // removed after a failure.
      _exportFolder = folder.path();
      const QString target = folder.path() + QLatin1Char('/') + archiveFileName(QDateTime::currentDateTime());
      const QString folderPath = folder.path();
      const BackupExportResult result = co_await service->exportTo(target, _progressSink());
      // The destructor may have started removing the folder while the export was still writing
      // into it, so the removal is repeated now that the writing has ended.
      if (!self) {
        // The page closed during the export: nobody will save this archive.
        co_await removeFolder(folderPath);
        co_return;
      }
      // Set only after the export succeeded. A failed run leaves it empty, and the next press
      // starts over instead of offering an incomplete file.
      _generatedArchive = result.file.isEmpty() ? target : result.file;
    }
    _status = QStringLiteral("备份已生成，请选择保存位置");
    rebuild();
    const bool saved = co_await files->exportFile(*_generatedArchive);
    if (!self) co_return;  // the page closed while the save dialog was open
    _status = saved ? QStringLiteral("备份已保存。原素材和录像保留在本机。")
                    : QStringLiteral("尚未选择保存位置；可点“保存已生成的备份”重试。");
    if (saved) {
      co_await _deleteExportFolder();
      if (!self) co_return;  // the page closed while the temporary copy was removed
    }
  } catch (...) {
    // Kept rather than shown here, because the page may be gone and _showError writes to its
    // members.
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) _showError(failure);
  _busy = false;
  rebuild();
}

// Drops the earlier preview before the dialog opens, so a cancelled choice or a failed check
// leaves nothing to restore.
QCoro::Task<void> LibraryBackupScreen::_chooseAndPreview() {
  if (_busy || !_service) co_return;
  QPointer<LibraryBackupScreen> self(this);
  const std::shared_ptr<LibraryBackupService> service = _service;
  _busy = true;
  _error.clear();
  _preview.reset();
  _chosenArchive.reset();
  _status.clear();
  rebuild();
  std::exception_ptr failure;
  try {
    std::optional<PickedFile> picked;
    // Without a file dialog port nothing is picked, and the flow ends below as if the user had
    // cancelled.
    if (_scope.fileDialogs) {
      const OpenFileRequest request{.title = QStringLiteral("选择 Vantelo 备份"), .category = FileCategory::any};
      picked = co_await _scope.fileDialogs->openFile(request);
    }
    if (!self) co_return;  // the page closed while the open dialog was shown
    if (!picked || picked->path.isEmpty()) {
      _busy = false;
      rebuild();
      co_return;
    }
    _status = QStringLiteral("正在核对备份完整性…");
    rebuild();
    BackupPreview preview = co_await service->inspect(picked->path, _progressSink());
    if (!self) co_return;  // the page closed while the archive was checked
    // Archive and preview are set together only after the check succeeded, and they are reset
    // together, so a preview on the page belongs to this path.
    _chosenArchive = picked->path;
    _preview = std::move(preview);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // The check has ended either way: its progress line does not stay beside the error.
  _status.clear();
  if (failure) _showError(failure);
  _busy = false;
  rebuild();
}

QCoro::Task<void> LibraryBackupScreen::_restore() {
  if (_busy || !_service || !_preview || !_chosenArchive) co_return;
  // A copy, because the dialog and the later awaits need figures that outlast the page.
  const BackupPreview preview = *_preview;
  // Repeats the condition under which rebuild enables the button. Missing files alone are enough:
  // 0 packs, 0 takes and 3 files to copy pass.
  if (!preview.conflicts.isEmpty() || (preview.newPacks + preview.newTakes + preview.filesToCopy) < 1) co_return;
  QPointer<LibraryBackupScreen> self(this);
  auto* cancel = VaDialog::actionButton(QStringLiteral("取消"), false, "text");
  auto* confirm = VaDialog::actionButton(QStringLiteral("开始恢复"), true, "filled");
  auto* text = new QLabel(QStringLiteral("将新增 ") + QString::number(preview.newPacks) + QStringLiteral(" 条素材、") +
                          QString::number(preview.newTakes) +
                          QStringLiteral(" 条录像。已有记录保留当前修改，并在本机保留恢复前副本。"));
  text->setWordWrap(true);
  auto* dialog = new VaDialog(QStringLiteral("恢复这份备份？"), text, {cancel, confirm}, 520, true);
  const QVariant answer = co_await showVaDialog(this, dialog);
  // Only the answer true goes on; every other result counts as declined.
  if (!self || answer != QVariant(true)) co_return;  // declined, or the page is gone
  // _busy was not yet set while the dialog was open, so another flow may have started in the
  // meantime.
  if (_busy) co_return;
  _busy = true;
  _error.clear();
  _status = QStringLiteral("正在恢复并保留原有资料，请勿关闭应用…");
  rebuild();
  const QString archive = *_chosenArchive;
  const std::shared_ptr<LibraryBackupService> service = _service;
  // Taken out of _scope now because the reload below also runs when the page is gone; the
  // repository therefore has to outlive the page.
  LocalPackRepository* packs = _scope.packs;
  std::exception_ptr failure;
  try {
    co_await _checkSpace(preview.requiredBytes);
    if (!self) co_return;  // the page closed during the space query
    co_await service->restore(archive, _progressSink());
    // The restore finished on disk; the library screen follows the reload through its change
    // notifications, even when this page is gone by now.
    co_await packs->load();
    if (!self) co_return;  // the page closed while the library reloaded
    // A generated archive shows the library as it was before the restore, so it is dropped and the
    // next export builds a new one.
    co_await _deleteExportFolder();
    if (!self) co_return;
    _preview.reset();
    _chosenArchive.reset();
    _status = QStringLiteral("恢复完成。原有修改已保留，恢复前副本保留在本机。");
  } catch (...) {
    // The preview and the chosen archive stay set after a failure, so the restore can be tried
    // again without a new check.
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) _showError(failure);
  _busy = false;
  rebuild();
}

// Rethrows the stored exception to choose the text by type, so `error` must not be null. The two
// known types carry their own figures or message; anything else is logged and gets a general text.
void LibraryBackupScreen::_showError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const InsufficientSpaceError& e) {
    _error = QStringLiteral("空间不足：预计需要 ") + formatMegabytes(e.needed()) + QStringLiteral("，当前可用 ") +
             formatMegabytes(e.available()) + QStringLiteral("。请先腾出空间。");
  } catch (const LibraryBackupException& e) {
    _error = e.message();
  } catch (...) {
    logCaught(lcBackup, "the library operation");
    _error = QStringLiteral("操作未完成，原素材和录像保持不变。请检查空间后重试。");
  }
}

QStringList LibraryBackupScreen::previewLines() const {
  QStringList lines;
  if (!_preview) return lines;
  // Reads the labels themselves, so the result is what the last rebuild put on the page.
  for (int i = 0; i < _previewLines->count(); ++i) {
    if (auto* label = qobject_cast<QLabel*>(_previewLines->itemAt(i)->widget())) lines << label->text();
  }
  return lines;
}

// Brings the whole state into the widgets and can be called at any time; code that changes a state
// field calls it afterwards. It also deletes and recreates the preview labels, so no pointer to
// one may be kept across a call.
void LibraryBackupScreen::rebuild() {
  const bool usable = !_busy && _service;
  // Matches mayPop, which refuses to leave while a flow is busy.
  _appBar->backButton()->setVisible(!_busy);
  _exportButton->setText(_generatedArchive ? QStringLiteral("保存已生成的备份") : QStringLiteral("导出完整备份"));
  _exportButton->setEnabled(usable);
  _chooseButton->setEnabled(usable);
  _progress->setVisible(_busy);
  const int perMille = progressPerMille();
  if (perMille < 0) {
    _progress->setRange(0, 0);
  } else {
    _progress->setRange(0, 1000);
    _progress->setValue(perMille);
  }
  const QString line = progressLine();
  _progressLabel->setText(line);
  _progressLabel->setVisible(!line.isEmpty());
  // Once idle, the old figures are dropped so that the next flow does not begin with them.
  if (!_busy) _clearProgress();
  _statusLabel->setText(_status);
  _statusLabel->setVisible(!_status.isEmpty());
  _errorLabel->setText(_error);
  _errorLabel->setVisible(!_error.isEmpty());

  // takeAt hands over the layout item but not its widget, so both are deleted; otherwise the old
  // labels would stay in the box.
  while (QLayoutItem* item = _previewLines->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  _previewBox->setVisible(_preview.has_value());
  if (_preview) {
    const BackupPreview& p = *_preview;
    auto add = [this](const QString& text, const char* role = nullptr) {
      auto* label = new QLabel(text, _previewBox);
      label->setWordWrap(true);
      if (role) setTextRole(label, role);
      _previewLines->addWidget(label);
    };
    add(QStringLiteral("备份内：") + QString::number(p.packsInBackup) + QStringLiteral(" 条素材，") +
        QString::number(p.takesInBackup) + QStringLiteral(" 条录像，") + formatMegabytes(p.backupBytes));
    add(QStringLiteral("新增：") + QString::number(p.newPacks) + QStringLiteral(" 条素材，") +
        QString::number(p.newTakes) + QStringLiteral(" 条录像；") + QString::number(p.reusableFiles) +
        QStringLiteral(" 个文件可复用"));
    add(QStringLiteral("预计另需 ") + formatMegabytes(p.requiredBytes) + QStringLiteral("；同ID记录保留当前版本。"));
    // Files are counted too: a backup whose records all exist can still bring back missing media.
    const bool nothingNew = p.newPacks == 0 && p.newTakes == 0 && p.filesToCopy == 0;
    if (p.conflicts.isEmpty() && nothingNew) add(QStringLiteral("当前练习库已包含这份备份，无需重复恢复。"));
    if (!p.conflicts.isEmpty()) add(QStringLiteral("发现同名但内容不同的文件，不能直接合并；当前库未修改。"), "error");
    // Conflicts block the restore as a whole, even when other records are new.
    _restoreButton->setEnabled(!_busy && p.conflicts.isEmpty() && !nothingNew);
  }
  Q_EMIT changed();
}

}  // namespace vantelo
