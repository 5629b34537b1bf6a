/*
 * Checks how a stored media path is resolved after the storage root has moved. Each case builds a
 * current root and an old one in a temporary folder, fills the placeholders in both paths and
 * compares the result. A path changes only when its file is gone and the same media folder of the
 * current root has that name.
 */
#include "infrastructure/storage/owned_media_path.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/test_support.h"

using namespace vantelo;

namespace {

struct ResolveCase {
  const char* name;
  const char* stored;    // stored path; "{old}" and "{root}" are replaced
  const char* expected;  // resolved path, same placeholders
};

class ResolveOwnedMediaPath : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveOwnedMediaPath, FindsTheFileOfTheSameNameInTheCurrentRoot) {
  QTemporaryDir dir;
  const QString root = dir.filePath("vantelo");
  const QString old = dir.filePath("old_machine/vantelo");
  // elsewhere/a.mp4 exists here too, so OtherFolderUnchanged shows that a matching name in an
  // unrecognised folder is not enough.
  for (const char* f : {"pack_videos/a.mp4", "pack_covers/a.jpg", "follow_recordings/t.mp4", "elsewhere/a.mp4"}) {
    test::writeFile(root + "/" + f, "x");
  }
  test::writeFile(old + "/pack_videos/still_there.mp4", "x");
  auto fill = [&](const char* s) {
    return QString::fromUtf8(s).replace(QStringLiteral("{old}"), old).replace(QStringLiteral("{root}"), root);
  };
  EXPECT_EQ(test::await(resolveOwnedMediaPath(fill(GetParam().stored), root)), fill(GetParam().expected));
}

// In WrongMediaFolderUnchanged, a.mp4 exists under pack_videos but the path says pack_covers, so
// no other folder is searched.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveOwnedMediaPath,
    ::testing::Values(
        ResolveCase{"Empty", "", ""},
        ResolveCase{"ExistingFileKept", "{old}/pack_videos/still_there.mp4", "{old}/pack_videos/still_there.mp4"},
        ResolveCase{"MovedVideo", "{old}/pack_videos/a.mp4", "{root}/pack_videos/a.mp4"},
        ResolveCase{"MovedCover", "{old}/pack_covers/a.jpg", "{root}/pack_covers/a.jpg"},
        ResolveCase{"MovedRecording", "{old}/follow_recordings/t.mp4", "{root}/follow_recordings/t.mp4"},
        ResolveCase{"OtherFolderUnchanged", "{old}/elsewhere/a.mp4", "{old}/elsewhere/a.mp4"},
        ResolveCase{"MissingEverywhereUnchanged", "{old}/pack_videos/gone.mp4", "{old}/pack_videos/gone.mp4"},
        ResolveCase{"WrongMediaFolderUnchanged", "{old}/pack_covers/a.mp4", "{old}/pack_covers/a.mp4"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
