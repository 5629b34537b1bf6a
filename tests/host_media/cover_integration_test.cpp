// The application's cover service over the real thumbnails handler: import and relocation get
// real covers once the host has registered it.

#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/channel/channel_registry.h"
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
  const std::optional<QString> cover =
      test::await(covers.generate(QStringLiteral("pack_1767139200000"), root.path(), test::mediaFixtures().portrait));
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

}  // namespace
}  // namespace vantelo
