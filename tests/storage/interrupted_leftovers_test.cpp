// The start's clean-up of what interrupted work left in a library: side files nobody holds,
// imports that never reached the index, an export's partial archive named in a note. Each case
// lays out files, holds some of them as a live writer would (a second open file description
// stands for another process), runs the clean-up and checks exactly which files went.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

#include "core/fs/durable_file.h"
#include "core/fs/file_lock.h"
#include "core/fs/outside_write_note.h"
#include "features/media_library/data/repositories/local_pack_repository.h"
#include "infrastructure/media/thumbnails/video_thumbnail_service.h"
#include "infrastructure/storage/interrupted_leftovers.h"
#include "support/test_support.h"

using namespace vantelo;

namespace {

// One row of the table: the library laid out before the clean-up and what must be gone after it.
// Paths in `held` and `removed` have to appear in `files` too, because the check of the disk walks
// only `files`.
struct LeftoverCase {
  const char* name;
  std::vector<const char*> files;    // relative to the root (or to "out" when starting with "../out")
  std::vector<const char*> held;     // held by a live writer during the clean-up
  const char* packsIndex;            // its text with "%R" for the root; nullptr: no index file
  std::vector<const char*> removed;  // what the clean-up must remove, in the order it reports them
};

// The index of a library with one pack whose video and cover both lie under the root. The root is
// a temporary folder, so %R is filled in only when the test runs.
constexpr char kPackOne[] =
    R"([{"id":"pack_1","videoPath":"%R/pack_videos/pack_1.mp4","coverPath":"%R/pack_covers/pack_1.jpg"}])";

class InterruptedLeftovers : public ::testing::TestWithParam<LeftoverCase> {
 protected:
  // Two levels below the temporary folder, so a path such as "../out/x" resolves to library/out/x
  // and still goes with that folder at the end.
  QString root() const { return _dir.filePath("library/vantelo"); }
  // Cleaned so that ".." parts are folded away: the expected paths are compared as text with those
  // the clean-up returns.
  QString at(const char* relative) const { return QDir::cleanPath(root() + '/' + QString::fromUtf8(relative)); }
  QTemporaryDir _dir;
};

// Checks both the clean-up's answer and the disk: the paths it reports are the expected ones,
// those files are gone, and each other listed file is still there with its bytes.
TEST_P(InterruptedLeftovers, RemovesExactlyWhatInterruptedWorkLeft) {
  const LeftoverCase& c = GetParam();
  ASSERT_TRUE(QDir().mkpath(root()));
  // The content holds the file's own name, so a survivor that was emptied or swapped with another
  // shows in the last check.
  for (const char* file : c.files) test::writeFile(at(file), QByteArray("content of ") + file);
  // A null pointer leaves the index file out altogether, a different state from an index that
  // reads "[]".
  if (c.packsIndex != nullptr) {
    test::writeFile(root() + "/packs_index.json", QString::fromUtf8(c.packsIndex).replace("%R", root()).toUtf8());
  }
  // Declared outside the loop because the locks must last through the clean-up: the handles stay
  // in this vector until the test ends.
  std::vector<fs::LockedFile> writers;
  for (const char* file : c.held) {
    writers.push_back(fs::openLockedForWriting(at(file)));
    ASSERT_TRUE(writers.back().held());
    // openLockedForWriting truncates: the live writer's file has its content again.
    test::writeFile(at(file), QByteArray("content of ") + file);
  }

  const QStringList removed = removeInterruptedLeftovers(root());

  QStringList expected;
  for (const char* file : c.removed) expected << at(file);
  // Both lists are sorted, so the comparison covers which paths were reported and how often, not
  // their order.
  QStringList sortedRemoved = removed;
  sortedRemoved.sort();
  expected.sort();
  EXPECT_EQ(sortedRemoved, expected);
  for (const char* file : c.files) {
    // Compared as strings: equal literals need not share an address, so comparing the pointers
    // could miss a match.
    const bool gone = std::find_if(c.removed.begin(), c.removed.end(), [&](const char* r) {
                        return QString::fromUtf8(r) == QString::fromUtf8(file);
                      }) != c.removed.end();
    EXPECT_EQ(QFile::exists(at(file)), !gone) << file;
    if (!gone) {
      EXPECT_EQ(test::readFile(at(file)), QByteArray("content of ") + file) << file;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterruptedLeftovers,
    ::testing::Values(
        LeftoverCase{"IdleSideFilesInEveryMediaFolder",
                     {"pack_videos/pack_2.mp4.partial", "follow_recordings/take_1.mp4.partial",
                      "pack_covers/pack_1.jpg.0123456789ab.partial"},
                     {},
                     "[]",
                     {"pack_videos/pack_2.mp4.partial", "follow_recordings/take_1.mp4.partial",
                      "pack_covers/pack_1.jpg.0123456789ab.partial"}},
        LeftoverCase{"SideFilesStillBeingWrittenStay",
                     {"pack_videos/pack_2.mp4.partial", "follow_recordings/take_1.mp4.partial"},
                     {"pack_videos/pack_2.mp4.partial", "follow_recordings/take_1.mp4.partial"},
                     "[]",
                     {}},
        LeftoverCase{
            "AnImportThatNeverReachedTheIndexGoesWithItsCover",
            {"pack_videos/pack_1.mp4", "pack_covers/pack_1.jpg", "pack_videos/pack_5.mov", "pack_covers/pack_5.jpg"},
            {},
            kPackOne,
            {"pack_videos/pack_5.mov", "pack_covers/pack_5.jpg"}},
        LeftoverCase{"FilesOfAPackWithARecordStayEvenUnnamed",
                     {"pack_videos/pack_1.mp4", "pack_covers/pack_1.jpg", "pack_videos/pack_1.webm"},
                     {},
                     R"([{"id":"pack_1","videoPath":"%R/pack_videos/pack_1.mp4"}])",
                     {}},
        LeftoverCase{"AnImportInProgressKeepsItsVideoAndCover",
                     {"pack_videos/pack_5.mp4", "pack_covers/pack_5.jpg"},
                     {"pack_videos/pack_5.mp4"},
                     "[]",
                     {}},
        LeftoverCase{"AnUnreadableIndexKeepsEveryVideo",
                     {"pack_videos/pack_5.mp4", "pack_covers/pack_5.jpg", "pack_videos/pack_5.mp4.partial"},
                     {},
                     "[{\"id\":",
                     {"pack_videos/pack_5.mp4.partial"}},
        LeftoverCase{"AnIndexOfAMovedLibraryStillNamesItsFiles",
                     {"pack_videos/pack_1.mp4", "pack_covers/pack_1.jpg"},
                     {},
                     R"([{"id":"pack_1","videoPath":"/old/place/vantelo/pack_videos/pack_1.mp4",)"
                     R"("coverPath":"/old/place/vantelo/pack_covers/pack_1.jpg"}])",
                     {}},
        LeftoverCase{"FilesTheProgramDidNotNameOrKeepsOnPurposeStay",
                     {"pack_videos/mine.mp4", "pack_videos/pack_1_angle_2.mp4", "follow_recordings/take_9.mp4",
                      "notes.txt", "packs_index.json.pending", "takes_index.json.partial"},
                     {},
                     "[]",
                     {}},
        LeftoverCase{"NoIndexYetRemovesAKilledFirstImport",
                     {"pack_videos/pack_5.mp4", "pack_covers/pack_5.jpg"},
                     {},
                     nullptr,
                     {"pack_videos/pack_5.mp4", "pack_covers/pack_5.jpg"}},
        LeftoverCase{"AMissingIndexWithItsEarlierCopyKeepsEveryVideo",
                     {"pack_videos/pack_5.mp4", "packs_index.json.previous"},
                     {},
                     nullptr,
                     {}}),
    [](const ::testing::TestParamInfo<LeftoverCase>& info) { return std::string(info.param.name); });

// The file and the note have separate outcomes because they can part: a note that names a file
// without its token goes, while that file stays.
struct NoteCase {
  const char* name;
  // May hold %T, which the test replaces with the note's token.
  const char* noted;  // the path the note names, relative to the export folder
  bool fileExists;
  bool held;
  bool fileRemoved;
  bool noteRemoved;
};

class OutsideWrites : public ::testing::TestWithParam<NoteCase> {
 protected:
  QTemporaryDir _dir;
};

// Follows one note to the file it names. The file may go only if its name carries the note's token
// and no writer holds it; the note stays only while such a writer is at work.
TEST_P(OutsideWrites, AKilledExportsPartialArchiveGoesOnlyWhenNobodyHoldsIt) {
  const NoteCase& c = GetParam();
  const QString token = QString(32, 'a');
  const QString root = _dir.filePath("vantelo");
  // Beside the library, not inside it: the clean-up is given just the root, so the note is what
  // leads it here.
  const QString file = _dir.filePath(QStringLiteral("out/") + QString::fromUtf8(c.noted).replace("%T", token));
  const QString note = root + "/" + fs::kOutsideWriteNotes + "/" + token + ".note";
  // The note's content is the bare path in UTF-8; the token stands in the note's own file name.
  test::writeFile(note, file.toUtf8());
  if (c.fileExists) test::writeFile(file, "archive so far");
  // Lives to the end of the test, so a lock taken below is still held when the clean-up runs.
  fs::LockedFile writer;
  if (c.held) {
    writer = fs::openLockedForWriting(file);
    test::writeFile(file, "archive so far");
  }

  const QStringList removed = removeInterruptedLeftovers(root);

  // The list names the archive alone: a removed note is not reported, so a case where just the
  // note goes expects an empty list.
  EXPECT_EQ(removed, c.fileRemoved ? QStringList{file} : QStringList{});
  EXPECT_EQ(QFile::exists(file), c.fileExists && !c.fileRemoved);
  EXPECT_EQ(QFile::exists(note), !c.noteRemoved);
  if (c.noteRemoved) {
    EXPECT_FALSE(QFile::exists(root + "/" + fs::kOutsideWriteNotes)) << "the empty folder stays";
  }
}

// The token is 32 times "a", so %T gives "a.vantelobackup.aaa….partial", which matches its note.
// "holiday.mp4" and the name with "bbb…" do not: both files stay though nobody holds them, and
// their notes go as useless.
INSTANTIATE_TEST_SUITE_P(
    Notes, OutsideWrites,
    ::testing::Values(
        NoteCase{"KilledExport", "a.vantelobackup.%T.partial", true, false, true, true},
        NoteCase{"ExportStillRunning", "a.vantelobackup.%T.partial", true, true, false, false},
        NoteCase{"ExportFinishedBeforeItsNoteWent", "a.vantelobackup.%T.partial", false, false, false, true},
        NoteCase{"NoteNamingAFileWithoutItsToken", "holiday.mp4", true, false, false, true},
        NoteCase{"NoteNamingAnotherTokensFile", "a.vantelobackup.bbbbbbbbbbbbbbbb.partial", true, false, false, true}),
    [](const ::testing::TestParamInfo<NoteCase>& info) { return std::string(info.param.name); });

TEST(OutsideWriteNote, NamesTheFileWhileItIsWrittenAndGoesAfter) {
  QTemporaryDir dir;
  const QString root = dir.filePath("vantelo");
  ASSERT_TRUE(QDir().mkpath(root));
  const QString token(32, 'c');
  const QString file = dir.filePath("a.vantelobackup." + token + ".partial");
  const QString note = root + "/" + fs::kOutsideWriteNotes + "/" + token + ".note";
  {
    // The inner block ends the object's life, and its destructor removes the note. It needs a
    // name: an unnamed temporary would be gone before the next line reads the note.
    const fs::OutsideWriteNote written(root, token, file);
    EXPECT_EQ(test::readFile(note), file.toUtf8());
  }
  EXPECT_FALSE(QFile::exists(note));
  // The root is empty again, so the folder made for the notes went with the last of them.
  EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
}

// Between the video's rename and the index write, the cover is made: a clean-up that another
// process runs at that moment sees a video no index names yet.
class CleanupWhileCovering : public VideoThumbnailService {
 public:
  CleanupWhileCovering() : VideoThumbnailService(nullptr) {}
  QStringList removed;
  // Runs the clean-up from inside the import, in the same process, so the import's own lock on the
  // video has to hold against it. The result is kept for the test to read afterwards.
  QCoro::Task<std::optional<QString>> generate(QString packId, QString root, QString videoPath) override {
    removed = removeInterruptedLeftovers(root);
    // If the clean-up took the video, no cover is made for it.
    if (!QFile::exists(videoPath)) co_return std::nullopt;
    co_return test::writeFile(root + "/pack_covers/" + packId + ".jpg", "jpeg");
  }
};

TEST(InterruptedLeftoversDuringAnImport, TheVideoNotYetIndexedIsHeldAndStays) {
  QTemporaryDir dir;
  const QString source = test::writeFile(dir.filePath("dance.mp4"), QByteArray(300000, 'v'));
  CleanupWhileCovering covers;
  LocalPackRepository::Options options;
  options.root = dir.filePath("vantelo");
  // The repository gets a plain pointer, so `covers` is declared before `packs` and outlives it.
  options.thumbnails = &covers;
  LocalPackRepository packs(options);
  test::await(packs.load());
  const DancePack pack = test::await(packs.importVideo(source, "练习"));
  // Empty although the index did not yet name the video when the clean-up looked: the lock kept
  // it.
  EXPECT_EQ(covers.removed, QStringList{});
  EXPECT_EQ(test::readFile(pack.videoPath), QByteArray(300000, 'v'));
  // Once indexed, the next clean-up keeps it too.
  EXPECT_EQ(removeInterruptedLeftovers(dir.filePath("vantelo")), QStringList{});
  EXPECT_TRUE(QFile::exists(pack.videoPath));
}

}  // namespace
