// An index written elsewhere is hostile: ids that could leave a folder make it unreadable before
// anything is written, and deleting a pack or a take removes only the library's own media files,
// never a file the index names elsewhere.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "pack_repository_fixture.h"
#include "take_repository_fixture.h"

using namespace vantelo;
using namespace vantelo::test;

namespace {

// Every entry below `dir` with its content, so a created, changed or removed file shows.
QMap<QString, QByteArray> treeOf(const QString& dir) {
  QMap<QString, QByteArray> tree;
  // Hidden and System make dot files and dangling links show up as well, so a leftover of that
  // kind cannot slip past a comparison. Without FollowSymlinks the iterator lists a linked folder
  // but does not enter it.
  QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    // A folder has no content to read, so it gets a fixed marker; a newly made empty folder then
    // changes the map too.
    tree.insert(file, QFileInfo(file).isFile() ? readFile(file) : QByteArray("<dir>"));
  }
  return tree;
}

// ---- Unsafe ids in the index ----

struct UnsafeIdCase {
  const char* name;
  // The index text; "%OUT%" stands for the absolute path of the folder next to the library.
  const char* index;
  const char* packId;  // the id a start-up would make a cover for
};

class UnsafeIndexIds : public PackRepositoryTest, public ::testing::WithParamInterface<UnsafeIdCase> {
 protected:
  QString outside = dir.filePath("outside");
};

TEST_P(UnsafeIndexIds, TheLoadFailsAndNothingIsWrittenOutsideTheRoot) {
  // A cover is named after the pack id plus .jpg, so an id ending in outside/sentinel aims at
  // exactly this file, and a cover made for it would replace "keep".
  const QString sentinel = writeFile(outside + "/sentinel.jpg", "keep");
  // A real video inside the library, so that the ids are the one thing wrong with the index and a
  // missing file cannot be what makes the load fail.
  const QString video = writeFile(root + "/pack_videos/v.mp4", "video");
  QString index = QString::fromUtf8(GetParam().index);
  index.replace("%OUT%", outside).replace("%VIDEO%", video);
  writeFile(indexPath(), index.toUtf8());
  const auto before = treeOf(dir.path());

  EXPECT_ANY_THROW(await(repo->load()));
  EXPECT_TRUE(repo->indexUnreadable());
  QString packId = QString::fromUtf8(GetParam().packId);
  // Needs the same substitution as the index, or the calls below would ask for an id the index
  // does not contain.
  packId.replace("%OUT%", outside);
  // What a start-up does next: a cover for each pack, then writes. Nothing of it happens.
  EXPECT_FALSE(await(repo->ensureCover(packId)));
  // "pack_1" is a harmless id, so the refusal must come from the unreadable state the failed load
  // left behind and not from a check of this id.
  EXPECT_EQ(stateMessage([&] { await(repo->upsert(DancePack{.id = "pack_1"})); }),
            QString::fromUtf8(LocalPackRepository::kUnreadableMessage));
  EXPECT_EQ(stateMessage([&] { await(repo->deletePack(packId)); }),
            QString::fromUtf8(LocalPackRepository::kUnreadableMessage));
  // Zero calls shows that the cover was refused before a thumbnail was requested, which says more
  // than finding no cover file afterwards.
  EXPECT_EQ(thumbnails.calls, 0);
  EXPECT_EQ(treeOf(dir.path()), before);
  EXPECT_EQ(readFile(sentinel), QByteArray("keep"));
}

// Four cases put the bad id on the pack, one on an angle and one on a slot. ".." has no slash yet
// names the parent folder, and "a/b" would stay below the media folder but still counts as unsafe:
// an id has to be one plain path component.
INSTANTIATE_TEST_SUITE_P(
    Ids, UnsafeIndexIds,
    ::testing::Values(
        UnsafeIdCase{"ClimbingOut", R"([{"id":"../../../outside/sentinel","videoPath":"%VIDEO%"}])",
                     "../../../outside/sentinel"},
        UnsafeIdCase{"Absolute", R"([{"id":"%OUT%/sentinel","videoPath":"%VIDEO%"}])", "%OUT%/sentinel"},
        UnsafeIdCase{"WithSlash", R"([{"id":"a/b","videoPath":"%VIDEO%"}])", "a/b"},
        UnsafeIdCase{"DotDot", R"([{"id":"..","videoPath":"%VIDEO%"}])", ".."},
        UnsafeIdCase{"AngleWithSlash",
                     R"([{"id":"pack_1","videoPath":"%VIDEO%","angles":[{"id":"../../x","videoPath":"%VIDEO%"}]}])",
                     "pack_1"},
        UnsafeIdCase{"SlotWithSlash", R"([{"id":"pack_1","videoPath":"%VIDEO%","slots":[{"id":"s/../../x"}]}])",
                     "pack_1"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Deleting a pack whose index names files elsewhere ----

struct ForeignMediaCase {
  const char* name;
  // A plain function pointer, so the cases can use lambdas as long as they capture nothing. It
  // gets the complete pack and returns a copy with one path redirected to foreign.
  DancePack (*point)(const DancePack& pack, const QString& foreign);
};

// The field the case points elsewhere × where the foreign file is (true: outside the root,
// false: in the root but outside its media folders).
class ForeignMedia : public PackRepositoryTest,
                     public ::testing::WithParamInterface<std::tuple<ForeignMediaCase, bool>> {};

QCoro::Task<void> acceptAnyVideo(QString) { co_return; }

TEST_P(ForeignMedia, DeletePackLeavesTheForeignFileAndDeletesItsOwnMedia) {
  const auto& [field, outsideRoot] = GetParam();
  await(repo->load());
  const DancePack pack = imported("a.mp4", "a");
  await(repo->attachAngle("side", pack.id, source("side.mp4")));
  const DancePack full = await(repo->attachCompareVideo(pack.id, source("c.mp4"), acceptAnyVideo));
  // Each case redirects one of these fields or the main video, and the angle case indexes
  // angles[0], so they must be filled before a case is applied.
  ASSERT_TRUE(full.coverPath && full.compareVideoPath && full.angles.size() == 1);
  // The second place lies in the root but in none of its media folders, so a check against the
  // root alone would still delete the file.
  const QString foreign = outsideRoot ? writeFile(dir.filePath("elsewhere/keep.mp4"), "the user's")
                                      : writeFile(root + "/notes/keep.mp4", "the user's");
  const DancePack pointed = field.point(full, foreign);
  // Guards against an empty test: if the redirected path did not count as foreign, the file would
  // survive for the wrong reason.
  ASSERT_TRUE(pointed.refersTo(foreign));
  QStringList own;
  for (const PackMediaPath& media : pointed.mediaPaths()) {
    // Compared with path::equals because the climbing case spells the foreign file differently; a
    // text comparison would put it among the files expected to vanish.
    if (!path::equals(media.path, foreign)) own.append(media.path);
  }
  // The index is written directly and read by a new repository, so the foreign path arrives as it
  // would from an index written elsewhere, not through an upsert.
  writeIndex({pointed});
  recreate();
  await(repo->load());

  await(repo->deletePack(pack.id));
  EXPECT_TRUE(repo->packs().isEmpty());
  EXPECT_EQ(readFile(foreign), QByteArray("the user's"));
  for (const QString& file : own) EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fields, ForeignMedia,
                         ::testing::Combine(
                             ::testing::Values(ForeignMediaCase{"VideoPath",
                                                                [](const DancePack& p, const QString& f) {
                                                                  return p.copyWith({.videoPath = f});
                                                                }},
                                               ForeignMediaCase{"CoverPath",
                                                                [](const DancePack& p, const QString& f) {
                                                                  return p.copyWith({.coverPath = f});
                                                                }},
                                               ForeignMediaCase{"CompareVideoPath",
                                                                [](const DancePack& p, const QString& f) {
                                                                  return p.copyWith({.compareVideoPath = f});
                                                                }},
                                               ForeignMediaCase{"AngleVideoPath",
                                                                [](const DancePack& p, const QString& f) {
                                                                  QList<PackAngle> angles = p.angles;
                                                                  angles[0].videoPath = f;
                                                                  return p.copyWith({.angles = angles});
                                                                }},
                                               // Starts inside pack_videos and climbs out with "..".
                                               ForeignMediaCase{"VideoPathClimbingOut",
                                                                [](const DancePack& p, const QString& f) {
                                                                  QString climbing = path::dirname(p.videoPath);
                                                                  // Adds one "/.." per folder level. With the video in
                                                                  // /a/b/pack_videos, up runs through
                                                                  // /a/b/pack_videos, /a/b and /a and stops at "/",
                                                                  // giving three steps up, so appending the absolute
                                                                  // foreign path leads from "/" straight to that file.
                                                                  // Needs an absolute video path.
                                                                  for (QString up = path::dirname(p.videoPath);
                                                                       up != "/"; up = path::dirname(up)) {
                                                                    climbing += "/..";
                                                                  }
                                                                  return p.copyWith({.videoPath = climbing + f});
                                                                }}),
                             ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "OutsideTheRoot" : "InTheRoot");
                         });

TEST_F(PackRepositoryTest, DeletePackLeavesAFileReachedThroughALinkInAMediaFolder) {
  await(repo->load());
  const DancePack pack = imported("a.mp4", "a");
  const QString foreign = writeFile(dir.filePath("elsewhere/keep.mp4"), "not the library's");
  // The link sits inside pack_videos but leads to elsewhere, so the path looks like library media
  // by its text, and it takes resolving it to see that the file lies outside.
  ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), root + "/pack_videos/linked"));
  writeIndex({pack.copyWith({.compareVideoPath = root + "/pack_videos/linked/keep.mp4"})});
  recreate();
  await(repo->load());
  await(repo->deletePack(pack.id));
  EXPECT_EQ(readFile(foreign), QByteArray("not the library's"));
  // The pack's own video goes, so the foreign file was spared individually and the delete was not
  // abandoned.
  EXPECT_FALSE(QFileInfo::exists(pack.videoPath));
}

TEST_F(PackRepositoryTest, ReplacingAComparisonKeepsTheFileWhenAnotherPackUsesItAsCover) {
  await(repo->load());
  const DancePack a = imported("a.mp4", "a");
  const DancePack b = imported("b.mp4", "b");
  const DancePack compared = await(repo->attachCompareVideo(a.id, source("c.mp4", "compare"), acceptAnyVideo));
  const QString comparison = *compared.compareVideoPath;
  await(repo->upsert(repo->byId(b.id)->copyWith({.coverPath = comparison})));
  await(repo->attachCompareVideo(a.id, source("d.mp4", "other"), acceptAnyVideo));
  EXPECT_EQ(readFile(comparison), QByteArray("compare"));
  // Without another user the replaced comparison goes, as before.
  const QString second = *repo->byId(a.id)->compareVideoPath;
  await(repo->attachCompareVideo(a.id, source("e.mp4", "third"), acceptAnyVideo));
  EXPECT_FALSE(QFileInfo::exists(second));
}

// ---- Take deletion ----

class TakeBounds : public TakeRepositoryTest {};

TEST_F(TakeBounds, DeletingTakesLeavesRecordingsReachedThroughALinkOutOfTheRecordingsFolder) {
  const QString foreign = writeFile(dir.filePath("elsewhere/mine.mp4"), "user's video");
  QDir().mkpath(root + "/follow_recordings");
  ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), root + "/follow_recordings/linked"));
  const QString own = writeFile(owned("take_2"), "own recording");
  // take_1 and take_3 share one foreign file and belong to different packs, so deleteTake and
  // deleteForPack each meet it. take_2 is the counterexample whose file must go.
  writeIndex({take("take_1", "pack_1", root + "/follow_recordings/linked/mine.mp4"), take("take_2", "pack_1", own),
              take("take_3", "pack_2", root + "/follow_recordings/linked/mine.mp4")});
  test::await(repo->deleteTake("take_1"));
  EXPECT_EQ(readFile(foreign), QByteArray("user's video"));
  test::await(repo->deleteForPack("pack_2", true));
  EXPECT_EQ(readFile(foreign), QByteArray("user's video"));
  // pack_1 still holds take_2 after take_1 went. Its own recording disappears in this call, which
  // shows that deleteForPack with true does delete files and that the foreign one was spared on
  // purpose.
  test::await(repo->deleteForPack("pack_1", true));
  EXPECT_FALSE(QFileInfo::exists(own));
  EXPECT_TRUE(stored().isEmpty());
}

TEST_F(TakeBounds, ATakeWithAnUnsafeIdIsNeitherSavedNorWrittenAnywhere) {
  const QString video = recording("cam.mp4");
  const auto before = treeOf(dir.path());
  for (const QString& id : {QStringLiteral("../../../outside/x"), dir.filePath("outside/x"), QStringLiteral("..")}) {
    EXPECT_ANY_THROW(test::await(repo->save(take(id, "pack_1", video)))) << id.toStdString();
  }
  const auto after = treeOf(dir.path());
  for (auto it = after.cbegin(); it != after.cend(); ++it) {
    // Only the library's own folders may have appeared (the root and its media folders).
    if (!before.contains(it.key())) {
      EXPECT_TRUE(path::isWithin(root, it.key()) || it.key() == root) << it.key().toStdString();
    }
  }
  // Two of the ids name a folder called outside; even an empty one left behind would show an
  // attempted write.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("outside")));
}

}  // namespace
