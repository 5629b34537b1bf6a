// The library refuses what is no video before copying anything: import, relocating the main
// video and adding an angle, with the host's real probe behind the application's port.

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/channel/channel_registry.h"
#include "core/errors.h"
#include "features/media_library/data/repositories/local_pack_repository.h"
#include "features/media_library/data/repositories/video_source_check.h"
#include "infrastructure/media/probe/channel_video_probe.h"
#include "media/media_channels.h"
#include "media_fixtures.h"
#include "support/test_support.h"

namespace vantelo {
namespace {

// Feeds inputs that are not videos to a repository and checks that it turns them down without a
// trace, then checks that real videos get through. SetUp builds a library holding one imported
// pack and creates the parameter's bad input; the parameterised tests pass that input to one
// operation through expectRefused, which compares the files and the packs before and after. The
// probe works through the thumbnails channel, so the channel is registered before the first
// import. The last test builds its own repository and takes one pack through import, relocation
// and a new angle.
class VideoSourceProbe : public ::testing::TestWithParam<test::NotAVideoCase> {
 protected:
  void SetUp() override {
    test::mediaFixtures();
    media::registerThumbnailsChannel(registry);
    LocalPackRepository::Options options;
    options.root = dir.filePath(QStringLiteral("Documents/vantelo"));
    options.videoProbe = channelVideoProbe(&registry);
    root = *options.root;
    repo = std::make_unique<LocalPackRepository>(options);
    test::await(repo->load());
    // A library with one pack, so that a refusal has something to leave as it was.
    pack = test::await(repo->importVideo(test::mediaFixtures().landscape, QStringLiteral("Salsa")));
    // The input is made beside the library root, not under it, so creating it cannot show up in
    // the tree snapshots.
    QDir().mkpath(dir.filePath(QStringLiteral("picked")));
    input = GetParam().make(dir.filePath(QStringLiteral("picked")));
  }

  // A missing file is reported with its path after the text; the other cases share one fixed
  // message without a path.
  QString expectedMessage() const {
    return GetParam().missing ? QStringLiteral("源视频不存在：") + input : QString::fromUtf8(kUnreadableVideoMessage);
  }

  // Runs `operation`, which must fail with the expected text and leave the library as it was.
  template <typename Operation>
  void expectRefused(Operation operation) {
    const QStringList before = test::treeSnapshot(root);
    const QList<DancePack> packsBefore = repo->packs();
    try {
      // The operation is called inside the try, so a refusal is caught whether it is thrown at
      // once or comes out of the awaited result. The failure recorded on the next line is not
      // fatal, so the comparisons below still run after a wrong acceptance.
      test::await(operation());
      ADD_FAILURE() << "accepted " << input.toStdString();
    } catch (const StateError& error) {
      EXPECT_EQ(error.message(), expectedMessage());
    }
    EXPECT_EQ(test::treeSnapshot(root), before);
    EXPECT_EQ(repo->packs(), packsBefore);
  }

  QTemporaryDir dir;
  // Declared before `repo` and so destroyed after it: the repository's probe was given this
  // registry's address.
  ChannelRegistry registry;
  QString root;
  std::unique_ptr<LocalPackRepository> repo;
  DancePack pack;
  QString input;
};

TEST_P(VideoSourceProbe, ImportIsRefused) {
  // With an empty tree the before and after snapshots would match whatever happened, so the test
  // stops here.
  ASSERT_FALSE(test::treeSnapshot(root).isEmpty());
  expectRefused([&] { return repo->importVideo(input, QStringLiteral("not a dance")); });
}

TEST_P(VideoSourceProbe, RelocationIsRefusedAndThePackKeepsItsVideo) {
  expectRefused([&] { return repo->relocateMainVideo(pack.id, input); });
  EXPECT_EQ(repo->byId(pack.id)->videoPath, pack.videoPath);
}

TEST_P(VideoSourceProbe, AnAngleIsRefused) {
  expectRefused([&] { return repo->attachAngle(QStringLiteral("侧面"), pack.id, input); });
  EXPECT_TRUE(repo->byId(pack.id)->angles.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Inputs, VideoSourceProbe, ::testing::ValuesIn(test::notAVideoCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VideoSourceProbeAccepts, ARealVideoThroughALinkAndARotatedOne) {
  QTemporaryDir dir;
  ChannelRegistry registry;
  media::registerThumbnailsChannel(registry);
  LocalPackRepository::Options options;
  options.root = dir.filePath(QStringLiteral("Documents/vantelo"));
  options.videoProbe = channelVideoProbe(&registry);
  LocalPackRepository repo(options);
  test::await(repo.load());
  const QString link = dir.filePath(QStringLiteral("linked.mp4"));
  // The import receives the path of a symbolic link, and comparing bytes shows that the pack ends
  // up with the target's content.
  ASSERT_TRUE(QFile::link(test::mediaFixtures().landscape, link));
  const DancePack imported = test::await(repo.importVideo(link, QString()));
  EXPECT_EQ(test::readFile(imported.videoPath), test::readFile(test::mediaFixtures().landscape));
  const DancePack moved = test::await(repo.relocateMainVideo(imported.id, test::mediaFixtures().portrait));
  EXPECT_EQ(test::readFile(moved.videoPath), test::readFile(test::mediaFixtures().portrait));
  const DancePack angled = test::await(
      repo.attachAngle(QStringLiteral("侧面"), imported.id, test::mediaFixtures().upsideDown));
  ASSERT_EQ(angled.angles.size(), 1);
  EXPECT_TRUE(QFileInfo(angled.angles.front().videoPath).isFile());
}

}  // namespace
}  // namespace vantelo
