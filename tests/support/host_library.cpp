/*
 * Builds a pack library on disk through LocalPackRepository and reads packs back straight from its
 * index file. libraryWithOneVideo encodes a clip and hands it to libraryWithVideo, which imports
 * it and returns the root and pack id that packInIndex needs to find the pack again.
 */
#include "support/host_library.h"

#include <QDir>
#include <QFile>

#include "features/media_library/data/repositories/local_pack_repository.h"
#include "media_fixtures.h"
#include "support/test_support.h"

namespace vantelo::test {

HostLibrary libraryWithOneVideo(const QString& home, const QString& title,
                                const std::function<DancePack(const DancePack&)>& prepare) {
  const QString source = QDir(home).filePath(QStringLiteral("source.mp4"));
  runFfmpeg({"-f",   "lavfi",   "-i",        "testsrc2=s=640x360:r=30:d=12",
             "-f",   "lavfi",   "-i",        "sine=frequency=440:sample_rate=48000:duration=12",
             "-c:v", "libx264", "-preset",   "ultrafast",
             "-g",   "30",      "-pix_fmt",  "yuv420p",
             "-c:a", "aac",     "-shortest", source});
  return libraryWithVideo(home, source, title, prepare);
}

HostLibrary libraryWithVideo(const QString& home, const QString& source, const QString& title,
                             const std::function<DancePack(const DancePack&)>& prepare) {
  HostLibrary library;
  library.root = QDir(home).filePath(QStringLiteral("Documents/vantelo"));
  LocalPackRepository::Options options;
  options.root = library.root;
  // The repository lives only for this call: the caller gets the root and the id, not an open
  // repository.
  LocalPackRepository repository(options);
  await(repository.load());
  const DancePack imported = await(repository.importVideo(source, title));
  library.packId = imported.id;
  // packId was taken from the import, so `prepare` has to keep the pack's id; with another id,
  // packInIndex would not find the changed pack under library.packId.
  if (prepare) await(repository.upsert(prepare(imported)));
  return library;
}

std::optional<DancePack> packInIndex(const QString& root, const QString& packId) {
  QFile file(QDir(root).filePath(QString::fromLatin1(LocalPackRepository::kIndexFile)));
  // A file that cannot be opened gives the same nullopt as an undecodable index or an absent pack,
  // so callers cannot tell these apart.
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  try {
    for (const DancePack& pack : LocalPackRepository::decodeIndex(file.readAll())) {
      if (pack.id == packId) return pack;
    }
  } catch (...) {
    // Not readable as an index right now: the caller reads again.
  }
  return std::nullopt;
}

}  // namespace vantelo::test
