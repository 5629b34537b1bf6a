/*
 * Runs the backup page against a fake host channel: exporting the library to an archive, handing
 * it to a save dialog, choosing an archive, previewing it and restoring it. The archives are real
 * ones written by the page, and a "saved" one is copied aside so that later steps can choose it,
 * damage it or restore it into a second library. The fixture's fields script the host's replies
 * and are read at each call, so a test can change them between clicks. An export or preview runs
 * on after its click, so tests wait for busy() to turn false, usually together with a sign that
 * the expected step really took place.
 */
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include "core/errors.h"
#include "features/library_backup/presentation/library_backup_screen.h"
#include "shell_fixture.h"
#include "ui/widgets/va_app_bar.h"
#include "ui/widgets/va_dialog.h"

using namespace vantelo;
using namespace vantelo::test;

namespace {

// The host side of "vantelo/local_files" as the backup page sees it.
struct BackupFixture : ShellFixture {
  std::optional<qint64> availableBytes;  // absent: the reply has no "availableBytes"
  // When set, the query throws before availableBytes is looked at.
  bool spaceQueryFails = false;
  std::deque<bool> saveAnswers;  // next answers of the save dialog (true: saved)
  QStringList exported;          // paths handed to exportFile
  QString savedCopy;             // where a "saved" archive was copied to
  bool holdExport = false;       // keep exportFile pending until released
  bool released = false;

  BackupFixture() {
    // The handler is a coroutine and takes its arguments by value: they are copied into its frame
    // and stay valid across the wait in exportFile, where references could dangle. It reaches the
    // fixture through this, so the script fields can still change while a call is pending.
    channels.setHandler(QStringLiteral("vantelo/local_files"),
                        [this](QString method, QVariant args) -> QCoro::Task<QVariant> {
                          if (method == QLatin1String("availableSpace")) {
                            if (spaceQueryFails)
                              throw PlatformException(QStringLiteral("space_failed"), QStringLiteral("no statfs"));
                            QVariantMap reply;
                            // Leaving the key out, rather than sending 0, keeps "the host doesn't
                            // know" apart from "the disk is full".
                            if (availableBytes) reply.insert(QStringLiteral("availableBytes"), *availableBytes);
                            co_return reply;
                          }
                          if (method == QLatin1String("exportFile")) {
                            const QString path = args.toMap().value(QStringLiteral("path")).toString();
                            // Recorded before the hold below, so a test can wait for this entry
                            // and know that the page is now stuck in the save dialog.
                            exported << path;
                            while (holdExport && !released) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
                            // With no answer queued the dialog counts as dismissed, so tests that
                            // don't care about saving can leave the queue empty.
                            const bool saved = saveAnswers.empty() ? false : saveAnswers.front();
                            if (!saveAnswers.empty()) saveAnswers.pop_front();
                            if (saved) {
                              savedCopy = dir.path() + QStringLiteral("/saved.vantelobackup");
                              // QFile::copy doesn't overwrite an existing file, so the copy of an
                              // earlier save has to go first.
                              QFile::remove(savedCopy);
                              // The page deletes its own archive after a successful save; this
                              // copy is what tests can still open afterwards.
                              QFile::copy(path, savedCopy);
                            }
                            co_return saved;
                          }
                          // Any other method is answered as not implemented, so a call that no
                          // test planned for doesn't pass for a success.
                          throwNotImplemented(QStringLiteral("vantelo/local_files"), method);
                        });
  }

  // Loads the library, shows the page and returns once exporting is possible. Packs a test needs
  // in the archive are imported before this call.
  LibraryBackupScreen* open() {
    test::await(packs->load());
    auto* screen = new LibraryBackupScreen(scope());
    nav->push(screen);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
    // the screen.
    EXPECT_TRUE(waitUntil([screen] { return screen->exportButton()->isEnabled(); }));
    return screen;
  }

  void importPack(const QString& name) {
    // The file's content is the name itself, so packs with different names also have different
    // video bytes.
    test::await(packs->importVideo(sourceVideo(name + ".mp4", name.toUtf8()), name));
  }
};

}  // namespace

TEST(LibraryBackupScreen, SizesMarginsAndArchiveName) {
  // The unit is 1048576 bytes although the label says MB: 1572864 / 1048576 = 1.5.
  EXPECT_EQ(LibraryBackupScreen::formatMegabytes(1572864), QStringLiteral("1.5 MB"));
  EXPECT_EQ(LibraryBackupScreen::formatMegabytes(0), QStringLiteral("0.0 MB"));
  const qint64 mib = 1024 * 1024;
  // 100 MB: the 16 MiB floor is larger than 5 %; 1 GB: 5 % (rounded up) is larger.
  EXPECT_EQ(LibraryBackupScreen::requiredWithMargin(100 * mib), 100 * mib + 16 * mib);
  EXPECT_EQ(LibraryBackupScreen::requiredWithMargin(1000000000), 1000000000 + 50000000);
  // 5 % of 400000001 is 20000000.05, which is rounded up to 20000001. The two rules meet at
  // 335544320 bytes, where 5 % is exactly 16 MiB.
  EXPECT_EQ(LibraryBackupScreen::requiredWithMargin(400000001), 400000001 + 20000001);
  // Each part is padded with zeros to a fixed width, so month 3 becomes 03 and 9:05:02 becomes
  // 090502. File names therefore sort by time.
  EXPECT_EQ(LibraryBackupScreen::archiveFileName(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 2))),
            QStringLiteral("Vantelo-20260307-090502.vantelobackup"));
}

TEST(LibraryBackupScreen, CancelledSaveKeepsTheArchiveAndTheNextPressOnlyShowsTheDialog) {
  BackupFixture f;
  f.importPack("waltz");
  // The first dialog is dismissed and the second one saves.
  f.saveAnswers = {false, true};
  LibraryBackupScreen* screen = f.open();
  EXPECT_EQ(screen->exportButton()->text(), QStringLiteral("导出完整备份"));
  QTest::mouseClick(screen->exportButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !screen->busy() && f.exported.size() == 1; }));
  EXPECT_EQ(screen->status(), QStringLiteral("尚未选择保存位置；可点“保存已生成的备份”重试。"));
  ASSERT_TRUE(screen->generatedArchive().has_value());
  const QString archive = *screen->generatedArchive();
  EXPECT_TRUE(QFileInfo::exists(archive));
  // The archive gets a folder of its own, which is why the whole folder can be removed once the
  // archive is saved.
  EXPECT_TRUE(QFileInfo(archive).dir().dirName().startsWith(QStringLiteral("vantelo_backup_")));
  EXPECT_TRUE(archive.startsWith(f.dir.path() + QStringLiteral("/tmp/")));
  EXPECT_TRUE(QFileInfo(archive).fileName().startsWith(QStringLiteral("Vantelo-")));
  EXPECT_EQ(screen->exportButton()->text(), QStringLiteral("保存已生成的备份"));

  QTest::mouseClick(screen->exportButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !screen->busy() && f.exported.size() == 2; }));
  EXPECT_EQ(f.exported[1], archive);  // the same archive, not a new one
  EXPECT_EQ(screen->status(), QStringLiteral("备份已保存。原素材和录像保留在本机。"));
  EXPECT_FALSE(screen->generatedArchive().has_value());
  // Saving ends the page's hold on the archive: the path is forgotten and the temporary folder
  // goes with it.
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(archive).path()));
  EXPECT_TRUE(QFileInfo::exists(f.savedCopy));
  EXPECT_EQ(screen->exportButton()->text(), QStringLiteral("导出完整备份"));
}

TEST(LibraryBackupScreen, AnArchiveDeletedMeanwhileIsGeneratedAgain) {
  BackupFixture f;
  f.importPack("tango");
  f.saveAnswers = {false, false};
  LibraryBackupScreen* screen = f.open();
  QTest::mouseClick(screen->exportButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !screen->busy() && f.exported.size() == 1; }));
  // The dismissed dialog leaves the archive in place, so the optional holds a path here.
  const QString first = *screen->generatedArchive();
  // Takes the archive away behind the page's back; the page still remembers the path.
  QDir(QFileInfo(first).path()).removeRecursively();
  QTest::mouseClick(screen->exportButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !screen->busy() && f.exported.size() == 2; }));
  ASSERT_TRUE(screen->generatedArchive().has_value());
  // The existence check matters, because the remembered path of the deleted file would satisfy
  // has_value() too.
  EXPECT_TRUE(QFileInfo::exists(*screen->generatedArchive()));
}

TEST(LibraryBackupScreen, TooLittleSpaceRefusesWithTheNeededAndAvailableSizes) {
  BackupFixture f;
  f.importPack("jive");
  f.availableBytes = 1048576;  // 1 MiB free; any export needs at least 16 MiB of margin
  LibraryBackupScreen* screen = f.open();
  QTest::mouseClick(screen->exportButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }));
  // Only the beginning and the end are compared, since the needed size depends on what the library
  // holds. The free 1048576 bytes appear as 1.0 MB.
  EXPECT_TRUE(screen->error().startsWith(QStringLiteral("空间不足：预计需要 ")));
  EXPECT_TRUE(screen->error().endsWith(QStringLiteral("，当前可用 1.0 MB。请先腾出空间。")));
  // The refusal comes before the save dialog, so nothing was handed to the host.
  EXPECT_TRUE(f.exported.isEmpty());
  EXPECT_EQ(screen->status(), QStringLiteral("正在生成备份，包含视频和录像…"));
  EXPECT_TRUE(screen->exportButton()->isEnabled());
  // A failing space query never blocks.
  f.spaceQueryFails = true;
  QTest::mouseClick(screen->exportButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !screen->busy() && f.exported.size() == 1; }));
  EXPECT_TRUE(screen->error().isEmpty());
}

TEST(LibraryBackupScreen, NotAnArchiveShowsTheServiceMessageAndNoPreview) {
  BackupFixture f;
  LibraryBackupScreen* screen = f.open();
  const QString bogus = writeFile(f.dir.path() + "/notes.txt", "just some text");
  f.dialogs.openAnswers.push_back(PickedFile{bogus, QStringLiteral("notes.txt")});
  QTest::mouseClick(screen->chooseButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }));
  ASSERT_EQ(f.dialogs.openRequests.size(), 1u);
  EXPECT_EQ(f.dialogs.openRequests[0].title, QStringLiteral("选择 Vantelo 备份"));
  // The picker isn't narrowed to videos here, unlike on the import screen.
  EXPECT_EQ(f.dialogs.openRequests[0].category, FileCategory::any);
  EXPECT_EQ(screen->error(), QStringLiteral("不是Vantelo备份文件"));
  EXPECT_FALSE(screen->preview().has_value());
  EXPECT_TRUE(screen->previewLines().isEmpty());
}

// A preview that fails ends its progress line: "正在核对备份完整性…" does not stay beside the
// error, whatever is wrong with the chosen file.
enum class BadArchive { notAnArchive, truncated, damaged };

// One way to spoil an archive, with the name that the test gets in the output.
struct FailedPreviewCase {
  const char* name;
  BadArchive kind;
};

class LibraryBackupFailedPreview : public ::testing::TestWithParam<FailedPreviewCase> {};

// Exports a sound archive first and spoils its bytes afterwards, so the truncated and damaged
// cases start from a real backup instead of invented data.
TEST_P(LibraryBackupFailedPreview, TheProgressTextIsClearedWithTheError) {
  BackupFixture f;
  f.importPack("rumba");
  f.saveAnswers = {true};
  LibraryBackupScreen* screen = f.open();
  QTest::mouseClick(screen->exportButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !screen->busy() && !f.savedCopy.isEmpty(); }));
  QFile good(f.savedCopy);
  ASSERT_TRUE(good.open(QIODevice::ReadOnly));
  QByteArray bytes = good.readAll();
  good.close();
  // The damage below needs room: it changes 32 bytes from a third of the size on, which fits from
  // 48 bytes up. At 65 bytes it would cover positions 21 to 52.
  ASSERT_GT(bytes.size(), 64);
  switch (GetParam().kind) {
    case BadArchive::notAnArchive:
      bytes = "just some text, no backup";
      break;
    case BadArchive::truncated:
      // The first half stays as it was, so the file still begins like a real archive and only its
      // end is missing.
      bytes.truncate(bytes.size() / 2);
      break;
    case BadArchive::damaged:
      // Inverting all the bits changes every one of the 32 bytes, whatever it held, and leaves the
      // file's length as it was.
      for (qsizetype i = bytes.size() / 3; i < bytes.size() / 3 + 32; ++i) bytes[i] = char(~bytes[i]);
      break;
  }
  const QString bad = writeFile(f.dir.path() + QStringLiteral("/bad.vantelobackup"), bytes);
  f.dialogs.openAnswers.push_back(PickedFile{bad, QStringLiteral("bad.vantelobackup")});
  QTest::mouseClick(screen->chooseButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }));
  // The text isn't compared, as it may differ with the kind of damage; it only has to be there.
  EXPECT_FALSE(screen->error().isEmpty()) << "the failure is reported";
  EXPECT_FALSE(screen->preview().has_value());
  EXPECT_TRUE(screen->status().isEmpty()) << screen->status().toStdString();
  // The label is checked as well as status(), since cleared state doesn't help if the old line
  // stays on the screen.
  auto* statusLine = screen->findChild<QLabel*>(QStringLiteral("statusText"));
  ASSERT_NE(statusLine, nullptr);
  EXPECT_FALSE(statusLine->isVisible());
  EXPECT_TRUE(statusLine->text().isEmpty());
  auto* progress = screen->findChild<QProgressBar*>();
  ASSERT_NE(progress, nullptr);
  EXPECT_FALSE(progress->isVisible());
}

// The last argument turns each case's name into the test's suffix. GoogleTest needs these to be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Kinds, LibraryBackupFailedPreview,
                         ::testing::Values(FailedPreviewCase{"NotAnArchive", BadArchive::notAnArchive},
                                           FailedPreviewCase{"Truncated", BadArchive::truncated},
                                           FailedPreviewCase{"Damaged", BadArchive::damaged}),
                         [](const auto& info) { return std::string(info.param.name); });

// The archive is exported and chosen again in the same library, so each record in it is already
// present.
TEST(LibraryBackupScreen, PreviewOfAnArchiveTheLibraryAlreadyHolds) {
  BackupFixture f;
  f.importPack("rumba");
  f.saveAnswers = {true};
  LibraryBackupScreen* screen = f.open();
  QTest::mouseClick(screen->exportButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !screen->busy() && !f.savedCopy.isEmpty(); }));
  f.dialogs.openAnswers.push_back(PickedFile{f.savedCopy, QStringLiteral("saved.vantelobackup")});
  QTest::mouseClick(screen->chooseButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !screen->busy() && screen->preview().has_value(); }));
  const QStringList lines = screen->previewLines();
  // Guards the indexing below. The lines come in a fixed order: contents, additions, space needed,
  // and a closing note.
  ASSERT_GE(lines.size(), 4);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("备份内：1 条素材，0 条录像，"))) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" MB")));
  // Records are matched by ID, so the pack in the archive counts as held and adds nothing.
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("新增：0 条素材，0 条录像；"))) << lines[1].toStdString();
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" 个文件可复用")));
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("预计另需 ")));
  EXPECT_TRUE(lines[2].endsWith(QStringLiteral("；同ID记录保留当前版本。")));
  EXPECT_EQ(lines[3], QStringLiteral("当前练习库已包含这份备份，无需重复恢复。"));
  // With nothing to add, restoring isn't offered at all.
  EXPECT_FALSE(screen->restoreButton()->isEnabled());
  EXPECT_TRUE(screen->status().isEmpty());
}

TEST(LibraryBackupScreen, RestoreIntoAnotherLibraryAfterConfirmation) {
  // The archive lies in this fixture's folder, so source has to stay alive until target has
  // restored from it.
  BackupFixture source;
  source.importPack("samba");
  source.importPack("cha cha");
  source.saveAnswers = {true};
  LibraryBackupScreen* exporter = source.open();
  QTest::mouseClick(exporter->exportButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !exporter->busy() && !source.savedCopy.isEmpty(); }));

  BackupFixture target;
  int notifications = 0;
  QObject::connect(target.packs.get(), &LocalPackRepository::changed, [&] { ++notifications; });
  LibraryBackupScreen* screen = target.open();
  target.dialogs.openAnswers.push_back(PickedFile{source.savedCopy, QStringLiteral("saved.vantelobackup")});
  QTest::mouseClick(screen->chooseButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !screen->busy() && screen->preview().has_value(); }));
  // The target library starts empty, so both packs count as new.
  EXPECT_TRUE(screen->previewLines()[1].startsWith(QStringLiteral("新增：2 条素材，0 条录像；")));
  ASSERT_TRUE(screen->restoreButton()->isEnabled());

  // Declining the confirmation changes nothing.
  QTest::mouseClick(screen->restoreButton(), Qt::LeftButton);
  settle();
  auto* dialog = qobject_cast<VaDialog*>(target.topRouteContent());
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(labelTexts(dialog).contains(QStringLiteral("恢复这份备份？")));
  EXPECT_TRUE(labelTexts(dialog).contains(
      QStringLiteral("将新增 2 条素材、0 条录像。已有记录保留当前修改，并在本机保留恢复前副本。")));
  QTest::mouseClick(buttonWithText(dialog, QStringLiteral("取消")), Qt::LeftButton);
  settle();
  // Neither choosing the archive nor previewing it may write to the library; it is still empty
  // after the declined dialog.
  EXPECT_TRUE(target.packs->packs().isEmpty());

  QTest::mouseClick(screen->restoreButton(), Qt::LeftButton);
  settle();
  // The first dialog was closed by its cancel button, so the new one has to be looked up again.
  dialog = qobject_cast<VaDialog*>(target.topRouteContent());
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(buttonWithText(dialog, QStringLiteral("开始恢复")), Qt::LeftButton);
  // A finished restore drops the preview. Waiting for busy() alone could end before the restore
  // has started, when the preview is still there.
  ASSERT_TRUE(waitUntil([&] { return !screen->busy() && !screen->preview().has_value(); }, 15000));
  EXPECT_EQ(screen->status(), QStringLiteral("恢复完成。原有修改已保留，恢复前副本保留在本机。"));
  EXPECT_EQ(target.packs->packs().size(), 2);
  EXPECT_GT(notifications, 0);
}

TEST(LibraryBackupScreen, WhileBusyTheBackButtonIsHiddenAndLeavingIsRefused) {
  BackupFixture f;
  f.importPack("foxtrot");
  // Holds the host's reply, which keeps the page busy for as long as the test needs.
  f.holdExport = true;
  LibraryBackupScreen* screen = f.open();
  VaAppBar* bar = screen->findChild<VaAppBar*>();
  EXPECT_TRUE(bar->backButton()->isVisibleTo(screen));
  QTest::mouseClick(screen->exportButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return f.exported.size() == 1; }));
  EXPECT_TRUE(screen->busy());
  // The back button is hidden, whereas the export and choose buttons stay in place and are
  // disabled.
  EXPECT_FALSE(bar->backButton()->isVisibleTo(screen));
  EXPECT_FALSE(screen->exportButton()->isEnabled());
  EXPECT_FALSE(screen->chooseButton()->isEnabled());
  // Leaving is tried both ways, by a direct request and by the Escape key, because either could
  // bypass a guard placed on the button alone.
  EXPECT_FALSE(f.nav->maybePop());
  QTest::keyClick(f.nav, Qt::Key_Escape);
  EXPECT_EQ(f.nav->topPage(), screen);
  // The handler looks at this flag every 5 ms. No answer is queued, so the held export then ends
  // as a dismissed dialog.
  f.released = true;
  ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }));
  EXPECT_TRUE(bar->backButton()->isVisibleTo(screen));
  EXPECT_TRUE(f.nav->maybePop());
}

// Input and expected line for progressText(): sizes in bytes, time in milliseconds, and the text
// as UTF-8.
struct ProgressTextCase {
  qint64 done;
  qint64 total;
  qint64 elapsedMs;
  const char* text;
};

class LibraryBackupProgressText : public ::testing::TestWithParam<ProgressTextCase> {};

TEST_P(LibraryBackupProgressText, TellsBytesDoneAndTimeLeft) {
  const ProgressTextCase c = GetParam();
  EXPECT_EQ(LibraryBackupScreen::progressText(c.done, c.total, c.elapsedMs), QString::fromUtf8(c.text));
}

constexpr qint64 kMiB = 1048576;
// The time left assumes the average pace so far. For 512 of 2048 MiB in 4 s the pace is 128 MiB/s,
// so the remaining 1536 MiB take 12 s; 1 of 100 MiB in 1 s leaves 99 s, shown as 1 minute 39. One
// byte short of 100 MiB already rounds to 100.0, yet the time part stays until done equals total.
// A total of 0 has no pace and keeps the estimating text.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryBackupProgressText,
    ::testing::Values(ProgressTextCase{0, 2048 * kMiB, 0, "已完成 0.0 / 2048.0 MB · 正在估算剩余时间"},
                      // Less than a second of work shows no pace yet.
                      ProgressTextCase{512 * kMiB, 2048 * kMiB, 999, "已完成 512.0 / 2048.0 MB · 正在估算剩余时间"},
                      ProgressTextCase{512 * kMiB, 2048 * kMiB, 4000, "已完成 512.0 / 2048.0 MB · 约剩 12 秒"},
                      ProgressTextCase{1 * kMiB, 100 * kMiB, 1000, "已完成 1.0 / 100.0 MB · 约剩 1 分 39 秒"},
                      // A remainder under a second still says one second, until the work ends.
                      ProgressTextCase{100 * kMiB - 1, 100 * kMiB, 60000, "已完成 100.0 / 100.0 MB · 约剩 1 秒"},
                      ProgressTextCase{100 * kMiB, 100 * kMiB, 60000, "已完成 100.0 / 100.0 MB"},
                      ProgressTextCase{0, 0, 0, "已完成 0.0 / 0.0 MB · 正在估算剩余时间"}));

TEST(LibraryBackupScreen, TheBarAndItsLineShowTheExportDoneWhileTheSaveDialogIsOpen) {
  BackupFixture f;
  f.importPack("tango");
  // Without the hold the export would end at once, and the full bar would be gone before the test
  // could look at it.
  f.holdExport = true;
  LibraryBackupScreen* screen = f.open();
  auto* line = screen->findChild<QLabel*>(QStringLiteral("progressText"));
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(line->isVisibleTo(screen));
  EXPECT_EQ(screen->progressPerMille(), -1);
  QTest::mouseClick(screen->exportButton(), Qt::LeftButton);
  // The archive is written and waits for its save place: the export's progress is complete.
  ASSERT_TRUE(waitUntil([&] { return f.exported.size() == 1; }));
  // Waited for separately, because the call reaching the host doesn't prove that the last progress
  // report has been shown.
  ASSERT_TRUE(waitUntil([&] { return screen->progressPerMille() == 1000; }));
  auto* bar = screen->findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->maximum(), 1000);
  EXPECT_EQ(bar->value(), 1000);
  EXPECT_TRUE(line->isVisibleTo(screen));
  const qint64 bytes = QFileInfo(f.exported.front()).size();
  EXPECT_GT(bytes, 0);
  EXPECT_TRUE(line->text().startsWith(QStringLiteral("已完成 "))) << line->text().toStdString();
  // The character belongs to the time-left part, which is dropped once the done bytes equal the
  // total.
  EXPECT_FALSE(line->text().contains(QStringLiteral("剩"))) << line->text().toStdString();
  f.released = true;
  ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }));
  EXPECT_FALSE(line->isVisibleTo(screen));
  // Back to the idle value, so the next export doesn't begin with a full bar.
  EXPECT_EQ(screen->progressPerMille(), -1);
}
