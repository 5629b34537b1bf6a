// vantelo-cli's library and takes groups, run as a user would run them.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/json/json_io.h"
#include "features/recording/data/take_recovery_note.h"
#include "media_fixtures.h"
#include "support/test_support.h"

using namespace vantelo;

namespace {

struct CliRun {
  int status = -1;
  QString out;
  QString err;
};

class Cli : public ::testing::Test {
 protected:
  CliRun cli(QStringList args) {
    args << "--root" << root;
    QProcess process;
    process.start(QStringLiteral(VANTELO_CLI), args);
    process.waitForFinished(60000);
    return CliRun{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
               QString::fromUtf8(process.readAllStandardError()).trimmed()};
  }
  Json json(const QString& text) { return parseJson(text.toStdString()); }

  QTemporaryDir dir;
  QString root = dir.filePath("lib/vantelo");
};

TEST_F(Cli, ListsImportsRenamesAndDeletesPacks) {
  CliRun r = cli({"library", "list"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "[]");

  const QString video = dir.filePath("in/Solo.MOV");
  QDir().mkpath(dir.filePath("in"));
  ASSERT_TRUE(QFile::copy(test::mediaFixtures().landscape, video));
  r = cli({"library", "import", "--title", "  独舞  ", video});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const Json pack = json(r.out);
  const QString id = qstr(pack["id"].get<std::string>());
  EXPECT_EQ(pack["title"], "独舞");
  EXPECT_EQ(qstr(pack["videoPath"].get<std::string>()), root + "/pack_videos/" + id + ".MOV");
  EXPECT_EQ(test::readFile(root + "/pack_videos/" + id + ".MOV"), test::readFile(video));

  r = cli({"library", "list"});
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(json(r.out).size(), 1u);
  EXPECT_EQ(json(r.out)[0], pack);

  r = cli({"library", "rename", id, "群舞"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(json(r.out)["title"], "群舞");

  r = cli({"library", "delete", id});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(cli({"library", "list"}).out, "[]");
  EXPECT_FALSE(QFileInfo::exists(root + "/pack_videos/" + id + ".MOV"));
  EXPECT_EQ(test::readFile(root + "/takes_index.json"), QByteArray("[]"));
}

TEST_F(Cli, ErrorsGoToStderrWithStatusTwoAndChangeNothing) {
  const QString missing = dir.filePath("none.mp4");
  CliRun r = cli({"library", "import", missing});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Bad state: 源视频不存在：" + missing);
  EXPECT_TRUE(r.out.isEmpty());

  test::writeFile(root + "/packs_index.json", "{}");
  r = cli({"library", "list"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "FormatException: 练习库索引格式无效");
  r = cli({"library", "import", test::writeFile(dir.filePath("in/a.mp4"), "x")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(test::readFile(root + "/packs_index.json"), QByteArray("{}"));

  r = cli({"library", "rename", "pack_1"});
  EXPECT_EQ(r.status, 64);  // usage
}

TEST_F(Cli, TakesListRunsRecoveryFirstAndPrintsNewestFirst) {
  const QString camera = test::writeFile(dir.filePath("tmp/rec.mp4"), "frames");
  const PracticeTake take(PracticeTakeFields{.id = "take_1",
                                             .packId = "pack_1",
                                             .videoPath = root + "/follow_recordings/take_1.mp4",
                                             .referencePath = root + "/pack_videos/pack_1.mp4",
                                             .createdAt = DateTime::fromMicros(1717171717000000),
                                             .referenceStartMs = 0,
                                             .referenceEndMs = 4000});
  test::writeFile(root + "/recording_recovery/take_1.json", TakeRecoveryNote::encode(take, camera));
  CliRun r = cli({"takes", "list", "pack_1"});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const Json list = json(r.out);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["id"], "take_1");
  EXPECT_EQ(test::readFile(root + "/follow_recordings/take_1.mp4"), QByteArray("frames"));
  EXPECT_FALSE(QFileInfo::exists(root + "/recording_recovery/take_1.json"));
  EXPECT_EQ(cli({"takes", "list", "pack_2"}).out, "[]");

  test::writeFile(root + "/takes_index.json", "{}");
  r = cli({"takes", "list", "pack_1"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "FormatException: Invalid takes index");
}

TEST_F(Cli, LibraryDeleteRemovesOnlyTheLibrarysOwnMedia) {
  // The index names files elsewhere for every media field of the pack, besides its own files.
  const QString other = dir.filePath("other");
  QStringList foreign;
  for (const char* name : {"video.mp4", "cover.jpg", "compare.mp4", "angle.mp4"}) {
    foreign.append(test::writeFile(other + "/" + name, QByteArray("user's ") + name));
  }
  const QString ownVideo = test::writeFile(root + "/pack_videos/pack_2.mp4", "own");
  const QString ownCover = test::writeFile(root + "/pack_covers/pack_2.jpg", "own");
  const QString ownAngle = test::writeFile(root + "/pack_videos/pack_2_angle_1.mp4", "own");
  Json packs = Json::array();
  packs.push_back(Json{{"id", "pack_1"},
                       {"videoPath", foreign[0].toStdString()},
                       {"coverPath", foreign[1].toStdString()},
                       {"compareVideoPath", foreign[2].toStdString()},
                       {"angles", Json::array({Json{{"id", "angle_1"}, {"videoPath", foreign[3].toStdString()}}})}});
  packs.push_back(Json{{"id", "pack_2"},
                       {"videoPath", ownVideo.toStdString()},
                       {"coverPath", ownCover.toStdString()},
                       {"angles", Json::array({Json{{"id", "angle_1"}, {"videoPath", ownAngle.toStdString()}}})}});
  test::writeFile(root + "/packs_index.json", QByteArray::fromStdString(dumpJson(packs)));

  CliRun r = cli({"library", "delete", "pack_1"});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  for (const QString& file : foreign) EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
  r = cli({"library", "delete", "pack_2"});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  for (const QString& file : {ownVideo, ownCover, ownAngle}) EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
  for (const QString& file : foreign) EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
  EXPECT_EQ(cli({"library", "list"}).out, "[]");
}

TEST_F(Cli, AnIndexWithAnIdLeavingTheLibraryIsRefusedAndNothingIsDeleted) {
  const QString sentinel = test::writeFile(dir.filePath("other/x.jpg"), "keep");
  const Json packs = Json::array({Json{{"id", "../../../other/x"}, {"coverPath", sentinel.toStdString()}}});
  test::writeFile(root + "/packs_index.json", QByteArray::fromStdString(dumpJson(packs)));
  const QByteArray index = test::readFile(root + "/packs_index.json");
  const CliRun r = cli({"library", "delete", "../../../other/x"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(test::readFile(sentinel), QByteArray("keep"));
  EXPECT_EQ(test::readFile(root + "/packs_index.json"), index);
}

}  // namespace
