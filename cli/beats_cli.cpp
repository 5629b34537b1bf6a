// vantelo-cli beats analyze FILE [--max-sec S]
// Prints the on-device tempo analysis of FILE as the beat-file JSON map: a WAV file (16-bit PCM)
// is analysed directly; any other file is treated as a video whose sound track the host's
// extractor turns into a temporary WAV first, exactly as the practice screen does. On a terminal
// a progress line on standard error shows how far the analysis got.
#include "cli_support.h"
#include "core/channel/channel_registry.h"
#include "core/errors.h"
#include "core/json/json_io.h"
#include "features/practice/application/services/beat_analysis_service.h"
#include "features/practice/application/services/beat_messages.h"
#include "infrastructure/analysis/local_bpm_analyzer.h"
#include "media/media_channels.h"
#include "terminal_progress.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <exception>
#include <qcoro/qcorotask.h>

namespace {

// The progress line's label, on a terminal only (scripts see nothing but the JSON).
const QString kAnalysing = QStringLiteral("分析节拍");

// A failed analysis: a channel's error keeps its code (the extractor's reply), any other is
// reported as "analysis_failed" with its text.
int reportAnalysisFailure(const std::exception& error) {
  if (dynamic_cast<const vantelo::PlatformException*>(&error) != nullptr) return vantelo::cli::reportFailure(error);
  const auto* own = dynamic_cast<const vantelo::VanteloError*>(&error);
  const QString message = own ? own->message() : vantelo::errorText(error);
  return vantelo::cli::reportFailure(vantelo::cli::CliError(QStringLiteral("analysis_failed"), message));
}

QCoro::Task<void> analyzeVideo(vantelo::ChannelRegistry* registry, QString path, int* status) {
  try {
    const vantelo::BeatAnalysisService service(registry);
    QCoro::Task<vantelo::Json> analysis = service.analyzeVideo(path, vantelo::cli::terminalShareProgress(kAnalysing));
    const vantelo::Json result = co_await std::move(analysis);
    vantelo::cli::printOut(QString::fromStdString(vantelo::dumpJson(result)));
    *status = 0;
  } catch (const std::exception& error) {
    *status = reportAnalysisFailure(error);
  }
  QCoreApplication::exit(*status);
}

bool looksLikeWav(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = f.read(12);
  return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

}  // namespace

int runCliBeats(const QStringList& argsIn) {
  QStringList args = argsIn;
  const QString usage = QStringLiteral("usage: vantelo-cli beats analyze FILE [--max-sec SECONDS]");
  if (vantelo::cli::helpRequested(args)) return vantelo::cli::printUsage(usage);
  double maxSec = vantelo::BeatAnalysisService::kMaxSec;
  const int at = args.indexOf(QStringLiteral("--max-sec"));
  if (at >= 0) {
    bool ok = false;
    maxSec = at + 1 < args.size() ? args.at(at + 1).toDouble(&ok) : 0;
    if (!ok || !(maxSec > 0)) return vantelo::cli::usageError(usage);
    args.remove(at, 2);
  }
  if (args.size() != 2 || args[0] != QLatin1String("analyze")) return vantelo::cli::usageError(usage);
  const QString path = args[1];
  if (!QFileInfo(path).isFile()) {
    return vantelo::cli::reportFailure(
        vantelo::cli::CliError(QStringLiteral("not_found"), vantelo::kBeatVideoNotFound));
  }
  if (looksLikeWav(path)) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
      return vantelo::cli::reportFailure(vantelo::FileSystemError(f.errorString(), path));
    }
    try {
      const vantelo::Json result = vantelo::LocalBpmAnalyzer::analyzeWavBytes(
          f.readAll(), maxSec, vantelo::cli::terminalShareProgress(kAnalysing));
      vantelo::cli::printOut(QString::fromStdString(vantelo::dumpJson(result)));
    } catch (const std::exception& error) {
      return reportAnalysisFailure(error);
    }
    return 0;
  }
  vantelo::ChannelRegistry registry;
  vantelo::media::registerBeatsChannel(registry);
  int status = 1;
  QTimer::singleShot(0, [&] { analyzeVideo(&registry, path, &status); });
  QCoreApplication::exec();
  return status;
}
