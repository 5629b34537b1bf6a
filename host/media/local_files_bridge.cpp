#include "media/local_files_bridge.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QFileDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QWidget>

#include "core/async/worker.h"
#include "core/channel/channel_registry.h"
#include "core/errors.h"
#include "core/fs/durable_file.h"
#include "core/fs/file_copy.h"
#include "core/fs/file_lock.h"
#include "core/ports/file_dialog_port.h"
#include "media/channel_arguments.h"

#ifndef VANTELO_VERSION
#define VANTELO_VERSION ""
#endif
#ifndef VANTELO_BUILD
#define VANTELO_BUILD ""
#endif

namespace vantelo::media {

namespace {

PlatformException exportError(const char* code, const QString& message) {
  return PlatformException(QString::fromLatin1(code), message);
}

PlatformException busyError() { return exportError("busy", QStringLiteral("请关闭其他文件窗口后重试")); }
PlatformException argumentsError() { return exportError("arguments", QStringLiteral("没有可导出的备份")); }
PlatformException sourceError() { return exportError("source", QStringLiteral("备份文件不可用，请重新生成")); }
PlatformException failedError() { return exportError("export_failed", QStringLiteral("保存备份失败，原资料保持不变")); }

// The source with links resolved when it is a regular file inside the real home folder.
std::optional<QString> checkedSource(const QString& path, const QString& homePath) {
  const QString source = QFileInfo(path).canonicalFilePath();
  QString home = QFileInfo(homePath).canonicalFilePath();
  if (source.isEmpty() || home.isEmpty()) return std::nullopt;
  if (!home.endsWith(QLatin1Char('/'))) home += QLatin1Char('/');
  if (!source.startsWith(home)) return std::nullopt;
  struct stat st {};
  if (::stat(QFile::encodeName(source).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return source;
}

const QString kScratchCopy = QStringLiteral("vantelo-export.partial");

// Scratch folders that exports to this folder left when they were killed before their rename.
// The copy holds its file while it writes (file_lock.h), so a copy nobody holds is abandoned.
// Only folders with the scratch name and nothing in them but the copy go.
void removeAbandonedScratch(const QString& folder) {
  static const QRegularExpression scratchName(QStringLiteral("^\\.vantelo-export-[A-Za-z0-9]{6}$"));
  const QStringList names = QDir(folder).entryList({QStringLiteral(".vantelo-export-*")},
                                                   QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
  for (const QString& name : names) {
    if (!scratchName.match(name).hasMatch()) continue;
    const QString scratch = QDir(folder).filePath(name);
    const QStringList inside = QDir(scratch).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                       QDir::NoDotAndDotDot);
    if (inside != QStringList{kScratchCopy} || !fs::removeIfIdle(QDir(scratch).filePath(kScratchCopy))) continue;
    if (::rmdir(QFile::encodeName(scratch).constData()) != 0) {
      qWarning("cannot remove the scratch folder of an interrupted export: %s", qPrintable(scratch));
    }
  }
}

// Copies `source` into a fresh folder beside `target` (the same volume, so the rename is
// atomic), then renames the complete copy onto `target`: the target holds its old content
// until the new one is whole and flushed, whatever fails.
void copyReplacing(const QString& source, const QString& target,
                   const std::function<void(const QString&, const QString&)>& copy) {
  const QString folder = QFileInfo(target).absolutePath();
  removeAbandonedScratch(folder);
  QByteArray pattern = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".vantelo-export-XXXXXX")));
  if (!::mkdtemp(pattern.data())) throwErrno(QStringLiteral("Cannot create folder"), folder);
  const QString scratch = QFile::decodeName(pattern);
  const QString partial = QDir(scratch).filePath(kScratchCopy);
  try {
    copy(source, partial);
    fs::renameDurably(partial, target);
  } catch (...) {
    ::unlink(QFile::encodeName(partial).constData());
    ::rmdir(pattern.constData());
    throw;
  }
  ::rmdir(pattern.constData());  // empty now; a failure to remove it is ignored
}

// Clears the busy flag on every ending of an export (cancel, success, failure).
struct BusyRelease {
  bool* flag;
  ~BusyRelease() { *flag = false; }
};

}  // namespace

LocalFilesOptions LocalFilesOptions::defaults() {
  LocalFilesOptions options;
  options.version = QStringLiteral(VANTELO_VERSION);
  options.build = QStringLiteral(VANTELO_BUILD);
  options.documentsPath = [] { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); };
  options.homePath = [] { return QDir::homePath(); };
  options.copy = [](const QString& source, const QString& target) { fs::copyFile(source, target, true); };
  return options;
}

LocalFilesBridge::LocalFilesBridge(QWidget* window, std::shared_ptr<FileDialogPort> dialogs, LocalFilesOptions options)
    : _window(window), _dialogs(std::move(dialogs)), _options(std::move(options)) {}

QCoro::Task<QVariant> LocalFilesBridge::handle(std::shared_ptr<LocalFilesBridge> self, QString method,
                                               QVariant arguments) {
  if (method == QStringLiteral("appInfo")) co_return self->appInfo();
  if (method == QStringLiteral("availableSpace")) co_return co_await availableSpace(self);
  if (method == QStringLiteral("exportFile")) co_return co_await exportFile(self, std::move(arguments));
  throwNotImplemented(kLocalFilesChannel, method);
}

QVariantMap LocalFilesBridge::appInfo() const {
  return QVariantMap{
      {QStringLiteral("version"), _options.version},
      {QStringLiteral("build"), _options.build},
      {QStringLiteral("platform"), QStringLiteral("Linux")},
      {QStringLiteral("osVersion"), osVersionDescription()},
  };
}

QCoro::Task<QVariant> LocalFilesBridge::availableSpace(std::shared_ptr<LocalFilesBridge> self) {
  const QString documents = self->_options.documentsPath ? self->_options.documentsPath() : QString();
  auto measure = [documents] { return availableBytes(documents); };
  const std::optional<qint64> bytes = co_await runOnWorker(std::move(measure));
  QVariantMap reply;
  if (bytes) reply.insert(QStringLiteral("availableBytes"), *bytes);
  co_return reply;
}

bool LocalFilesBridge::windowUnavailable() const {
  if (!_window) return true;
  // A platform file dialog already attached to the window (another open or save dialog): a
  // second one would stack on it. The application's own panels are part of its page, as they
  // are drawn inside the window, and do not count.
  const auto dialogs = _window->findChildren<QFileDialog*>();
  for (const QFileDialog* dialog : dialogs) {
    if (dialog->isVisible()) return true;
  }
  return false;
}

QCoro::Task<QVariant> LocalFilesBridge::exportFile(std::shared_ptr<LocalFilesBridge> self, QVariant arguments) {
  if (self->_busy || self->windowUnavailable()) throw busyError();
  const std::optional<QVariantMap> map = argumentMap(arguments);
  const std::optional<QString> path = map ? textArgument(*map, QStringLiteral("path")) : std::nullopt;
  if (!path) throw argumentsError();
  const std::optional<QString> source = checkedSource(*path,
                                                      self->_options.homePath ? self->_options.homePath() : QString());
  if (!source) throw sourceError();

  self->_busy = true;
  BusyRelease release{&self->_busy};
  SaveFileRequest request;
  request.suggestedName = QFileInfo(*source).fileName();
  const std::optional<QString> target = co_await self->_dialogs->chooseSaveLocation(request);
  if (!target || target->isEmpty()) co_return false;

  bool failed = false;
  try {
    auto work = [source = *source, target = *target, copy = self->_options.copy] {
      copyReplacing(source, target, copy);
    };
    co_await runOnWorker(std::move(work));
  } catch (const std::exception&) {
    failed = true;
  }
  if (failed) throw failedError();
  co_return true;
}

void registerLocalFilesChannel(ChannelRegistry& registry, QWidget* window, std::shared_ptr<FileDialogPort> dialogs) {
  auto bridge = std::make_shared<LocalFilesBridge>(window, std::move(dialogs));
  registry.setHandler(kLocalFilesChannel, [bridge](QString method, QVariant arguments) {
    return LocalFilesBridge::handle(bridge, std::move(method), std::move(arguments));
  });
}

QString osVersionDescription() {
  const QString pretty = QSysInfo::prettyProductName();
  struct utsname names {};
  const QString kernel = ::uname(&names) == 0 ? QString::fromLocal8Bit(names.release) : QSysInfo::kernelVersion();
  if (kernel.isEmpty()) return pretty;
  return pretty + QStringLiteral(" (kernel ") + kernel + QStringLiteral(")");
}

std::optional<qint64> availableBytes(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  // The documents folder may not exist yet: its volume is that of its nearest existing parent.
  QString existing = QFileInfo(path).absoluteFilePath();
  while (!QFileInfo::exists(existing)) {
    const QString parent = QFileInfo(existing).absolutePath();
    if (parent == existing) return std::nullopt;
    existing = parent;
  }
  struct statvfs info {};
  if (::statvfs(QFile::encodeName(existing).constData(), &info) != 0) return std::nullopt;
  return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
}

}  // namespace vantelo::media
