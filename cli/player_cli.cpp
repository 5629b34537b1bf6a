// vantelo-cli media probe VIDEO   (also as vantelo-cli player probe VIDEO)
// Opens the file through the application's player adapter (on the mpv player component) and
// prints {"durationMs":…,"width":…,"height":…,"playable":true}. When the adapter cannot open
// it, "unplayable: " + its message (for example "视频文件为空：" + path) goes to stderr and the
// exit status is 2.
// Built into the player module that vantelo-cli opens for these commands (player_module.cpp);
// the module's two exported functions are the commands.

#include <QCoreApplication>
#include <QTimer>
#include <exception>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "cli_support.h"
#include "core/channel/channel_registry.h"
#include "core/errors.h"
#include "infrastructure/media/playback/video_player_adapter.h"
#include "mpv_video_player_factory.h"
#include "playback_timing_component.h"

namespace {

QCoro::Task<void> probe(QString path, int* status) {
  vantelo::ChannelRegistry channels;
  vantelo::registerPlaybackTimingComponent(channels);
  vantelo::MpvVideoPlayerOptions options;
  options.engine.extra = {{QStringLiteral("ao"), QStringLiteral("null")}};
  options.render = vantelo::MpvRenderMode::software;
  vantelo::MpvVideoPlayerFactory factory(options);
  vantelo::VideoPlayerAdapter adapter(std::nullopt, &factory, &channels);
  std::optional<QString> failure;
  try {
    co_await adapter.open(path);
  } catch (const std::exception& error) {
    failure = adapter.lastError().value_or(vantelo::errorText(error));
  }
  if (failure) {
    *status = vantelo::cli::reportFailure(vantelo::cli::CliError(QStringLiteral("unplayable"), *failure));
  } else {
    const QSize size = adapter.component() ? adapter.component()->value().size : QSize();
    nlohmann::ordered_json out;
    out["durationMs"] = std::chrono::duration_cast<std::chrono::milliseconds>(adapter.duration()).count();
    out["width"] = size.width();
    out["height"] = size.height();
    out["playable"] = true;
    vantelo::cli::printOut(QString::fromStdString(out.dump()));
    *status = 0;
  }
  co_await adapter.release();
  QCoreApplication::exit(*status);
}

}  // namespace

namespace {

int runMediaProbe(const QStringList& args) {
  if (args.size() != 1) return vantelo::cli::usageError(QStringLiteral("usage: vantelo-cli media probe VIDEO"));
  int status = 1;
  const QString path = args.first();
  QTimer::singleShot(0, [&] { probe(path, &status); });
  QCoreApplication::exec();
  return status;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int vantelo_cli_media_probe(const QStringList& args) {
  try {
    return runMediaProbe(args);
  } catch (const std::exception& error) {
    return vantelo::cli::reportFailure(error);
  }
}

extern "C" __attribute__((visibility("default"))) int vantelo_cli_player(const QStringList& argsIn) {
  QStringList args = argsIn;
  if (vantelo::cli::helpRequested(args))
    return vantelo::cli::printUsage(QStringLiteral("usage: vantelo-cli player probe VIDEO"));
  if (args.isEmpty() || args.takeFirst() != QLatin1String("probe"))
    return vantelo::cli::usageError(QStringLiteral("usage: vantelo-cli player probe VIDEO"));
  try {
    return runMediaProbe(args);
  } catch (const std::exception& error) {
    return vantelo::cli::reportFailure(error);
  }
}
