// vantelo-cli library: the pack library from the command line, through the same repository the
// application uses (load with migration and repair, write protection, atomic index writes).
//   library list                          the packs as one compact JSON array
//   library import [--title T] FILE       imports a video, prints the new pack
//   library rename PACK_ID TITLE          prints the renamed pack
//   library delete [--keep-takes] PACK_ID removes the pack (and its takes' records; their
//                                         recordings too unless --keep-takes)
// Every command takes --root DIR (default: the normal storage root) and opens the library as the
// program's start does (cli::openLibrary). Errors: "code: message" on stderr, exit status 2;
// a library another process keeps locked: "library_busy: …".
#include <QFileInfo>
#include <QStringList>
#include <exception>

#include "cli_await.h"
#include "cli_support.h"
#include "terminal_progress.h"
#include "core/channel/channel_registry.h"
#include "core/errors.h"
#include "core/fs/paths.h"
#include "core/json/json_io.h"
#include "features/media_library/data/library_messages.h"
#include "features/media_library/data/repositories/local_pack_repository.h"
#include "features/recording/data/local_take_repository.h"
#include "infrastructure/media/probe/channel_video_probe.h"
#include "infrastructure/media/thumbnails/video_thumbnail_service.h"
#include "media/media_channels.h"

namespace vantelo {

namespace {

constexpr const char* kUsage =
    "usage: vantelo-cli library {list | import [--title T] FILE | rename PACK_ID TITLE | "
    "delete [--keep-takes] PACK_ID} [--root DIR]";

QString jsonLine(const Json& value) { return QString::fromStdString(dumpJson(value)); }

// Removes "NAME VALUE" from args; absent when the option is not there.
std::optional<QString> takeOption(QStringList& args, const QString& name) {
  const int at = args.indexOf(name);
  if (at < 0) return std::nullopt;
  if (at + 1 >= args.size()) throw ArgumentError(name + QStringLiteral(" needs a value"));
  const QString value = args.at(at + 1);
  args.remove(at, 2);
  return value;
}

bool takeFlag(QStringList& args, const QString& name) { return args.removeAll(name) > 0; }

int run(QStringList args) {
  if (cli::helpRequested(args)) return cli::printUsage(QString::fromLatin1(kUsage));
  const std::optional<QString> root = cli::takeRootOption(args);
  if (args.isEmpty()) return cli::usageError(QString::fromLatin1(kUsage));
  const QString command = args.takeFirst();
  static const QStringList kCommands{QStringLiteral("list"), QStringLiteral("import"), QStringLiteral("rename"),
                                     QStringLiteral("delete")};
  if (!kCommands.contains(command)) return cli::usageError(QString::fromLatin1(kUsage));
  cli::openLibrary(root);

  // No host in a command-line process: covers are not made (the application adds them later).
  VideoThumbnailService thumbnails(nullptr);
  // A picked video is checked by the host's own handler, as in the application.
  ChannelRegistry hostMedia;
  media::registerThumbnailsChannel(hostMedia);
  LocalPackRepository::Options options;
  options.root = root;
  options.thumbnails = &thumbnails;
  options.videoProbe = channelVideoProbe(&hostMedia);
  LocalPackRepository packs(options);

  if (command == QStringLiteral("list")) {
    if (!args.isEmpty()) return cli::usageError(QString::fromLatin1(kUsage));
    cli::awaitTask(packs.load());
    Json list = Json::array();
    for (const DancePack& pack : packs.packs()) list.push_back(pack.toJson());
    cli::printOut(jsonLine(list));
    return 0;
  }
  if (command == QStringLiteral("import")) {
    const QString title = takeOption(args, QStringLiteral("--title")).value_or(QString());
    if (args.size() != 1) return cli::usageError(QString::fromLatin1(kUsage));
    const QString source = path::absolute(args.front());
    // Only a missing file is "not found"; anything else that exists (a folder, a device, a pipe)
    // goes to the import, which refuses it as a video it cannot read.
    if (!QFileInfo::exists(source)) {
      throw cli::CliError(QStringLiteral("not_found"), QString::fromUtf8(kSourceVideoMissing) + source);
    }
    cli::awaitTask(packs.load());
    const DancePack pack = cli::awaitTask(
        packs.importVideo(source, title, cli::terminalProgress(QStringLiteral("复制视频"))));
    cli::printOut(jsonLine(pack.toJson()));
    return 0;
  }
  if (command == QStringLiteral("rename")) {
    if (args.size() != 2) return cli::usageError(QString::fromLatin1(kUsage));
    cli::awaitTask(packs.load());
    const std::optional<DancePack> pack = cli::awaitTask(packs.rename(args[0], args[1]));
    if (!pack) throw cli::CliError(QStringLiteral("not_found"), QString::fromUtf8(kPackNotFound) + args[0]);
    cli::printOut(jsonLine(pack->toJson()));
    return 0;
  }
  if (command == QStringLiteral("delete")) {
    const bool keepTakes = takeFlag(args, QStringLiteral("--keep-takes"));
    if (args.size() != 1) return cli::usageError(QString::fromLatin1(kUsage));
    const QString id = args.front();
    cli::awaitTask(packs.load());
    if (!packs.byId(id)) throw cli::CliError(QStringLiteral("not_found"), QString::fromUtf8(kPackNotFound) + id);
    cli::awaitTask(packs.deletePack(id));
    // As the library screen does: the pack's takes leave the take index right after.
    LocalTakeRepository::Options takeOptions;
    takeOptions.root = root;
    LocalTakeRepository takes(takeOptions);
    cli::awaitTask(takes.deleteForPack(id, !keepTakes));
    return 0;
  }
  return cli::usageError(QString::fromLatin1(kUsage));
}

}  // namespace

}  // namespace vantelo

int runCliLibrary(const QStringList& args) {
  try {
    return vantelo::run(args);
  } catch (const std::exception& error) {
    return vantelo::cli::reportFailure(error);
  }
}
