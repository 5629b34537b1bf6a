// Finishing take saves that a crash interrupted: every operation first applies the recovery
// notes whose video is complete or can be restored.
#include <QFile>
#include <gtest/gtest.h>

#include "take_repository_fixture.h"

using namespace vantelo;
using namespace vantelo::test;

namespace {

// A null content leaves the file out, while an empty string creates it with no bytes. The table
// needs both: an empty final file is copied again, and an empty camera file restores nothing.
struct NoteCase {
  const char* name;
  const char* finalContent;   // content of follow_recordings/<id>.mp4; nullptr = missing
  const char* sourceContent;  // content of the camera file; nullptr = missing
  bool applied;               // the take reaches the index and the note goes
  const char* expectCopy;     // the final file's content afterwards ("" = missing)
};

class RecoveryNote : public TakeRepositoryTest, public ::testing::WithParamInterface<NoteCase> {};

// One listing call is all it takes: the notes are handled before the list is answered, so the
// index, the note folder and the video can all be checked right after it.
TEST_P(RecoveryNote, IsAppliedWhenTheVideoIsCompleteOrCanBeRestored) {
  const NoteCase& c = GetParam();
  const QString camera = dir.filePath("tmp/vantelo_recordings/rec.mp4");
  if (c.sourceContent) writeFile(camera, c.sourceContent);
  if (c.finalContent) writeFile(owned("take_1"), c.finalContent);
  // The note already names the library path as the take's video even when no file is there yet.
  // The camera file is passed separately, as the place to copy from.
  const PracticeTake note = take("take_1", "pack_1", owned("take_1"));
  writeNote(note, camera);
  // take_0 is indexed beforehand and is five seconds older, so each case also shows that an
  // existing entry survives.
  writeIndex({take("take_0", "pack_1", writeFile(owned("take_0"), "old"), -5)});

  const QList<PracticeTake> listed = await(repo->listForPack("pack_1"));

  // The recovered take_1 is listed first but stands second in the index, so recovery adds it at
  // the end and the listing has its own order.
  EXPECT_EQ(ids(listed), c.applied ? (QStringList{"take_1", "take_0"}) : QStringList{"take_0"});
  EXPECT_EQ(notes(), c.applied ? QStringList{} : QStringList{"take_1.json"});
  EXPECT_EQ(ids(stored()), c.applied ? (QStringList{"take_0", "take_1"}) : QStringList{"take_0"});
  if (c.applied) {
    EXPECT_EQ(stored()[1], note);
  }
  EXPECT_EQ(readFile(owned("take_1")), QByteArray(c.expectCopy));
  // Holds for the refused cases too: no half-made copy may stay beside the final name.
  EXPECT_FALSE(QFileInfo::exists(owned("take_1") + ".partial"));
}

INSTANTIATE_TEST_SUITE_P(Cases, RecoveryNote,
                         ::testing::Values(NoteCase{"FinalFileCompleteNoCopy", "done", nullptr, true, "done"},
                                           NoteCase{"FinalMissingCopiedFromCamera", nullptr, "camera", true, "camera"},
                                           NoteCase{"FinalEmptyCopiedAgain", "", "camera", true, "camera"},
                                           NoteCase{"NothingToRestoreStays", nullptr, nullptr, false, ""},
                                           NoteCase{"EmptyCameraFileStays", nullptr, "", false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The pending source does not exist, so the bytes can only come from the path the note gives as
// the video. The index must then name the library's own copy, not the old place.
TEST_F(TakeRepositoryTest, ANoteWhoseVideoLiesElsewhereIsRestoredFromThere) {
  const QString moved = writeFile(dir.filePath("old/vantelo/follow_recordings/take_1.mp4"), "moved");
  writeNote(take("take_1", "pack_1", moved), dir.filePath("none.mp4"));
  EXPECT_EQ(ids(await(repo->listForPack("pack_1"))), QStringList{"take_1"});
  EXPECT_EQ(readFile(owned("take_1")), QByteArray("moved"));
  EXPECT_EQ(stored()[0].videoPath(), owned("take_1"));
}

TEST_F(TakeRepositoryTest, ANoteForAStoredTakeReplacesOnlyItsPaths) {
  // The save puts a complete video under the library name, which is why the note below can be
  // settled although its source is missing.
  const PracticeTake saved = await(repo->save(take("take_1", "pack_1", recording("a.mp4"))));
  const PracticeTake nudged = saved.copyWith({.manualOffsetSec = 0.5});
  await(repo->update(nudged));
  // A note left for the same take, with other values and an older reference path.
  const PracticeTake note = take("take_1", "pack_1", owned("take_1")).copyWith({.manualOffsetSec = 9.0});
  writeNote(note, dir.filePath("none.mp4"));
  const QList<PracticeTake> listed = await(repo->listForPack("pack_1"));
  ASSERT_EQ(listed.size(), 1);
  // The offset stays 0.5, not the note's 9.0, so a leftover note cannot undo an edit made after
  // the save.
  EXPECT_EQ(listed[0], nudged);  // the stored take wins; its paths are the owned ones
  EXPECT_TRUE(notes().isEmpty());
}

// Listing, saving and deleting all throw while the cut-off note is there, and none of them may
// change the index, the stored video or the note.
TEST_F(TakeRepositoryTest, AMalformedNoteFailsEveryOperationAndStays) {
  await(repo->save(take("take_1", "pack_1", recording("a.mp4"))));
  const QByteArray index = indexBytes();
  writeFile(root + "/recording_recovery/take_2.json", "{\"id\":\"take_2\"");
  EXPECT_ANY_THROW(await(repo->listForPack("pack_1")));
  EXPECT_ANY_THROW(await(repo->save(take("take_3", "pack_1", recording("c.mp4")))));
  EXPECT_ANY_THROW(await(repo->deleteForPack("pack_1", true)));
  EXPECT_EQ(notes(), QStringList{"take_2.json"});
  EXPECT_EQ(indexBytes(), index);
  EXPECT_TRUE(QFileInfo::exists(owned("take_1")));
  // Removing the note is enough to go on with the same repository object, so the failure is not
  // remembered. The single take listed also shows that the refused save of take_3 left nothing.
  QFile::remove(root + "/recording_recovery/take_2.json");
  EXPECT_EQ(await(repo->listForPack("pack_1")).size(), 1);
}

// Only the .pending file goes. A file that is neither a note nor such a side file is neither
// parsed nor deleted, so readme.txt does not make the listing throw.
TEST_F(TakeRepositoryTest, TheSideFileOfAnInterruptedNoteWriteIsClearedAndIgnored) {
  writeFile(root + "/recording_recovery/take_1.json.pending", "{\"id\":\"tak");
  writeFile(root + "/recording_recovery/readme.txt", "not a note");
  EXPECT_TRUE(await(repo->listForPack("pack_1")).isEmpty());
  EXPECT_EQ(notes(), QStringList{"readme.txt"});
}

TEST_F(TakeRepositoryTest, ANoteIsTheFullTakeEncodingPlusThePendingSource) {
  const PracticeTake t = take("take_1", "pack_1", owned("take_1"));
  const QByteArray text = TakeRecoveryNote::encode(t, "/tmp/rec.mp4");
  Json expected = PracticeTakeDto::encode(t);
  expected["pendingSourcePath"] = "/tmp/rec.mp4";
  // The text is compared as a whole, so a field lost from the note or an extra one fails here.
  EXPECT_EQ(text.toStdString(), dumpJson(expected));
  const TakeRecoveryNote back = TakeRecoveryNote::decode(text);
  EXPECT_EQ(back.take, t);
  EXPECT_EQ(back.pendingSourcePath, "/tmp/rec.mp4");
  Json noSource = PracticeTakeDto::encode(t);
  // A source that is not a string reads as absent and the take still decodes, whereas a top level
  // that is not an object, as below, throws.
  noSource["pendingSourcePath"] = 3;
  EXPECT_FALSE(TakeRecoveryNote::decode(QByteArray::fromStdString(dumpJson(noSource))).pendingSourcePath);
  EXPECT_ANY_THROW(TakeRecoveryNote::decode("[]"));
}

}  // namespace
