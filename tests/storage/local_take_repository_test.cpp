/*
 * Runs a take repository against files on disk and compares what each call returns with what it
 * leaves there. A save writes a note under recording_recovery, copies the recording into
 * follow_recordings and then rewrites takes_index.json, so the tests look at those three places.
 * `ops` stands between the repository and the disk: its journal shows the order of the steps, and
 * it can make a step fail. Tests that need a state `save` would not produce write the index
 * directly, then call the repository.
 */
#include <QRegularExpression>
#include <QFile>
#include <gtest/gtest.h>

#include "take_repository_fixture.h"

using namespace vantelo;
using namespace vantelo::test;

namespace {

// The returned take must carry the library path, not the camera path, because callers and the
// index refer to the copy from then on.
TEST_F(TakeRepositoryTest, SaveCopiesTheRecordingIntoTheLibraryAndIndexesIt) {
  const QString camera = recording("rec1.mp4", "frames");
  const PracticeTake saved = await(repo->save(take("take_1", "pack_1", camera)));
  EXPECT_EQ(saved.videoPath(), owned("take_1"));
  EXPECT_EQ(saved.id(), "take_1");
  EXPECT_EQ(readFile(owned("take_1")), QByteArray("frames"));
  EXPECT_EQ(readFile(camera), QByteArray("frames"));  // the camera file is left where it is
  EXPECT_EQ(stored(), QList<PracticeTake>{saved});
  EXPECT_TRUE(notes().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(owned("take_1") + ".partial"));
}

// The copy is flushed and durably renamed, and the note is on disk, before the index refers to
// the take; the note goes only after the index write.
TEST_F(TakeRepositoryTest, SaveMakesNoteAndVideoDurableBeforeTheIndexRefersToThem) {
  const QString camera = recording("rec1.mp4");
  await(repo->save(take("take_1", "pack_1", camera)));
  // The journal gives paths under the root in relative form, while the camera file, outside it,
  // keeps its full path.
  const QStringList journal = ops->journal(root);
  // The copy goes to a partial file of its own (unique across processes), named after the take.
  ASSERT_GE(journal.size(), 3);
  // The partial name differs on each run, so it is matched by pattern and captured for the exact
  // list below. The camera path is escaped because its dots would otherwise match any character.
  const QRegularExpression copyLine("^copySynced " + QRegularExpression::escape(camera) +
                                    " -> (follow_recordings/\\.take_1\\.[0-9a-f-]{36}\\.partial)$");
  // Entry 2 is the copy because writing and renaming the note take entries 0 and 1.
  const QRegularExpressionMatch copied = copyLine.match(journal[2]);
  ASSERT_TRUE(copied.hasMatch()) << journal[2].toStdString();
  const QString partial = copied.captured(1);
  const QStringList expected{
      "writeSynced recording_recovery/take_1.json.pending",
      "renameDurably recording_recovery/take_1.json.pending -> recording_recovery/take_1.json",
      "copySynced " + camera + " -> " + partial,
      "renameDurably " + partial + " -> follow_recordings/take_1.mp4",
      "writeSynced takes_index.json.pending",
      "renameDurably takes_index.json.pending -> takes_index.json",
  };
  // Comparing the whole list makes an extra, missing or reordered step fail, not just a wrong
  // name.
  EXPECT_EQ(journal, expected) << journal.join("\n").toStdString();
}

struct BadRecordingCase {
  const char* name;
  // True gives a file of zero bytes, false a path where nothing was created; both must end in the
  // same error.
  bool exists;
};
// WithParamInterface adds just the parameter. TestWithParam would bring in a second gtest Test
// base beside the one the fixture already has.
class SaveOfABadRecording : public TakeRepositoryTest, public ::testing::WithParamInterface<BadRecordingCase> {};

TEST_P(SaveOfABadRecording, FailsAndLeavesNoNote) {
  const QString camera = GetParam().exists ? recording("empty.mp4", "") : dir.filePath("none.mp4");
  try {
    await(repo->save(take("take_1", "pack_1", camera)));
    FAIL() << "the save did not fail";
  } catch (const FileSystemError& e) {
    EXPECT_EQ(e.message(), "录像文件不存在或为空");
    // The error carries no path, so the message is all a caller can show.
    EXPECT_TRUE(e.path().isEmpty());
  }
  // A note left here would make the next operation try to finish a save that has nothing to copy.
  EXPECT_TRUE(notes().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(owned("take_1")));
  EXPECT_FALSE(QFileInfo::exists(indexPath()));
}

INSTANTIATE_TEST_SUITE_P(Recordings, SaveOfABadRecording,
                         ::testing::Values(BadRecordingCase{"Empty", true}, BadRecordingCase{"Missing", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Saving is idempotent by id: the second call yields the stored take, and its different recording
// is ignored rather than replacing the first.
TEST_F(TakeRepositoryTest, SavingAStoredIdAgainReturnsTheStoredTakeWithoutCopying) {
  const QString camera = recording("rec1.mp4", "first");
  const PracticeTake first = await(repo->save(take("take_1", "pack_1", camera)));
  const QString other = recording("rec2.mp4", "second");
  const PracticeTake again = await(repo->save(take("take_1", "pack_1", other)));
  EXPECT_EQ(again, first);
  EXPECT_EQ(readFile(owned("take_1")), QByteArray("first"));
  EXPECT_EQ(stored().size(), 1);
}

TEST_F(TakeRepositoryTest, ARecordingAlreadyInPlaceIsNotCopiedOntoItself) {
  const QString inPlace = writeFile(owned("take_1"), "already there");
  const PracticeTake saved = await(repo->save(take("take_1", "pack_1", inPlace)));
  EXPECT_EQ(saved.videoPath(), inPlace);
  EXPECT_EQ(readFile(inPlace), QByteArray("already there"));
  // Unchanged content alone would not rule out a copy made through a partial file, so the journal
  // is searched too.
  EXPECT_TRUE(ops->journal(root).filter("copySynced").isEmpty());
}

TEST_F(TakeRepositoryTest, AFailedCopyLeavesTheNoteForTheNextOperationToFinish) {
  const QString camera = recording("rec1.mp4", "frames");
  // The fault has to be used up by this one save, since the list call below must copy successfully
  // without any reset.
  ops->failOn(FaultStep::CopySynced, ENOSPC);
  EXPECT_THROW(await(repo->save(take("take_1", "pack_1", camera))), FileSystemError);
  EXPECT_EQ(notes(), QStringList{"take_1.json"});
  EXPECT_FALSE(QFileInfo::exists(owned("take_1") + ".partial"));
  // The next operation, whatever it is, completes the save from the camera file.
  EXPECT_EQ(ids(await(repo->listForPack("pack_1"))), QStringList{"take_1"});
  EXPECT_EQ(readFile(owned("take_1")), QByteArray("frames"));
  EXPECT_TRUE(notes().isEmpty());
}

// The last argument of `take` sets the age order: pack_1 has 10, 30 and 5, so the list gives
// take_c, take_a, take_d. Sorting belongs to the listing; the index keeps the order of saving.
TEST_F(TakeRepositoryTest, ListForPackIsNewestFirstAndOnlyThatPack) {
  await(repo->save(take("take_a", "pack_1", recording("a.mp4"), 10)));
  await(repo->save(take("take_b", "pack_2", recording("b.mp4"), 20)));
  await(repo->save(take("take_c", "pack_1", recording("c.mp4"), 30)));
  await(repo->save(take("take_d", "pack_1", recording("d.mp4"), 5)));
  EXPECT_EQ(ids(await(repo->listForPack("pack_1"))), (QStringList{"take_c", "take_a", "take_d"}));
  EXPECT_EQ(ids(await(repo->listForPack("pack_3"))), QStringList{});
  EXPECT_EQ(ids(stored()), (QStringList{"take_a", "take_b", "take_c", "take_d"}));  // stored order
}

TEST_F(TakeRepositoryTest, UpdateReplacesTheTakeOrFailsForAnUnknownId) {
  const PracticeTake saved = await(repo->save(take("take_1", "pack_1", recording("a.mp4"))));
  const PracticeTake nudged = saved.copyWith({.manualOffsetSec = 0.25});
  EXPECT_EQ(await(repo->update(nudged)), nudged);
  EXPECT_EQ(stored(), QList<PracticeTake>{nudged});
  try {
    // An update never adds a take: an id missing from the index is an error that names the id.
    await(repo->update(take("take_9", "pack_1", "/x.mp4")));
    FAIL();
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), "找不到录像：take_9");
  }
}

TEST_F(TakeRepositoryTest, DeleteRemovesTheRecordAndOnlyAnOwnedFile) {
  await(repo->save(take("take_1", "pack_1", recording("a.mp4"))));
  const QString outside = writeFile(dir.filePath("elsewhere/b.mp4"), "mine");
  // The index is written directly because `save` would copy the outside file into the library and
  // make it owned.
  writeIndex({stored()[0], take("take_2", "pack_1", outside)});
  await(repo->deleteTake("take_1"));
  EXPECT_FALSE(QFileInfo::exists(owned("take_1")));
  await(repo->deleteTake("take_2"));
  EXPECT_TRUE(QFileInfo::exists(outside));
  EXPECT_TRUE(stored().isEmpty());
  const QByteArray before = indexBytes();
  // The list is already empty, so rewriting it would give identical index bytes. The .previous
  // file is compared as well to reveal a needless write.
  const QByteArray previousBefore = readFile(indexPath() + ".previous");
  await(repo->deleteTake("take_3"));  // unknown: nothing written
  EXPECT_EQ(indexBytes(), before);
  EXPECT_EQ(readFile(indexPath() + ".previous"), previousBefore);
}

TEST_F(TakeRepositoryTest, DeleteForPackRemovesRecordsAndFilesOnlyWhenAsked) {
  await(repo->save(take("take_1", "pack_1", recording("a.mp4"))));
  await(repo->save(take("take_2", "pack_1", recording("b.mp4"))));
  await(repo->save(take("take_3", "pack_2", recording("c.mp4"))));
  // With false the records go but both videos stay in the library folder.
  await(repo->deleteForPack("pack_1", false));
  EXPECT_EQ(ids(stored()), QStringList{"take_3"});
  EXPECT_TRUE(QFileInfo::exists(owned("take_1")));
  EXPECT_TRUE(QFileInfo::exists(owned("take_2")));

  const QString outside = writeFile(dir.filePath("elsewhere/x.mp4"), "mine");
  writeIndex({stored()[0], take("take_4", "pack_2", outside)});
  await(repo->deleteForPack("pack_2", true));
  EXPECT_TRUE(stored().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(owned("take_3")));
  EXPECT_TRUE(QFileInfo::exists(outside));  // not owned: never deleted
  // Always written, even when nothing was removed.
  QFile::remove(indexPath());
  // The index was removed first so that a write for a pack without takes becomes visible as a new
  // file holding an empty list.
  await(repo->deleteForPack("pack_9", true));
  EXPECT_EQ(indexBytes(), QByteArray("[]"));
}

TEST_F(TakeRepositoryTest, OwnedStorageBytesCountsExistingOwnedFilesOfThePack) {
  await(repo->save(take("take_1", "pack_1", recording("a.mp4", QByteArray(1000, 'a')))));
  await(repo->save(take("take_2", "pack_1", recording("b.mp4", QByteArray(234, 'b')))));
  await(repo->save(take("take_3", "pack_2", recording("c.mp4", QByteArray(50, 'c')))));
  const QString outside = writeFile(dir.filePath("elsewhere/x.mp4"), QByteArray(7000, 'x'));
  writeIndex(stored() + QList<PracticeTake>{take("take_4", "pack_1", outside)});
  // 1000 + 234 = 1234: the 7000 bytes outside the library and the 50 of pack_2 are left out.
  EXPECT_EQ(await(repo->ownedStorageBytesForPack("pack_1")), 1234);
  // A take whose file is gone stays in the index but adds nothing, and does not make the sum fail.
  QFile::remove(owned("take_2"));
  EXPECT_EQ(await(repo->ownedStorageBytesForPack("pack_1")), 1000);
  EXPECT_EQ(await(repo->ownedStorageBytesForPack("pack_7")), 0);
}

TEST_F(TakeRepositoryTest, PathsOfAnOlderRootAreReadAsTheCurrentRootsFiles) {
  const QString old = dir.filePath("old_machine/vantelo");
  PracticeTake t = take("take_1", "pack_1", old + "/follow_recordings/take_1.mp4");
  t = t.copyWith({.referencePath = old + "/pack_videos/pack_1.mp4"});
  // take_1 has a file of the same name under the current root, so its path is moved there.
  // gone.mp4 exists in neither root, so its stored path comes back unchanged.
  writeIndex({t, take("take_2", "pack_1", old + "/follow_recordings/gone.mp4")});
  writeFile(owned("take_1"), "x");
  writeFile(root + "/pack_videos/pack_1.mp4", "x");
  const QList<PracticeTake> listed = await(repo->listForPack("pack_1"));
  ASSERT_EQ(listed.size(), 2);
  EXPECT_EQ(listed[0].videoPath(), owned("take_1"));
  EXPECT_EQ(listed[0].referencePath(), root + "/pack_videos/pack_1.mp4");
  EXPECT_EQ(listed[1].videoPath(), old + "/follow_recordings/gone.mp4");
}

struct BrokenIndexCase {
  const char* name;
  const char* content;
  const char* errorText;  // "" = any error
};
class BrokenTakesIndex : public TakeRepositoryTest, public ::testing::WithParamInterface<BrokenIndexCase> {};

// Treating a damaged index as empty would let the next write wipe the user's list, so reads and
// writes alike must fail and leave the bytes as they were.
TEST_P(BrokenTakesIndex, FailsEveryOperationAndIsNeverReplaced) {
  writeFile(indexPath(), GetParam().content);
  const QString camera = recording("a.mp4");
  const std::vector<std::function<void()>> operations = {
      [&] { await(repo->save(take("take_1", "pack_1", camera))); },
      [&] { await(repo->update(take("take_1", "pack_1", camera))); },
      [&] { await(repo->deleteTake("take_1")); },
      [&] { await(repo->deleteForPack("pack_1", true)); },
      [&] { await(repo->listForPack("pack_1")); },
      [&] { await(repo->ownedStorageBytesForPack("pack_1")); },
  };
  for (const auto& operation : operations) {
    try {
      operation();
      // ADD_FAILURE does not leave the test, so the remaining operations are still tried.
      ADD_FAILURE() << "an operation succeeded";
    } catch (const std::exception& e) {
      if (*GetParam().errorText) {
        EXPECT_EQ(errorText(e), QString::fromUtf8(GetParam().errorText));
      }
    }
  }
  EXPECT_EQ(indexBytes(), QByteArray(GetParam().content));
  EXPECT_FALSE(QFileInfo::exists(indexPath() + ".previous"));
  // Holds for `save` too: it must not leave a note behind when the index cannot be read.
  EXPECT_TRUE(notes().isEmpty());
}

// The cases go from wrong JSON shape to wrong values. TakeMissingCreatedAt has a valid range, 0 to
// 1, so the absent field is what fails; InvalidTake has every field but starts at 5 and ends at 1.
INSTANTIATE_TEST_SUITE_P(
    Contents, BrokenTakesIndex,
    ::testing::Values(BrokenIndexCase{"AnObject", "{}", "FormatException: Invalid takes index"},
                      BrokenIndexCase{"TornJson", "[{\"id\":\"take_1\",\"pa", ""},
                      BrokenIndexCase{"ElementNotAnObject", "[[]]", ""},
                      BrokenIndexCase{"TakeMissingCreatedAt",
                                      "[{\"id\":\"t\",\"packId\":\"p\",\"videoPath\":\"/v\",\"referencePath\":\"/r\","
                                      "\"referenceStartMs\":0,\"referenceEndMs\":1,\"referenceSpeed\":1.0}]",
                                      ""},
                      BrokenIndexCase{"InvalidTake",
                                      "[{\"id\":\"t\",\"packId\":\"p\",\"videoPath\":\"/v\",\"referencePath\":\"/r\","
                                      "\"createdAt\":\"2024-06-01T10:00:00.000\",\"referenceStartMs\":5,"
                                      "\"referenceEndMs\":1,\"referenceSpeed\":1.0}]",
                                      "Invalid argument(s): Invalid take metadata"}),
    [](const auto& info) { return std::string(info.param.name); });

// Takes are passed by value so the coroutine frame owns them across suspensions; `results` must
// outlive the task.
QCoro::Task<void> runTogether(LocalTakeRepository* repo, PracticeTake a, PracticeTake unknown, PracticeTake b,
                              QStringList* results) {
  // QCoro tasks start when called, so all four operations are under way before the first co_await.
  auto first = repo->save(a);
  auto failing = repo->update(unknown);
  auto second = repo->save(b);
  auto listed = repo->listForPack(a.packId());
  results->append((co_await first).id());
  // Catching here keeps the failed update from ending the coroutine before the later results are
  // collected.
  try {
    co_await failing;
    results->append("no error");
  } catch (const StateError& e) {
    results->append(e.message());
  }
  results->append((co_await second).id());
  const QList<PracticeTake> all = co_await listed;
  for (const PracticeTake& t : all) results->append("listed " + t.id());
}

TEST_F(TakeRepositoryTest, OperationsRunOneAtATimeAndAFailureStopsOnlyItsOwnCaller) {
  QStringList results;
  await(runTogether(repo.get(), take("take_1", "pack_1", recording("a.mp4"), 1), take("take_x", "pack_1", "/x"),
                    take("take_2", "pack_1", recording("b.mp4"), 2), &results));
  // Both takes are listed, so the list ran after the second save despite the failure between them.
  // take_2 comes first because its last argument, 2, is higher than 1.
  EXPECT_EQ(results, (QStringList{"take_1", "找不到录像：take_x", "take_2", "listed take_2", "listed take_1"}));
}

}  // namespace
