// vantelo-cli takes: the take index from the command line, through the same repository the
// application uses (the library is opened as the program's start opens it, and interrupted
// saves are finished first).
//   takes list PACK_ID    the pack's takes, newest first, as one compact JSON array
// Takes --root DIR (default: the normal storage root). Errors: "code: message" on stderr, exit 2.
#include <QStringList>
#include <exception>

#include "cli_await.h"
#include "cli_support.h"
#include "core/errors.h"
#include "core/json/json_io.h"
#include "features/recording/data/local_take_repository.h"
#include "features/recording/data/practice_take_dto.h"

namespace vantelo {

namespace {

constexpr const char* kUsage = "usage: vantelo-cli takes list PACK_ID [--root DIR]";

int run(QStringList args) {
  if (cli::helpRequested(args)) return cli::printUsage(QString::fromLatin1(kUsage));
  const std::optional<QString> root = cli::takeRootOption(args);
  if (args.size() != 2 || args[0] != QStringLiteral("list")) return cli::usageError(QString::fromLatin1(kUsage));
  cli::openLibrary(root);
  LocalTakeRepository::Options options;
  options.root = root;
  LocalTakeRepository takes(options);
  const QList<PracticeTake> listed = cli::awaitTask(takes.listForPack(args[1]));
  Json list = Json::array();
  for (const PracticeTake& take : listed) list.push_back(PracticeTakeDto::encode(take));
  cli::printOut(QString::fromStdString(dumpJson(list)));
  return 0;
}

}  // namespace

}  // namespace vantelo

int runCliTakes(const QStringList& args) {
  try {
    return vantelo::run(args);
  } catch (const std::exception& error) {
    return vantelo::cli::reportFailure(error);
  }
}
