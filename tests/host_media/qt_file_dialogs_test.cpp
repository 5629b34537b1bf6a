// Qt's file dialogs behind FileDialogPort, driven under the offscreen platform.

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "dialogs/qt_file_dialogs.h"
#include "dialogs/toolkit_translations.h"
#include "support/test_support.h"

namespace vantelo {
namespace {

using platform::installToolkitTranslations;
using platform::QtFileDialogs;

// Each test makes a request, finds the dialog it opened, plays the user by calling the dialog's
// methods, and then awaits the answer. The dialog is looked up without running the event loop, so
// the port has to show it before the request returns.
class QtFileDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _window = std::make_unique<QWidget>();
    _window->resize(1280, 800);
    _window->show();
    _dialogs = std::make_unique<QtFileDialogs>(_window.get());
  }

  // The dialog the port shows on the window (there is exactly one while a request is open).
  QFileDialog* shownDialog() {
    // Finds the dialog only if it is a child of the window, which the port must ensure. Hidden
    // dialogs are passed over, and null means that none is showing.
    const auto dialogs = _window->findChildren<QFileDialog*>();
    for (QFileDialog* dialog : dialogs) {
      if (dialog->isVisible()) return dialog;
    }
    return nullptr;
  }

  QTemporaryDir _dir;
  // Declared before `_dialogs` so that it is destroyed after it: the port was given a plain
  // pointer to this window.
  std::unique_ptr<QWidget> _window;
  std::unique_ptr<QtFileDialogs> _dialogs;
};

TEST_F(QtFileDialogsTest, OpenDialogOffersVideosAndAnswersTheChosenFile) {
  // The content is no real video: the dialog goes by names. The name has a space and a capital
  // suffix, and both must come back unchanged.
  const QString video = test::writeFile(_dir.filePath(QStringLiteral("Cha Cha.MP4")), "video");
  auto pending = _dialogs->openFile(OpenFileRequest{QStringLiteral("选择练习视频"), FileCategory::video, {}});
  QFileDialog* dialog = shownDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("选择练习视频"));
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
  // Stops the test unless there is exactly one filter, because the next lines index the list.
  ASSERT_EQ(dialog->nameFilters().size(), 1);
  EXPECT_TRUE(dialog->nameFilters()[0].contains(QStringLiteral("*.mp4")));
  // Name patterns can be case-sensitive, so "*.mp4" alone could hide "Cha Cha.MP4".
  EXPECT_TRUE(dialog->nameFilters()[0].contains(QStringLiteral("*.MP4")));
  EXPECT_TRUE(dialog->nameFilters()[0].contains(QStringLiteral("*.mov")));
  dialog->setDirectory(_dir.path());
  dialog->selectFile(video);
  // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
  // QFileDialog's own checks still run.
  static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
  const std::optional<PickedFile> picked = test::await(std::move(pending));
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->path, video);
  EXPECT_EQ(picked->name, QStringLiteral("Cha Cha.MP4"));
}

TEST_F(QtFileDialogsTest, ExtensionsRestrictTheOpenDialog) {
  // The category is `any`, so the filter expected below can only come from the extension list.
  auto pending = _dialogs->openFile(OpenFileRequest{{}, FileCategory::any, {QStringLiteral("json")}});
  QFileDialog* dialog = shownDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->nameFilters(), QStringList{"JSON (*.json)"});
  dialog->reject();
  // A cancelled request answers with an empty optional, not with an exception.
  EXPECT_FALSE(test::await(std::move(pending)));
}

TEST_F(QtFileDialogsTest, AnyFileOpenDialogHasNoFilter) {
  auto pending = _dialogs->openFile(OpenFileRequest{QStringLiteral("选择 Vantelo 备份"), FileCategory::any, {}});
  QFileDialog* dialog = shownDialog();
  ASSERT_NE(dialog, nullptr);
  // Looked up through Qt's translation, so the check holds whichever language is installed.
  EXPECT_EQ(dialog->nameFilters(), QStringList{QFileDialog::tr("All Files (*)")});
  dialog->reject();
  EXPECT_FALSE(test::await(std::move(pending)));
}

TEST_F(QtFileDialogsTest, WindowClosedUnderAnOpenDialogAnswersCancelled) {
  auto pending = _dialogs->openFile(OpenFileRequest{});
  ASSERT_NE(shownDialog(), nullptr);
  // Neither accept nor reject is called here. The port has to answer when the dialog is destroyed,
  // or the caller would wait without end.
  _window.reset();  // destroys the dialog with it
  EXPECT_FALSE(test::await(std::move(pending)));
}

TEST_F(QtFileDialogsTest, SaveFileWritesTheBytesWhereTheUserChose) {
  auto pending = _dialogs->saveFile(
      SaveFileRequest{QStringLiteral("vantelo-annotations.csv"), QStringLiteral("text/csv"), {}},
      QByteArray("start,end\n1,2\n"));
  QFileDialog* dialog = shownDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_TRUE(dialog->nameFilters().join(' ').contains(QStringLiteral("*.csv")));
  EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("csv"));
  // Differs from the suggested name, so the test shows that the bytes go where the user chose.
  const QString target = _dir.filePath(QStringLiteral("notes.csv"));
  dialog->setDirectory(_dir.path());
  dialog->selectFile(target);
  static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
  EXPECT_EQ(test::await(std::move(pending)), std::optional<QString>(target));
  EXPECT_EQ(test::readFile(target), QByteArray("start,end\n1,2\n"));
  EXPECT_EQ(QDir(_dir.path()).entryList(QDir::Files), QStringList{"notes.csv"}) << "no side file left";
}

TEST_F(QtFileDialogsTest, SavingOverAnExistingFileAsksAndThenReplacesIt) {
  // The old file is much longer than the three new bytes, so any part of it left behind would show
  // in the comparison at the end.
  const QString target = test::writeFile(_dir.filePath(QStringLiteral("old.csv")), QByteArray(5000, 'x'));
  auto pending = _dialogs->saveFile(SaveFileRequest{QStringLiteral("old.csv"), {}, {}}, QByteArray("new"));
  QFileDialog* dialog = shownDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->setDirectory(_dir.path());
  dialog->selectFile(target);
  // The timer has to be set before accept(): the question box runs its own event loop inside that
  // call, and the timer fires there.
  bool asked = false;
  // The dialog confirms the replacement in a message box of its own.
  QTimer::singleShot(0, [&asked] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Without a box `asked` stays false and the expectation after accept() fails.
    if (!box) return;
    asked = true;
    box->button(QMessageBox::Yes)->click();
  });
  static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
  EXPECT_TRUE(asked);
  EXPECT_EQ(test::await(std::move(pending)), std::optional<QString>(target));
  EXPECT_EQ(test::readFile(target), QByteArray("new"));
}

TEST_F(QtFileDialogsTest, CancelledSaveWritesNothing) {
  auto pending = _dialogs->saveFile(SaveFileRequest{QStringLiteral("a.csv"), {}, {}}, QByteArray("x"));
  QFileDialog* dialog = shownDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->reject();
  EXPECT_FALSE(test::await(std::move(pending)));
  EXPECT_TRUE(QDir(_dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(QtFileDialogsTest, ChooseSaveLocationSuggestsTheNameAndWritesNothing) {
  auto pending = _dialogs->chooseSaveLocation(SaveFileRequest{QStringLiteral("vantelo-backup.vantelobackup"), {}, {}});
  QFileDialog* dialog = shownDialog();
  ASSERT_NE(dialog, nullptr);
  // Modal to the main window, saving, and new folders may be made in it.
  EXPECT_EQ(dialog->parentWidget(), _window.get());
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_FALSE(dialog->testOption(QFileDialog::ReadOnly));
  dialog->setDirectory(_dir.path());
  // Changing the folder must not lose the suggested name.
  EXPECT_TRUE(dialog->selectedFiles().join(' ').contains(QStringLiteral("vantelo-backup.vantelobackup")));
  const QString target = _dir.filePath(QStringLiteral("vantelo-backup.vantelobackup"));
  dialog->selectFile(target);
  static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
  EXPECT_EQ(test::await(std::move(pending)), std::optional<QString>(target));
  // Only the path is answered; creating the file is left to the caller, unlike saveFile above.
  EXPECT_FALSE(QFile::exists(target));
}

TEST(ToolkitTranslationsTest, DialogsSpeakSimplifiedChinese) {
  // Returns false when the translation files are absent, which depends on the machine, so the test
  // is skipped and not failed. The translator goes onto the shared application object, and this
  // test does not take it off again.
  if (!installToolkitTranslations(*QCoreApplication::instance())) {
    GTEST_SKIP() << "the toolkit's translation files are not installed";
  }
  // The two lookups use different contexts: the dialog's own texts and the standard button texts
  // of the platform theme.
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("打开(&O)"));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
}

}  // namespace
}  // namespace vantelo
