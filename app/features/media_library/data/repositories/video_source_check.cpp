/*
 * Checks a picked video in two stages, first the file itself on a worker, then the optional probe,
 * and reports each refusal as a StateError.
 */
#include "features/media_library/data/repositories/video_source_check.h"

#include <QDebug>
#include <QFileInfo>

#include "core/async/worker.h"
#include "core/errors.h"
#include "core/fs/durable_file.h"
#include "features/media_library/data/library_messages.h"

namespace vantelo {

namespace {
// The worker hands back a kind instead of throwing, so the messages and the log line are made
// after the await.
enum class SourceKind { missing, notVideoFile, file };
}  // namespace

QCoro::Task<void> checkVideoSource(QString path, VideoProbe probe) {
  auto inspect = [path]() {
    if (path.isEmpty() || !QFileInfo::exists(path)) return SourceKind::missing;
    // Links followed; -1 for anything but a regular file.
    return fs::fileSize(path) > 0 ? SourceKind::file : SourceKind::notVideoFile;
  };
  const SourceKind kind = co_await runOnWorker(std::move(inspect));
  if (kind == SourceKind::missing) throw StateError(QString::fromUtf8(kSourceVideoMissing) + path);
  const QString unreadable = QString::fromUtf8(kUnreadableVideoMessage);
  if (kind == SourceKind::notVideoFile) {
    qWarning().noquote() << QStringLiteral("Refused a picked video that is not a regular file with content:") << path;
    throw StateError(unreadable);
  }
  // Without a probe, a non-empty regular file is accepted as it is.
  if (!probe) co_return;
  QString reason;
  try {
    co_await probe(path);
    // Leaving from inside the try means the code below the handlers runs only after a failed
    // probe, with `reason` filled in.
    co_return;
  } catch (const std::exception& error) {
    reason = errorText(error);
  } catch (...) {
    reason = QStringLiteral("unknown error");
  }
  qWarning().noquote() << QStringLiteral("Refused a picked video that cannot be played:") << path << reason;
  throw StateError(unreadable);
}

}  // namespace vantelo
