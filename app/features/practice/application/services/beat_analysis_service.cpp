#include "features/practice/application/services/beat_analysis_service.h"

#include "core/async/worker.h"
#include "core/channel/method_channel.h"
#include "core/errors.h"
#include "features/practice/application/services/beat_messages.h"
#include "infrastructure/analysis/local_bpm_analyzer.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <exception>
#include <memory>
#include <qcoro/qcorosignal.h>

namespace vantelo {

namespace {

const QString kChannel = QStringLiteral("vantelo/beats");

// The host's extraction in flight: settled once, by its answer or by the timeout. An answer that
// comes after the timeout still names a file, which is then deleted.
class PendingExtract : public QObject {
  Q_OBJECT
 public:
  PendingExtract() {
    _timer.setSingleShot(true);
    QObject::connect(&_timer, &QTimer::timeout, this, [this] {
      if (done) return;
      timedOut = true;
      Q_EMIT settled();
    });
  }
  void startTimer(std::chrono::milliseconds timeout) { _timer.start(timeout); }
  void finish() {
    done = true;
    _timer.stop();
    if (timedOut) {
      const QString late = value.toString();
      if (!late.isEmpty()) QFile::remove(late);
      return;
    }
    Q_EMIT settled();
  }

  bool done = false;
  bool timedOut = false;
  QVariant value;
  std::exception_ptr error;

 Q_SIGNALS:
  void settled();

 private:
  QTimer _timer;
};

// Not awaited by anyone: it records its own outcome in `pending` (held by value, so it stays
// alive after the caller gave up at the timeout).
QCoro::Task<void> runExtract(ChannelRegistry* registry, QVariantMap args, std::shared_ptr<PendingExtract> pending) {
  try {
    const MethodChannel channel(kChannel, registry);
    QCoro::Task<QVariant> call = channel.invokeMethod(QStringLiteral("extractWav"), args);
    pending->value = co_await std::move(call);
  } catch (...) {
    pending->error = std::current_exception();
  }
  pending->finish();
}

void removeQuietly(const QString& path) {
  if (!path.isEmpty()) QFile::remove(path);
}

}  // namespace

BeatAnalysisService::BeatAnalysisService(ChannelRegistry* registry, std::chrono::milliseconds extractTimeout)
    : _registry(registry), _extractTimeout(extractTimeout) {}

QCoro::Task<Json> BeatAnalysisService::analyzeVideo(QString videoPath, ProgressSink progress) const {
  if (!QFileInfo(videoPath).isFile()) throw StateError(kBeatVideoNotFound);
  constexpr qint64 kTotal = LocalBpmAnalyzer::kProgressTotal;
  constexpr qint64 kExtracted = kTotal / 10;
  if (progress) progress(0, kTotal);
  ChannelRegistry* registry = _registry;
  const std::chrono::milliseconds timeout = _extractTimeout;
  QString wavPath;
  try {
    QVariantMap args;
    args.insert(QStringLiteral("videoPath"), videoPath);
    args.insert(QStringLiteral("maxSec"), kMaxSec);
    args.insert(QStringLiteral("sampleRate"), kSampleRate);
    auto pending = std::make_shared<PendingExtract>();
    runExtract(registry, args, pending);
    if (!pending->done) {
      pending->startTimer(timeout);
      auto settled = qCoro(pending.get(), &PendingExtract::settled);
      co_await std::move(settled);
    }
    if (pending->timedOut) throw StateError(QStringLiteral("抽音频超时，请使用点拍或手填BPM"));
    if (pending->error) std::rethrow_exception(pending->error);
    if (pending->value.typeId() == QMetaType::QString) wavPath = pending->value.toString();
    if (wavPath.isEmpty()) throw StateError(QStringLiteral("没有提取到音频，请使用点拍或手填BPM"));

    if (progress) progress(kExtracted, kTotal);
    // The analysis's own thousandths fill the rest after the extraction's tenth; the total
    // waits for the temporary WAV to be gone.
    ProgressSink analysed;
    if (progress) {
      analysed = [progress](qint64 done, qint64 total) {
        const qint64 share = total > 0 ? kExtracted + done * (kTotal - kExtracted) / total : kExtracted;
        progress(progressBeforeTheEnd(share, kTotal), kTotal);
      };
    }
    // Reading and analysis both run on the worker: it gets the path and the sink by value,
    // shares nothing else and hands back the result map.
    auto work = [path = wavPath, analysed]() {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) {
        throw FileSystemError(QStringLiteral("Cannot open file"), path);
      }
      QVariantMap input;
      input.insert(QStringLiteral("bytes"), file.readAll());
      input.insert(QStringLiteral("maxSec"), kMaxSec);
      return LocalBpmAnalyzer::analyzeInWorker(input, analysed);
    };
    QCoro::Task<Json> analysis = runOnWorker(std::move(work));
    Json result = co_await std::move(analysis);
    removeQuietly(wavPath);
    if (progress) progress(kTotal, kTotal);
    co_return result;
  } catch (const MissingPluginException&) {
    removeQuietly(wavPath);
    throw StateError(QStringLiteral("此版本未接入音频分析，请使用点拍或手填BPM"));
  } catch (const PlatformException& e) {
    removeQuietly(wavPath);
    const QString detail = e.message().isEmpty() ? e.code() : e.message();
    throw StateError(QStringLiteral("抽音频失败：") + detail);
  } catch (...) {
    removeQuietly(wavPath);
    throw;
  }
}

}  // namespace vantelo

#include "beat_analysis_service.moc"
