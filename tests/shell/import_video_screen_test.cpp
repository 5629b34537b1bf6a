/*
 * Drives the import screen from choosing a video to the practice screen that replaces it, using
 * scripted picker answers and real files on disk. A test queues an answer, clicks the choose or
 * change button, lets events settle, and then confirms or calls save() directly. A successful
 * import ends the screen's life, so tests that go that far watch it through a QPointer. Cancelled
 * and failed imports must leave the screen on top, usable again, and the repository without a
 * pack.
 */
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include "features/media_library/presentation/screens/import_video_screen.h"
#include "features/practice/presentation/screens/practice_screen.h"
#include "shell_fixture.h"
#include "ui/widgets/va_app_bar.h"

using namespace vantelo;
using namespace vantelo::test;

namespace {

// The screen pointer doesn't own the page and dangles once a successful import has replaced the
// screen.
struct ImportFixture : ShellFixture {
  ImportVideoScreen* screen = nullptr;
  ImportFixture() {
    // The repository is loaded before the screen is made, so an import starts from a finished
    // library.
    test::await(packs->load());
    screen = new ImportVideoScreen(scope());
    nav->push(screen);
  }
  // Queue the answer before the click that opens the picker; with an empty queue the picker counts
  // as cancelled. The name is the part after the last slash: "/a/b/turns.mp4" gives "turns.mp4".
  void answerPick(const QString& path) { dialogs.openAnswers.push_back(PickedFile{path, path.section('/', -1)}); }
};

}  // namespace

TEST(ImportVideoScreen, CancellingThePickerLeavesTheScreenAsItWas) {
  ImportFixture f;
  EXPECT_TRUE(f.screen->chooseButton()->isVisibleTo(f.screen));
  EXPECT_FALSE(f.screen->confirmButton()->isVisibleTo(f.screen));
  QTest::mouseClick(f.screen->chooseButton(), Qt::LeftButton);
  settle();
  ASSERT_EQ(f.dialogs.openRequests.size(), 1u);
  EXPECT_EQ(f.dialogs.openRequests[0].title, QStringLiteral("选择想跟着练的舞蹈视频"));
  EXPECT_EQ(f.dialogs.openRequests[0].category, FileCategory::video);
  EXPECT_FALSE(f.screen->chosenPath().has_value());
  EXPECT_TRUE(f.screen->errorText().isEmpty());
  EXPECT_TRUE(f.screen->chooseButton()->isVisibleTo(f.screen));
}

TEST(ImportVideoScreen, AChoiceWithoutPathIsAnError) {
  ImportFixture f;
  // The file has a name but no path, which must be told apart from a cancelled picker: this one
  // reports an error, cancelling reports none.
  f.dialogs.openAnswers.push_back(PickedFile{QString(), QStringLiteral("clip.mp4")});
  QTest::mouseClick(f.screen->chooseButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(f.screen->errorText(), QStringLiteral("无法读取所选文件路径（请重试或换一个文件）"));
  EXPECT_FALSE(f.screen->chosenPath().has_value());
}

TEST(ImportVideoScreen, TheNameIsFilledFromTheFirstFileAndKeptForTheSecond) {
  ImportFixture f;
  const QString first = f.sourceVideo(QStringLiteral("basic step.mov"));
  const QString second = f.sourceVideo(QStringLiteral("turns.mp4"));
  f.answerPick(first);
  QTest::mouseClick(f.screen->chooseButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(f.screen->chosenPath(), first);
  EXPECT_EQ(f.screen->nameField()->text(), QStringLiteral("basic step"));
  EXPECT_EQ(f.screen->chosenLine()->text(), QStringLiteral("已选：basic step.mov"));
  EXPECT_TRUE(f.screen->changeButton()->isVisibleTo(f.screen));
  EXPECT_EQ(f.screen->changeButton()->text(), QStringLiteral("换一个视频"));
  EXPECT_FALSE(f.screen->chooseButton()->isVisibleTo(f.screen));
  f.answerPick(second);
  QTest::mouseClick(f.screen->changeButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(f.screen->chosenPath(), second);
  // The name still comes from the first file: a later choice replaces the path and the "chosen"
  // line but not a name that is already filled in.
  EXPECT_EQ(f.screen->nameField()->text(), QStringLiteral("basic step"));
  EXPECT_EQ(f.screen->chosenLine()->text(), QStringLiteral("已选：turns.mp4"));
  // A blanked name is filled again from the next file.
  f.screen->nameField()->setText(QStringLiteral("   "));
  f.answerPick(first);
  QTest::mouseClick(f.screen->changeButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(f.screen->nameField()->text(), QStringLiteral("basic step"));
}

TEST(ImportVideoScreen, ABlankNameImportsUnderTheFileNameAndOpensPractice) {
  ImportFixture f;
  f.answerPick(f.sourceVideo(QStringLiteral("cha cha.mp4")));
  QTest::mouseClick(f.screen->chooseButton(), Qt::LeftButton);
  settle();
  f.screen->nameField()->setText(QStringLiteral("  "));
  // The QPointer turns null when the screen is destroyed, which f.screen can't do. The wait below
  // relies on it.
  QPointer<ImportVideoScreen> screen(f.screen);
  QTest::mouseClick(f.screen->confirmButton(), Qt::LeftButton);
  // While the import runs every control is disabled.
  EXPECT_TRUE(f.screen->busy());
  EXPECT_FALSE(f.screen->changeButton()->isEnabled());
  EXPECT_FALSE(f.screen->nameField()->isEnabled());
  EXPECT_FALSE(f.screen->confirmButton()->isEnabled());
  EXPECT_FALSE(f.screen->appBar()->backButton()->isEnabled());
  EXPECT_TRUE(f.screen->confirmButton()->text().isEmpty());
  // Leaving is refused during the import, so the screen can't vanish while its own work still
  // runs.
  EXPECT_FALSE(f.nav->maybePop());
  // Both conditions are needed, since the pack can be in the repository before the old screen is
  // gone.
  ASSERT_TRUE(waitUntil([&] { return f.packs->packs().size() == 1 && !screen; }));
  EXPECT_EQ(f.packs->packs().first().title, QStringLiteral("cha cha"));
  // The import screen was replaced: going back returns to the library.
  auto* practice = qobject_cast<PracticeScreen*>(f.nav->topPage());
  ASSERT_NE(practice, nullptr);
  EXPECT_EQ(practice->config().packId, f.packs->packs().first().id);
  EXPECT_FALSE(practice->config().resume);
  // The two pages are the library and practice; had practice been pushed on top of the import
  // screen, the depth would be 3.
  EXPECT_EQ(f.nav->depth(), 2);
}

TEST(ImportVideoScreen, SaveWithoutAChoiceAndAFailedImportShowTheirTexts) {
  ImportFixture f;
  // save() is called directly because the confirm button is hidden until a video is chosen.
  test::await(f.screen->save());
  EXPECT_EQ(f.screen->errorText(), QStringLiteral("请先选择视频"));
  const QString source = f.sourceVideo(QStringLiteral("gone.mp4"));
  f.answerPick(source);
  QTest::mouseClick(f.screen->chooseButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(f.screen->errorText().isEmpty());
  // The file disappears after it was chosen, so the choice succeeds and the failure comes from the
  // import.
  QFile::remove(source);
  test::await(f.screen->save());
  EXPECT_EQ(f.screen->errorText(), QStringLiteral("添加失败，请检查视频文件后重试。"));
  EXPECT_FALSE(f.screen->busy());
  EXPECT_TRUE(f.screen->confirmButton()->isEnabled());
  // After a failure the screen stays, with its confirm button enabled, so the user can try again.
  EXPECT_EQ(f.nav->topPage(), f.screen);
  EXPECT_TRUE(f.packs->packs().isEmpty());
}

TEST(ImportVideoScreen, TheCopyShowsItsShareAndCanBeCancelledLeavingNothing) {
  ImportFixture f;
  // Large enough for the copy to report before it ends.
  const QString source = f.sourceVideo(QStringLiteral("long class.mp4"), QByteArray(48 << 20, 'v'));
  f.answerPick(source);
  QTest::mouseClick(f.screen->chooseButton(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(f.screen->cancelButton()->isVisibleTo(f.screen));
  // -1 means that no copy is running; a running copy reports 0 or more.
  EXPECT_EQ(f.screen->progressPerMille(), -1);
  QTest::mouseClick(f.screen->confirmButton(), Qt::LeftButton);
  // Checked without waiting: the cancel button has to be there as soon as the click returns.
  EXPECT_TRUE(f.screen->cancelButton()->isVisibleTo(f.screen));
  EXPECT_TRUE(f.screen->cancelButton()->isEnabled());
  // Cancelled before the copy's first step: it stops there.
  QTest::mouseClick(f.screen->cancelButton(), Qt::LeftButton);
  // One press disables the button, so a second cancel can't be asked for while the first is being
  // carried out.
  EXPECT_FALSE(f.screen->cancelButton()->isEnabled());
  EXPECT_EQ(f.screen->cancelButton()->text(), QStringLiteral("正在取消…"));
  ASSERT_TRUE(waitUntil([&] { return !f.screen->busy(); }));
  EXPECT_EQ(f.screen->errorText(), QStringLiteral("已取消添加，练习库没有变化。"));
  EXPECT_TRUE(f.packs->packs().isEmpty());
  const QString videos = test::await(f.packs->storageDirectory(false)) + QStringLiteral("/pack_videos");
  // Hidden files are listed too, so a partial copy under a dotted name would be found. A folder
  // that was never created gives an empty list as well.
  EXPECT_TRUE(QDir(videos).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "a copy was left behind";
  EXPECT_FALSE(f.screen->cancelButton()->isVisibleTo(f.screen));
  EXPECT_EQ(f.screen->progressPerMille(), -1);
  EXPECT_EQ(f.nav->topPage(), f.screen);

  // Again, to the end: the share is shown while it copies, and the practice screen follows.
  QPointer<ImportVideoScreen> screen(f.screen);
  // Starts at the idle value, so it stays -1 if no share is ever reported.
  int shown = -1;
  QObject::connect(f.screen, &ImportVideoScreen::changed, [&] {
    // The signal also comes for other changes, when no copy runs and the share is -1; those are
    // passed over.
    if (screen && screen->progressPerMille() >= 0) {
      // The highest share is kept, because the value doesn't outlast the copy.
      shown = std::max(shown, screen->progressPerMille());
      EXPECT_TRUE(screen->progressText().startsWith(QStringLiteral("已复制 "))) << screen->progressText().toStdString();
    }
  });
  QTest::mouseClick(f.screen->confirmButton(), Qt::LeftButton);
  // The longer limit leaves time to copy the 48 MiB.
  ASSERT_TRUE(waitUntil([&] { return f.packs->packs().size() == 1 && !screen; }, 20000));
  EXPECT_GE(shown, 0) << "no share of the copy was shown";
}
