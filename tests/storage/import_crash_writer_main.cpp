// Child process of the import crash test: opens the library at ROOT, writes "ready" and imports
// SOURCE once through LocalPackRepository (with covers written by a stand-in for the host's
// thumbnail handler, durably, as the host writes them), then exits 0.
//   storage_import_crash_writer ROOT SOURCE
// Exit status: 0 imported, 3 the load or the import failed (message on stderr).
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <QVariantMap>
#include <cstdio>

#include "core/channel/channel_registry.h"
#include "core/errors.h"
#include "core/fs/durable_file.h"
#include "features/media_library/data/repositories/local_pack_repository.h"
#include "infrastructure/media/thumbnails/video_thumbnail_service.h"

using namespace vantelo;

namespace {

QCoro::Task<QVariant> writeCover(QString method, QVariant arguments) {
  if (method != QStringLiteral("generateThumbnail")) throwNotImplemented(QStringLiteral("vantelo/thumbnails"), method);
  const QString output = arguments.toMap().value(QStringLiteral("outputPath")).toString();
  fs::replaceFileAtomically(output, QByteArray("cover of ") + QFile::encodeName(output),
                            output + QStringLiteral(".0123456789ab.partial"));
  co_return output;
}

QCoro::Task<void> importOnce(LocalPackRepository* packs, QString source) {
  int status = 0;
  try {
    co_await packs->load();
    (void)::write(STDOUT_FILENO, "ready\n", 6);
    co_await packs->importVideo(source, QStringLiteral("练习"));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", errorText(error).toUtf8().constData());
    status = 3;
  }
  QCoreApplication::exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) return 64;
  ChannelRegistry channels;
  channels.setHandler(QStringLiteral("vantelo/thumbnails"), writeCover);
  VideoThumbnailService thumbnails(&channels);
  LocalPackRepository::Options options;
  options.root = QString::fromLocal8Bit(argv[1]);
  options.thumbnails = &thumbnails;
  LocalPackRepository packs(options);
  const QString source = QString::fromLocal8Bit(argv[2]);
  QTimer::singleShot(0, &app, [&packs, source]() { auto task = importOnce(&packs, source); });
  return app.exec();
}
