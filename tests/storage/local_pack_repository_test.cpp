/*
 * Runs a pack library against a real temporary folder and compares the packs in memory, the index
 * as stored() returns it, and the media files on disk. Every test loads the repository before it
 * changes anything. Most operations are awaited one by one, while some tests let two overlap to
 * show that a slow copy keeps what changed in the meantime. The shared spy counts change
 * notifications, so tests that check a count after some setup clear it first. Refused operations
 * must leave the index and the media as they were.
 */
#include <QFileInfo>
#include <gtest/gtest.h>

#include "pack_repository_fixture.h"

using namespace vantelo;
using namespace vantelo::test;

namespace {

struct ImportCase {
  const char* name;
  const char* file;
  const char* title;
  const char* expectedExt;
  const char* expectedTitle;
};

class ImportVideo : public PackRepositoryTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(ImportVideo, CopiesTheVideoAndBuildsTheNewPackFirstInTheList) {
  const ImportCase& c = GetParam();
  await(repo->load());
  const DancePack older = imported("older.mp4");
  // The load and the older import notify as well; clearing here lets the count of 1 below stand
  // for this import alone.
  spy->clear();
  const QString src = source(QString::fromUtf8(c.file), "the dance");
  const DancePack pack = await(repo->importVideo(src, QString::fromUtf8(c.title)));

  EXPECT_TRUE(pack.id.startsWith("pack_"));
  // The copy is named after the pack id and takes nothing but the extension from the source, so
  // two sources both called clip.mp4 do not collide.
  EXPECT_EQ(pack.videoPath, root + "/pack_videos/" + pack.id + c.expectedExt);
  EXPECT_EQ(readFile(pack.videoPath), QByteArray("the dance"));
  EXPECT_EQ(readFile(src), QByteArray("the dance"));  // the source stays
  EXPECT_EQ(pack.title, QString::fromUtf8(c.expectedTitle));
  ASSERT_EQ(pack.slots.size(), 1);
  EXPECT_EQ(pack.slots[0].name, QStringLiteral("整段"));
  EXPECT_TRUE(pack.slots[0].id.startsWith("slot_"));
  EXPECT_FALSE(pack.slots[0].aMs || pack.slots[0].bMs || pack.slots[0].speed);
  EXPECT_EQ(pack.tags, QStringList{QStringLiteral("本地")});
  EXPECT_FALSE(pack.muted);
  EXPECT_EQ(pack.lastLoopMode, QStringLiteral("auto"));
  EXPECT_EQ(pack.compareListen, QStringLiteral("left"));
  EXPECT_EQ(pack.lastSpeed, 1.0);
  EXPECT_EQ(pack.updatedAt, pack.createdAt);
  EXPECT_EQ(pack.coverPath, root + "/pack_covers/" + pack.id + ".jpg");
  EXPECT_FALSE(pack.beats.bpm.has_value());
  EXPECT_TRUE(pack.angles.isEmpty());

  ASSERT_EQ(repo->packs().size(), 2);
  EXPECT_EQ(repo->packs()[0], pack);
  EXPECT_EQ(repo->packs()[1].id, older.id);
  EXPECT_EQ(stored(), repo->packs());
  EXPECT_EQ(spy->count(), 1);
  // A copy in progress carries a .partial name; none may remain once the import has returned.
  EXPECT_TRUE(files("pack_videos").filter(".partial").isEmpty());
}

// A source without an extension is stored as .mp4. A title is trimmed, and a blank one gives way
// to the source's name without its last extension: "晚会 排练.v1.mkv" loses .mkv but keeps .v1.
INSTANTIATE_TEST_SUITE_P(
    Sources, ImportVideo,
    ::testing::Values(ImportCase{"NoExtension", "clip", "Salsa", ".mp4", "Salsa"},
                      ImportCase{"UpperCaseExtensionKept", "Dance.MOV", "  Tango  ", ".MOV", "Tango"},
                      ImportCase{"BlankTitleUsesFileName", "晚会 排练.v1.mkv", "   ", ".mkv", "晚会 排练.v1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackRepositoryTest, ImportOfAMissingSourceCopiesAndWritesNothing) {
  await(repo->load());
  const QString missing = dir.filePath("sources/none.mp4");
  EXPECT_EQ(stateMessage([&] { await(repo->importVideo(missing, "x")); }), "源视频不存在：" + missing);
  // The index is absent altogether, so neither the load of an empty library nor the refused import
  // writes one.
  EXPECT_FALSE(QFileInfo::exists(indexPath()));
  EXPECT_TRUE(files("pack_videos").isEmpty());
  EXPECT_TRUE(repo->packs().isEmpty());
  EXPECT_EQ(spy->count(), 1);  // the load only
}

TEST_F(PackRepositoryTest, ImportsRunningTogetherGetTheirOwnIdsAndFiles) {
  await(repo->load());
  // A QCoro task starts running when it is called, so all three imports are begun before the first
  // is awaited. Three stored packs at the end mean that none of them overwrote another's entry in
  // the index.
  auto a = repo->importVideo(source("a.mp4", "A"), "a");
  auto b = repo->importVideo(source("b.mp4", "B"), "b");
  auto c = repo->importVideo(source("c.mp4", "C"), "c");
  const DancePack pa = await(std::move(a)), pb = await(std::move(b)), pc = await(std::move(c));
  EXPECT_NE(pa.id, pb.id);
  EXPECT_NE(pb.id, pc.id);
  EXPECT_NE(pa.id, pc.id);
  EXPECT_EQ(readFile(pa.videoPath), QByteArray("A"));
  EXPECT_EQ(readFile(pb.videoPath), QByteArray("B"));
  EXPECT_EQ(readFile(pc.videoPath), QByteArray("C"));
  EXPECT_EQ(stored().size(), 3);
}

TEST_F(PackRepositoryTest, LoadReadsTheIndexInFileOrderAndAMissingIndexIsAnEmptyLibrary) {
  await(repo->load());
  EXPECT_TRUE(repo->loaded());
  EXPECT_TRUE(repo->packs().isEmpty());
  EXPECT_TRUE(QFileInfo(root).isDir());
  const DancePack first = imported("one.mp4", "one");
  const DancePack second = imported("two.mp4", "two");
  // Without a new repository, packs() and byId() would answer from memory and prove nothing about
  // the file.
  recreate();
  EXPECT_FALSE(repo->loaded());
  await(repo->load());
  ASSERT_EQ(repo->packs().size(), 2);
  EXPECT_EQ(repo->packs()[0], second);
  EXPECT_EQ(repo->packs()[1], first);
  EXPECT_EQ(repo->byId(first.id), first);
  EXPECT_FALSE(repo->byId("pack_0").has_value());
  EXPECT_EQ(spy->count(), 1);
}

TEST_F(PackRepositoryTest, TheSecondWriteKeepsTheFirstAsPrevious) {
  await(repo->load());
  imported("one.mp4");
  const QByteArray afterFirst = indexBytes();
  imported("two.mp4");
  EXPECT_EQ(readFile(indexPath() + ".previous"), afterFirst);
  EXPECT_FALSE(QFileInfo::exists(indexPath() + ".pending"));
}

TEST_F(PackRepositoryTest, UpsertStampsReplacesInPlaceOrInsertsFirst) {
  await(repo->load());
  const DancePack a = imported("a.mp4", "a");
  const DancePack b = imported("b.mp4", "b");
  spy->clear();
  // a was imported before b and so stands at index 1; an upsert that moved the changed pack to the
  // front would put it at 0.
  await(repo->upsert(a.copyWith({.lastPositionMs = 1200})));
  ASSERT_EQ(repo->packs().size(), 2);
  EXPECT_EQ(repo->packs()[1].id, a.id);  // kept its position
  EXPECT_EQ(repo->packs()[1].lastPositionMs, 1200);
  EXPECT_GT(*repo->packs()[1].updatedAt, *a.updatedAt);
  DancePack fresh;
  fresh.id = "pack_42";
  // An id the library does not hold goes to the front: the order becomes pack_42, b, a.
  await(repo->upsert(fresh));
  EXPECT_EQ(repo->packs()[0].id, "pack_42");
  EXPECT_TRUE(repo->packs()[0].updatedAt.has_value());
  EXPECT_EQ(stored(), repo->packs());
  EXPECT_EQ(spy->count(), 2);
  (void)b;
}

TEST_F(PackRepositoryTest, RenameTrimsKeepsTheOldTitleWhenBlankAndIgnoresUnknownIds) {
  await(repo->load());
  const DancePack pack = imported("a.mp4", "Old");
  const auto renamed = await(repo->rename(pack.id, "  New  "));
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->title, "New");
  EXPECT_EQ(renamed->updatedAt, pack.updatedAt);  // the returned copy has no new stamp
  EXPECT_EQ(repo->byId(pack.id)->title, "New");
  const DateTime stampBefore = *repo->byId(pack.id)->updatedAt;
  const auto blank = await(repo->rename(pack.id, "   "));
  EXPECT_EQ(blank->title, "New");
  EXPECT_GT(*repo->byId(pack.id)->updatedAt, stampBefore);  // still stamped and written
  spy->clear();
  const QByteArray before = indexBytes();
  EXPECT_FALSE(await(repo->rename("pack_1", "x")).has_value());
  EXPECT_EQ(indexBytes(), before);
  EXPECT_EQ(spy->count(), 0);
}

TEST_F(PackRepositoryTest, AttachAngleCopiesUnderPackAndAngleId) {
  await(repo->load());
  const DancePack pack = imported("main.mp4");
  // The source exists here and the pack does not; the next check turns that round, so each message
  // can have just one cause.
  EXPECT_EQ(stateMessage([&] { await(repo->attachAngle("侧面", "pack_9", source("s.mov"))); }), "找不到舞段：pack_9");
  const QString missing = dir.filePath("nope.mov");
  EXPECT_EQ(stateMessage([&] { await(repo->attachAngle("侧面", pack.id, missing)); }), "源视频不存在：" + missing);
  const DancePack updated = await(repo->attachAngle("侧面", pack.id, source("side.MOV", "side")));
  ASSERT_EQ(updated.angles.size(), 1);
  const PackAngle& angle = updated.angles[0];
  EXPECT_TRUE(angle.id.startsWith("angle_"));
  EXPECT_EQ(angle.label, "侧面");
  // The name joins both ids, so several angles of one pack get separate files: pack_7 with angle_3
  // and a .MOV source gives pack_7_angle_3.MOV.
  EXPECT_EQ(angle.videoPath, root + "/pack_videos/" + pack.id + "_" + angle.id + ".MOV");
  EXPECT_EQ(readFile(angle.videoPath), QByteArray("side"));
  EXPECT_EQ(stored()[0].angles, updated.angles);
}

TEST_F(PackRepositoryTest, RelocateCopiesANewMainVideoAndKeepsTheRest) {
  await(repo->load());
  DancePack pack = imported("main.mp4");
  await(repo->upsert(pack.copyWith({.lastPositionMs = 5000})));
  const QString oldVideo = pack.videoPath;
  const QString missing = dir.filePath("gone.mp4");
  // Both the pack and the source are missing, and the message names the pack: the pack is looked
  // up first.
  EXPECT_EQ(stateMessage([&] { await(repo->relocateMainVideo("pack_1", missing)); }), "找不到舞段：pack_1");
  EXPECT_EQ(stateMessage([&] { await(repo->relocateMainVideo(pack.id, missing)); }), "源视频不存在：" + missing);
  const DancePack moved = await(repo->relocateMainVideo(pack.id, source("found.webm", "found")));
  // The new copy gets a name of its own rather than replacing the old file, which stays on disk,
  // so the old path keeps working for whatever still holds it.
  EXPECT_TRUE(moved.videoPath.startsWith(root + "/pack_videos/" + pack.id + "-relinked-"));
  EXPECT_TRUE(moved.videoPath.endsWith(".webm"));
  EXPECT_EQ(readFile(moved.videoPath), QByteArray("found"));
  EXPECT_TRUE(QFileInfo::exists(oldVideo));
  EXPECT_EQ(moved.lastPositionMs, 5000);
  EXPECT_EQ(moved.slots, pack.slots);
  // The test thumbnailer writes the video path into the cover file, so the content shows which
  // video the cover was made from: the new one.
  EXPECT_EQ(readFile(*moved.coverPath), "jpeg of " + moved.videoPath.toUtf8());
  // A cover that cannot be made keeps the old one.
  thumbnails.fail = true;
  const DancePack again = await(repo->relocateMainVideo(pack.id, source("again.mp4")));
  EXPECT_EQ(again.coverPath, moved.coverPath);
}

TEST_F(PackRepositoryTest, EnsureCoverMakesAMissingCoverOnly) {
  await(repo->load());
  EXPECT_FALSE(await(repo->ensureCover("pack_1")).has_value());
  const DancePack pack = imported("a.mp4");
  const int calls = thumbnails.calls;
  EXPECT_EQ(await(repo->ensureCover(pack.id)), pack);  // the cover file exists
  EXPECT_EQ(thumbnails.calls, calls);
  // The pack still names its cover; just the file is gone. ensureCover must therefore look at the
  // disk and not merely at the field.
  QFile::remove(*pack.coverPath);
  spy->clear();
  const auto repaired = await(repo->ensureCover(pack.id));
  EXPECT_EQ(thumbnails.calls, calls + 1);
  EXPECT_TRUE(QFileInfo::exists(*repaired->coverPath));
  EXPECT_EQ(spy->count(), 1);
  // No cover can be made: the pack comes back unchanged and nothing is written.
  QFile::remove(*pack.coverPath);
  thumbnails.fail = true;
  const QByteArray before = indexBytes();
  EXPECT_EQ(await(repo->ensureCover(pack.id))->coverPath, repaired->coverPath);
  EXPECT_EQ(indexBytes(), before);
}

TEST_F(PackRepositoryTest, DeleteRemovesUnsharedMediaAndKeepsSharedCoversAndTakeVideos) {
  await(repo->load());
  const DancePack a = imported("a.mp4");
  const DancePack b = imported("b.mp4");
  const QString sharedCover = *a.coverPath;
  const QString take = writeFile(root + "/follow_recordings/take_1.mp4", "take");
  const QString compare = writeFile(root + "/pack_videos/" + a.id + "_compare_1.mp4", "cmp");
  // Must come before attachAngle: a was read before the angle existed and upsert replaces the
  // whole pack, so the reverse order would drop the angle again.
  await(repo->upsert(a.copyWith({.compareVideoPath = compare, .lastFollowRecordingPath = take})));
  await(repo->upsert(b.copyWith({.coverPath = sharedCover})));
  await(repo->attachAngle("side", a.id, source("side.mp4")));
  const QString angleVideo = repo->byId(a.id)->angles[0].videoPath;
  spy->clear();

  await(repo->deletePack(a.id));
  EXPECT_FALSE(repo->byId(a.id));
  EXPECT_FALSE(QFileInfo::exists(a.videoPath));
  EXPECT_FALSE(QFileInfo::exists(compare));
  EXPECT_FALSE(QFileInfo::exists(angleVideo));
  EXPECT_TRUE(QFileInfo::exists(sharedCover));  // b uses it
  EXPECT_TRUE(QFileInfo::exists(take));         // takes belong to the take repository
  EXPECT_EQ(stored(), repo->packs());
  EXPECT_EQ(spy->count(), 1);

  // With b gone no pack refers to the shared cover any more, so this delete removes the file that
  // the first one had to leave.
  await(repo->deletePack(b.id));
  EXPECT_FALSE(QFileInfo::exists(sharedCover));
  EXPECT_TRUE(repo->packs().isEmpty());
  EXPECT_EQ(stored().size(), 0);
  spy->clear();
  await(repo->deletePack("pack_1"));  // unknown: nothing happens
  EXPECT_EQ(spy->count(), 0);
}

TEST_F(PackRepositoryTest, DeleteNeverRemovesAVideoAnotherPackUses) {
  await(repo->load());
  const DancePack a = imported("a.mp4");
  const DancePack b = imported("b.mp4");
  // b compares against a's main video, written with a redundant separator.
  const QString sameFile = root + "/pack_videos//./" + path::basename(a.videoPath);
  // The two paths differ as text but name one file, so the search for other users has to normalize
  // them first; comparing strings would delete the video b still shows.
  await(repo->upsert(b.copyWith({.compareVideoPath = sameFile})));
  await(repo->deletePack(a.id));
  EXPECT_TRUE(QFileInfo::exists(a.videoPath));
}

TEST_F(PackRepositoryTest, ClearCompareVideoDeletesAnImportedFileButNeverATakeVideo) {
  await(repo->load());
  const DancePack pack = imported("a.mp4");
  const QString take = writeFile(root + "/follow_recordings/take_1.mp4", "take");
  // The comparison points at a take's recording here. Clearing must drop both the take id and the
  // path while the file stays, because the recording belongs to the take.
  await(repo->upsert(pack.copyWith({.compareTakeId = "take_1", .compareVideoPath = take})));
  DancePack cleared = await(repo->clearCompareVideo(pack.id));
  EXPECT_FALSE(cleared.compareVideoPath || cleared.compareTakeId);
  EXPECT_TRUE(QFileInfo::exists(take));

  const QString imported = writeFile(root + "/pack_videos/" + pack.id + "_compare_1.mp4", "cmp");
  await(repo->upsert(repo->byId(pack.id)->copyWith({.compareVideoPath = imported})));
  cleared = await(repo->clearCompareVideo(pack.id));
  EXPECT_FALSE(cleared.compareVideoPath);
  EXPECT_FALSE(QFileInfo::exists(imported));
  EXPECT_FALSE(stored()[0].compareVideoPath);
  EXPECT_EQ(stateMessage([&] { await(repo->clearCompareVideo("pack_1")); }), "找不到舞段：pack_1");
}

// ---- attachCompareVideo ----

QStringList g_validated;
// Read while the check runs, because the copy is renamed afterwards and the validated path can no
// longer be opened then.
QByteArray g_validatedContent;
QCoro::Task<void> accept(QString path) {
  g_validated.append(path);
  g_validatedContent = readFile(path);
  co_return;
}
// The co_return after the throw is not reached but makes this a coroutine: the error then appears
// when the check is awaited and not at the call.
QCoro::Task<void> reject(QString) {
  throw StateError(QStringLiteral("无法播放"));
  co_return;
}
// Takes its arguments by value so that they live in the coroutine's frame. The test's lambda
// merely calls it; a lambda that was itself a coroutine would depend on its captures outliving the
// suspension.
QCoro::Task<void> changeComparisonMeanwhile(LocalPackRepository* repo, QString packId) {
  const DancePack changed = repo->byId(packId)->copyWith({.compareTakeId = QStringLiteral("take_9")});
  co_await repo->upsert(changed);
}

class AttachCompareVideo : public PackRepositoryTest {
 protected:
  // g_validated is a global and would carry paths over from the previous test, which would break
  // the check that validation ran once.
  void SetUp() override {
    await(repo->load());
    pack = imported("main.mp4");
    g_validated.clear();
  }
  QStringList compareFiles() const { return files("pack_videos").filter("_compare_"); }
  DancePack pack;
};

TEST_F(AttachCompareVideo, CopiesValidatesAndStoresTheComparison) {
  // The offset belongs to the comparison it was set for; a nonzero value beforehand makes the
  // reset to 0.0 below visible.
  await(repo->upsert(pack.copyWith({.compareOffsetSec = 1.5})));
  spy->clear();
  const DancePack updated = await(repo->attachCompareVideo(pack.id, source("teacher.MP4", "t"), accept));
  ASSERT_TRUE(updated.compareVideoPath);
  // The check ran once, on the finished copy inside the library (before it took its name).
  ASSERT_EQ(g_validated.size(), 1);
  EXPECT_TRUE(path::isWithin(root + "/pack_videos", g_validated[0]));
  EXPECT_EQ(g_validatedContent, QByteArray("t"));
  EXPECT_TRUE(updated.compareVideoPath->startsWith(root + "/pack_videos/" + pack.id + "_compare_"));
  EXPECT_TRUE(updated.compareVideoPath->endsWith(".MP4"));
  EXPECT_EQ(readFile(*updated.compareVideoPath), QByteArray("t"));
  EXPECT_FALSE(updated.compareTakeId);
  EXPECT_EQ(updated.compareOffsetSec, 0.0);
  EXPECT_EQ(stored()[0], updated);
  EXPECT_EQ(spy->count(), 1);
}

TEST_F(AttachCompareVideo, ReplacingAnImportedComparisonDeletesTheOldFile) {
  const QString first = *await(repo->attachCompareVideo(pack.id, source("one.mp4"), accept)).compareVideoPath;
  const QString second = *await(repo->attachCompareVideo(pack.id, source("two.mp4"), accept)).compareVideoPath;
  EXPECT_FALSE(QFileInfo::exists(first));
  EXPECT_EQ(compareFiles(), QStringList{path::basename(second)});
}

TEST_F(AttachCompareVideo, ATakeVideoOrAFileAnotherPackUsesIsNeverDeleted) {
  const QString take = writeFile(root + "/follow_recordings/take_1.mp4", "take");
  await(repo->upsert(pack.copyWith({.compareTakeId = "take_1", .compareVideoPath = take})));
  DancePack updated = await(repo->attachCompareVideo(pack.id, source("one.mp4"), accept));
  EXPECT_TRUE(QFileInfo::exists(take));
  EXPECT_FALSE(updated.compareTakeId);

  // Another pack shows the current comparison file as one of its angles.
  const QString current = *updated.compareVideoPath;
  DancePack other = imported("other.mp4");
  // The other pack uses the file as an angle, so the search for further users has to cover angles
  // as well as comparison paths.
  await(repo->upsert(other.copyWith({.angles = QList<PackAngle>{{"angle_1", "x", current}}})));
  await(repo->attachCompareVideo(pack.id, source("two.mp4"), accept));
  EXPECT_TRUE(QFileInfo::exists(current));
}

TEST_F(AttachCompareVideo, AFailedValidationRemovesTheCopyAndChangesNothing) {
  spy->clear();
  const QByteArray before = indexBytes();
  EXPECT_EQ(stateMessage([&] { await(repo->attachCompareVideo(pack.id, source("bad.mp4"), reject)); }), "无法播放");
  EXPECT_TRUE(compareFiles().isEmpty());
  // Unchanged bytes, an equal pack and no notification together mean that validation ends before
  // the index or the list is touched.
  EXPECT_EQ(indexBytes(), before);
  EXPECT_EQ(repo->byId(pack.id), pack);
  EXPECT_EQ(spy->count(), 0);
}

TEST_F(AttachCompareVideo, AComparisonChangedDuringTheCheckIsRefused) {
  LocalPackRepository* r = repo.get();
  const QString id = pack.id;
  // Runs as the validation step, so the comparison changes after attachCompareVideo has begun and
  // before it stores its result.
  auto meddle = [r, id](QString) { return changeComparisonMeanwhile(r, id); };
  EXPECT_EQ(stateMessage([&] { await(repo->attachCompareVideo(pack.id, source("one.mp4"), meddle)); }),
            "对比视频已更改，请重新选择");
  EXPECT_TRUE(compareFiles().isEmpty());
  // The take chosen during the check stays and the slower attach gives way, its copy already
  // removed.
  EXPECT_EQ(repo->byId(pack.id)->compareTakeId, "take_9");
  EXPECT_EQ(stateMessage([&] { await(repo->attachCompareVideo("pack_1", source("x.mp4"), accept)); }),
            "找不到舞段：pack_1");
}

}  // namespace

namespace {

// Progress is written every second while a practice screen is open; an angle or relocation copy
// that takes longer must not put back the pack as it was before the copy.
struct DuringCopyCase {
  const char* name;
  bool relocate;
};
class ChangeDuringCopy : public PackRepositoryTest, public ::testing::WithParamInterface<DuringCopyCase> {
 protected:
  // Returns the task without awaiting it, so the operation begins here and the caller can change
  // the library before it collects the result.
  QCoro::Task<DancePack> start(const DancePack& pack) {
    return GetParam().relocate ? repo->relocateMainVideo(pack.id, source("new.mp4"))
                               : repo->attachAngle("side", pack.id, source("side.mp4"));
  }
};

TEST_P(ChangeDuringCopy, AProgressWriteDuringTheCopySurvives) {
  await(repo->load());
  const DancePack pack = imported("main.mp4");
  auto copying = start(pack);
  // The operation has to add its result to the pack as it stands after the copying; writing back
  // the pack it saw at the start would undo the 4321.
  await(repo->upsert(pack.copyWith({.lastPositionMs = 4321})));
  const DancePack updated = await(std::move(copying));
  EXPECT_EQ(updated.lastPositionMs, 4321);
  EXPECT_EQ(repo->byId(pack.id)->lastPositionMs, 4321);
  EXPECT_EQ(stored()[0].lastPositionMs, 4321);
}

TEST_P(ChangeDuringCopy, APackDeletedDuringTheCopyIsNotBroughtBack) {
  await(repo->load());
  const DancePack pack = imported("main.mp4");
  auto copying = start(pack);
  await(repo->deletePack(pack.id));
  // The pack was there when the operation was started, so this message needs another lookup once
  // the copying is done.
  EXPECT_EQ(stateMessage([&] { await(std::move(copying)); }), "找不到舞段：" + pack.id);
  EXPECT_TRUE(repo->packs().isEmpty());
  EXPECT_TRUE(stored().isEmpty());
  EXPECT_TRUE(files("pack_videos").isEmpty());  // the copy went too
}

// Both operations copy a file first and update the pack afterwards, so they share the same two
// tests.
INSTANTIATE_TEST_SUITE_P(Operations, ChangeDuringCopy,
                         ::testing::Values(DuringCopyCase{"AttachAngle", false}, DuringCopyCase{"Relocate", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
