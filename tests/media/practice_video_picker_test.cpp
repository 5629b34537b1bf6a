// The practice video picker asks the file-open dialog for one video file.

#include <gtest/gtest.h>

#include "core/errors.h"

#include "support/fake_file_dialogs.h"
#include "infrastructure/media/practice_video_picker.h"
#include "support/test_support.h"

namespace vantelo {
namespace {

TEST(PracticeVideoPickerTest, OpensTheVideoCategoryWithTheGivenTitle) {
  test::FakeFileDialogs dialogs;
  // The fake gives back the answers queued here, so the answer has to be in place before the
  // picker runs.
  dialogs.openAnswers.push_back(PickedFile{QStringLiteral("/v/salsa.mp4"), QStringLiteral("salsa.mp4")});
  const std::optional<PickedFile> picked = test::await(pickPracticeVideo(&dialogs, QStringLiteral("选择练习视频")));
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->path, QStringLiteral("/v/salsa.mp4"));
  // Exactly one dialog may be opened. This is an ASSERT because the lines below index the first
  // request.
  ASSERT_EQ(dialogs.openRequests.size(), 1u);
  EXPECT_EQ(dialogs.openRequests[0].category, FileCategory::video);
  EXPECT_EQ(dialogs.openRequests[0].title, QStringLiteral("选择练习视频"));
  // The picker narrows the choice by category alone and adds no extension list of its own.
  EXPECT_TRUE(dialogs.openRequests[0].extensions.isEmpty());
}

TEST(PracticeVideoPickerTest, WithoutTitleUsesTheDialogDefault) {
  test::FakeFileDialogs dialogs;
  // An empty PickedFile is still a choice, unlike the nullopt that stands for a cancelled dialog;
  // the picker must keep the two apart.
  dialogs.openAnswers.push_back(PickedFile{});
  const std::optional<PickedFile> picked = test::await(pickPracticeVideo(&dialogs));
  ASSERT_TRUE(picked) << "a choice without a path is passed on; callers treat it as unreadable";
  EXPECT_TRUE(picked->path.isEmpty());
  EXPECT_TRUE(dialogs.openRequests.at(0).title.isEmpty());
}

TEST(PracticeVideoPickerTest, CancelAnswersNothing) {
  test::FakeFileDialogs dialogs;
  // The queued nullopt plays the user closing the dialog, which is a normal outcome and not an
  // error.
  dialogs.openAnswers.push_back(std::nullopt);
  EXPECT_FALSE(test::await(pickPracticeVideo(&dialogs)));
}

TEST(PracticeVideoPickerTest, WithoutDialogComponentIsAMissingPlugin) {
  EXPECT_THROW(test::await(pickPracticeVideo(nullptr)), MissingPluginException);
}

}  // namespace
}  // namespace vantelo
