// vantelo-cli media extract-wav VIDEO [--max-sec S] [--sample-rate R]
// vantelo-cli media thumbnail VIDEO OUT.jpg
// vantelo-cli media probe VIDEO            (the player's probe, see player_cli.cpp)
// vantelo-cli media check VIDEO            (the library's check of a picked video: "true", or
//                                          "not_playable: why" with exit status 2)
// Calls the host's own channel handlers ("vantelo/beats", "vantelo/thumbnails") and prints the
// path they answer; a channel error goes to stderr as "code: message" with exit status 2.
#include "cli_support.h"
#include "core/channel/channel_registry.h"
#include "core/errors.h"
#include "media/media_channels.h"

#include <QCoreApplication>
#include <QTimer>
#include <QVariantMap>
#include <exception>
#include <qcoro/qcorotask.h>

namespace {

const char* const kUsage =
    "usage: vantelo-cli media extract-wav VIDEO [--max-sec S] [--sample-rate R]\n"
    "       vantelo-cli media thumbnail VIDEO OUT.jpg\n"
    "       vantelo-cli media probe VIDEO\n"
    "       vantelo-cli media check VIDEO";

QCoro::Task<void> callAndPrint(vantelo::ChannelRegistry* registry, QString channel, QString method, QVariantMap args,
                               int* status) {
  try {
    const QVariant reply = co_await registry->invoke(channel, method, args);
    vantelo::cli::printOut(reply.toString());
    *status = 0;
  } catch (const std::exception& error) {
    *status = vantelo::cli::reportFailure(error);
  }
  QCoreApplication::exit(*status);
}

// Removes "NAME VALUE" from args; the value as a number, or nullopt when absent. A value that
// is not a number is a usage error (ok = false).
std::optional<double> takeNumber(QStringList& args, const QString& name, bool* ok) {
  const int at = args.indexOf(name);
  if (at < 0) return std::nullopt;
  if (at + 1 >= args.size()) {
    *ok = false;
    return std::nullopt;
  }
  bool parsed = false;
  const double value = args.at(at + 1).toDouble(&parsed);
  args.remove(at, 2);
  if (!parsed) *ok = false;
  return value;
}

int run(vantelo::ChannelRegistry& registry, const QString& channel, const QString& method, const QVariantMap& args) {
  int status = 1;
  QTimer::singleShot(0, [&] { callAndPrint(&registry, channel, method, args, &status); });
  QCoreApplication::exec();
  return status;
}

}  // namespace

// Opens the file through the player adapter (player_cli.cpp).
int runMediaProbe(const QStringList& args);

int runCliMedia(const QStringList& argsIn) {
  QStringList args = argsIn;
  const QString usage = QString::fromUtf8(kUsage);
  if (vantelo::cli::helpRequested(args)) return vantelo::cli::printUsage(usage);
  if (args.isEmpty()) return vantelo::cli::usageError(usage);
  const QString command = args.takeFirst();
  if (command == QLatin1String("probe")) return runMediaProbe(args);
  vantelo::ChannelRegistry registry;
  if (command == QLatin1String("extract-wav")) {
    bool ok = true;
    const std::optional<double> maxSec = takeNumber(args, QStringLiteral("--max-sec"), &ok);
    const std::optional<double> sampleRate = takeNumber(args, QStringLiteral("--sample-rate"), &ok);
    if (!ok || args.size() != 1) return vantelo::cli::usageError(usage);
    QVariantMap call{{QStringLiteral("videoPath"), args[0]}};
    if (maxSec) call.insert(QStringLiteral("maxSec"), *maxSec);
    if (sampleRate) call.insert(QStringLiteral("sampleRate"), *sampleRate);
    vantelo::media::registerBeatsChannel(registry);
    return run(registry, vantelo::media::kBeatsChannel, QStringLiteral("extractWav"), call);
  }
  if (command == QLatin1String("thumbnail")) {
    if (args.size() != 2) return vantelo::cli::usageError(usage);
    vantelo::media::registerThumbnailsChannel(registry);
    return run(registry, vantelo::media::kThumbnailsChannel, QStringLiteral("generateThumbnail"),
               QVariantMap{{QStringLiteral("videoPath"), args[0]}, {QStringLiteral("outputPath"), args[1]}});
  }
  if (command == QLatin1String("check")) {
    if (args.size() != 1) return vantelo::cli::usageError(usage);
    vantelo::media::registerThumbnailsChannel(registry);
    return run(registry, vantelo::media::kThumbnailsChannel, QStringLiteral("probeVideo"),
               QVariantMap{{QStringLiteral("videoPath"), args[0]}});
  }
  return vantelo::cli::usageError(usage);
}
