// An older recording a pack remembers becomes one legacy take, copied into the library once.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "features/recording/data/local_take_repository.h"
#include "features/recording/presentation/pack_take_list.h"
#include "support/test_support.h"

namespace vantelo::test {
namespace {

// A real repository on a temporary folder. The folder is declared first, so it is created before
// the repository and removed after it.
struct Library {
  QTemporaryDir dir;
  std::unique_ptr<LocalTakeRepository> takes;
  Library() {
    LocalTakeRepository::Options options;
    options.root = dir.filePath("library");
    takes = std::make_unique<LocalTakeRepository>(options);
  }
  // Counts files on disk rather than takes, which shows a copy left behind by a delete. A folder
  // that does not exist counts as 0.
  int copies() const {
    return int(
        QDir(dir.filePath("library/follow_recordings")).entryList({QStringLiteral("*.mp4")}, QDir::Files).size());
  }
};

// The pack id holds a space and a colon on purpose of the id check below: both become underscores,
// giving legacy_pack_1_x.
PackTakeSource source(const QString& last) {
  PackTakeSource s;
  s.packId = QStringLiteral("pack 1:x");
  s.lastFollowRecordingPath = last;
  s.referencePath = QStringLiteral("/videos/teacher.mp4");
  s.packCreatedAt = DateTime::fromMicros(1'700'000'000'000'000);
  s.mirrorDefault = true;
  return s;
}

TEST(PackTakeList, AnOlderRecordingBecomesOneLegacyTakeCopiedOnce) {
  Library library;
  const QString old = writeFile(library.dir.filePath("old/recording.mp4"), QByteArray("old video"));
  const PackTakeList first = await(loadPackTakes(library.takes.get(), source(old)));
  ASSERT_EQ(first.takes.size(), 1);
  // A reference into the first result, which therefore has to stay alive until the delete below
  // has used the id.
  const PracticeTake& legacy = first.takes.first();
  EXPECT_EQ(legacy.id(), QStringLiteral("legacy_pack_1_x"));
  EXPECT_FALSE(legacy.alignmentKnown());
  EXPECT_TRUE(legacy.referenceMirrored());
  EXPECT_EQ(legacy.referenceEndMs(), 0);
  ASSERT_TRUE(first.adoptedPath);
  // The adopted path is what the caller has to remember in place of the old one; loading with the
  // old path again would not be the case tested next.
  EXPECT_EQ(*first.adoptedPath, legacy.videoPath());
  EXPECT_NE(*first.adoptedPath, old);

  // The pack now remembers the library's copy: later loads add nothing.
  const PackTakeList second = await(loadPackTakes(library.takes.get(), source(*first.adoptedPath)));
  EXPECT_EQ(second.takes.size(), 1);
  EXPECT_FALSE(second.adoptedPath);
  // Deleting the legacy take deletes its copy, and the old file is not copied in again.
  await(library.takes->deleteTake(legacy.id()));
  // The remembered path now points at the deleted copy, so there is nothing left to adopt.
  const PackTakeList afterDelete = await(loadPackTakes(library.takes.get(), source(*first.adoptedPath)));
  EXPECT_TRUE(afterDelete.takes.isEmpty());
  EXPECT_EQ(library.copies(), 0);
}

TEST(PackTakeList, ARecordingThatIsGoneOrAlreadyATakeAddsNothing) {
  Library library;
  const PackTakeList missing = await(loadPackTakes(library.takes.get(), source(library.dir.filePath("old/none.mp4"))));
  EXPECT_TRUE(missing.takes.isEmpty());
  EXPECT_FALSE(missing.adoptedPath);
  // No remembered path at all, as opposed to a path whose file is gone.
  PackTakeSource none = source(QString());
  none.lastFollowRecordingPath.reset();
  EXPECT_TRUE(await(loadPackTakes(library.takes.get(), none)).takes.isEmpty());
}

}  // namespace
}  // namespace vantelo::test
