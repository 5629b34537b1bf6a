// The application's cover service over the real thumbnails handler: import and relocation get
// real covers once the host has registered it.

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/channel/channel_registry.h"
#include "features/media_library/data/repositories/local_pack_repository.h"
#include "infrastructure/media/thumbnails/video_thumbnail_service.h"
#include "media/media_channels.h"
#include "media_fixtures.h"
#include "support/test_support.h"

namespace vantelo {
namespace {

TEST(CoverIntegrationTest, GenerateWritesTheCoverOfThePackThroughTheHost) {
  QTemporaryDir root;
  ChannelRegistry registry;
  media::registerThumbnailsChannel(registry);
  VideoThumbnailService covers(&registry);
  const std::optional<QString> cover = test::await(
      covers.generate(QStringLiteral("pack_1767139200000"), root.path(), test::mediaFixtures().portrait));
  const QString expected = QDir(root.path()).filePath(QStringLiteral("pack_covers/pack_1767139200000.jpg"));
  ASSERT_TRUE(cover);
  EXPECT_EQ(QDir::cleanPath(*cover), QDir::cleanPath(expected));
  QImageReader reader(expected);
  EXPECT_EQ(reader.format(), QByteArray("jpeg"));
  EXPECT_EQ(reader.size(), QSize(288, 512));

  // A file that is no video: the host's error is swallowed, the pack simply has no cover.
  EXPECT_FALSE(test::await(covers.generate(QStringLiteral("pack_2"), root.path(), test::mediaFixtures().notAVideo)));
  EXPECT_FALSE(QFile::exists(QDir(root.path()).filePath(QStringLiteral("pack_covers/pack_2.jpg"))));
}

// The shown size of the JPEG at `path` (empty when there is none).
QSize coverSize(const std::optional<QString>& path) {
  if (!path) return {};
  QImageReader reader(*path);
  return reader.format() == "jpeg" ? reader.size() : QSize();
}

TEST(CoverIntegrationTest, ImportAndRelocationMakeRealCovers) {
  QTemporaryDir dir;
  ChannelRegistry registry;
  media::registerThumbnailsChannel(registry);
  VideoThumbnailService covers(&registry);
  LocalPackRepository::Options options;
  options.root = dir.filePath(QStringLiteral("Documents/vantelo"));
  options.thumbnails = &covers;
  LocalPackRepository repo(options);
  test::await(repo.load());

  const DancePack imported = test::await(repo.importVideo(test::mediaFixtures().landscape, QStringLiteral("Salsa")));
  ASSERT_TRUE(imported.coverPath);
  EXPECT_EQ(QDir::cleanPath(*imported.coverPath),
            QDir::cleanPath(*options.root + QStringLiteral("/pack_covers/") + imported.id + QStringLiteral(".jpg")));
  EXPECT_EQ(coverSize(imported.coverPath), QSize(512, 288));

  // Relocating the main video to the portrait recording replaces the cover with its picture.
  const DancePack moved = test::await(repo.relocateMainVideo(imported.id, test::mediaFixtures().portrait));
  ASSERT_TRUE(moved.coverPath);
  EXPECT_EQ(coverSize(moved.coverPath), QSize(288, 512));
  EXPECT_EQ(QDir(*options.root + QStringLiteral("/pack_covers")).entryList(QDir::Files),
            QStringList{imported.id + QStringLiteral(".jpg")});
}

}  // namespace
}  // namespace vantelo
