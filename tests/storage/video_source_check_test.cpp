// The file checks of a picked video, which apply with or without a host to probe it, and how a
// probe's answer decides.

#include <QDir>
#include <QFile>
#include <sys/stat.h>

#include "features/media_library/data/repositories/video_source_check.h"
#include "pack_repository_fixture.h"

namespace vantelo::test {
namespace {

struct FileCase {
  const char* name;
  QString (*make)(const QString& dir);
  bool accepted;  // without a probe
};

class VideoSourceFileChecks : public PackRepositoryTest, public ::testing::WithParamInterface<FileCase> {};

// Without a probe only what is not a regular file with content is refused; before, a FIFO, a
// device or an empty file were imported (a FIFO or /dev/zero never ending the copy).
TEST_P(VideoSourceFileChecks, RefuseWhatIsNoRegularFileWithContent) {
  await(repo->load());
  QDir().mkpath(dir.filePath("picked"));
  const QString input = GetParam().make(dir.filePath("picked"));
  const QStringList videosBefore = files("pack_videos");
  const QString message = stateMessage([&] { await(repo->importVideo(input, QStringLiteral("t"))); });
  if (GetParam().accepted) {
    EXPECT_EQ(message, QString());
    EXPECT_EQ(repo->packs().size(), 1);
  } else {
    EXPECT_EQ(message, QString::fromUtf8(kUnreadableVideoMessage));
    EXPECT_TRUE(repo->packs().isEmpty());
    EXPECT_EQ(files("pack_videos"), videosBefore);
    EXPECT_FALSE(QFileInfo::exists(indexPath())) << "nothing was written";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, VideoSourceFileChecks,
    ::testing::Values(FileCase{"bytes", [](const QString& d) { return writeFile(d + "/a.mp4", "some bytes"); }, true},
                      FileCase{"link_to_bytes",
                               [](const QString& d) {
                                 QFile::link(writeFile(d + "/b.mp4", "some bytes"), d + "/link.mp4");
                                 return d + "/link.mp4";
                               },
                               true},
                      FileCase{"empty", [](const QString& d) { return writeFile(d + "/e.mp4", {}); }, false},
                      FileCase{"dev_zero", [](const QString&) { return QStringLiteral("/dev/zero"); }, false},
                      FileCase{"fifo",
                               [](const QString& d) {
                                 ::mkfifo(QFile::encodeName(d + "/p.mp4").constData(), 0600);
                                 return d + "/p.mp4";
                               },
                               false},
                      FileCase{"folder",
                               [](const QString& d) {
                                 QDir().mkpath(d + "/f.mp4");
                                 return d + "/f.mp4";
                               },
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

// The probe is asked only about regular files with content, and its refusal leaves the library
// as it was; its answer is the same for relocation.
TEST_F(PackRepositoryTest, AProbeDecidesAndIsAskedAboutTheFileGiven) {
  QStringList asked;
  LocalPackRepository::Options options;
  options.root = root;
  options.thumbnails = &thumbnails;
  options.videoProbe = [&asked](QString path) -> QCoro::Task<void> {
    asked << path;
    if (!path.endsWith(QStringLiteral(".mp4"))) throw StateError(QStringLiteral("no video stream"));
    co_return;
  };
  LocalPackRepository probed(options);
  await(probed.load());
  const DancePack pack = await(probed.importVideo(source("ok.mp4"), QStringLiteral("ok")));
  EXPECT_EQ(asked, QStringList{dir.filePath("sources/ok.mp4")});
  const QByteArray indexBefore = indexBytes();
  const QString notVideo = source("notes.txt");
  EXPECT_EQ(stateMessage([&] { await(probed.importVideo(notVideo, QString())); }),
            QString::fromUtf8(kUnreadableVideoMessage));
  EXPECT_EQ(stateMessage([&] { await(probed.relocateMainVideo(pack.id, notVideo)); }),
            QString::fromUtf8(kUnreadableVideoMessage));
  EXPECT_EQ(probed.byId(pack.id)->videoPath, pack.videoPath);
  EXPECT_EQ(indexBytes(), indexBefore);
  EXPECT_EQ(files("pack_videos").size(), 1);
  EXPECT_EQ(stateMessage([&] { await(probed.importVideo(writeFile(dir.filePath("sources/e.mp4"), {}), QString())); }),
            QString::fromUtf8(kUnreadableVideoMessage));
  EXPECT_EQ(asked.size(), 3) << "an empty file is refused without asking";
}

}  // namespace
}  // namespace vantelo::test
