/*
 * Exercises the library page with real repositories: its formatting and grid arithmetic, its
 * loading, empty and filled bodies, and what can be done from a card. Packs enter through the
 * repository, and the screen follows its changes by rebuilding cards, so tests change the
 * repository first and then read the grid. Card actions go through the menu and dialogs like a
 * user's, or straight through openPack() and relocatePack() where the test needs to await the
 * result. Later tests cover what outlives a single click: cards made only when needed, focus
 * returning after practice, and covers requested in the background.
 */
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include "features/media_library/presentation/screens/import_video_screen.h"
#include "features/media_library/presentation/screens/media_library_screen.h"
#include "features/media_library/presentation/widgets/empty_hero.h"
#include "features/media_library/presentation/widgets/library_format.h"
#include "features/media_library/presentation/widgets/pack_cover.h"
#include "features/media_library/presentation/widgets/pack_grid.h"
#include "features/media_library/presentation/widgets/pack_tile.h"
#include "features/practice/presentation/screens/practice_screen.h"
#include "features/recording/data/local_take_repository.h"
#include "features/settings/presentation/screens/settings_screen.h"
#include "features/settings/presentation/widgets/usage_guide_sheet.h"
#include "shell_fixture.h"
#include "ui/widgets/va_dialog.h"

using namespace vantelo;
using namespace vantelo::test;

namespace {

// Adds a take repository on the same storage root as the packs, and makes the library screen the
// root page.
struct LibraryFixture : ShellFixture {
  std::unique_ptr<LocalTakeRepository> takes;
  MediaLibraryScreen* screen = nullptr;

  // Pass false to see the screen before the packs are loaded; the test then calls load() itself.
  explicit LibraryFixture(bool load = true) {
    LocalTakeRepository::Options options;
    options.root = root();
    takes = std::make_unique<LocalTakeRepository>(std::move(options));
    if (load) test::await(packs->load());
    AppScope s = scope();
    // The take repository has to be in the scope before the screen is built from it.
    s.takes = takes.get();
    screen = new MediaLibraryScreen(s);
    nav->setRoot(screen);
  }

  DancePack import(const QString& name) {
    // The video's content is the pack's name, so packs with different names have different bytes.
    return test::await(packs->importVideo(sourceVideo(name + ".mp4", name.toUtf8()), name));
  }
  // Looks the card up afresh on each call and gives null when none is made for the pack, which is
  // normal for cards far out of view in a large library.
  PackTile* tile(const QString& id) { return screen->grid()->tileFor(id); }

  // Adds one take with a recording of `bytes` bytes for the pack.
  void addTake(const QString& packId, int bytes) {
    // The counter goes up here and is read again for the ID below, so file and take share a
    // number: the first are rec_1.mp4 and take_1.
    const QString video = writeFile(dir.path() + QStringLiteral("/rec_%1.mp4").arg(++takeCount),
                                    QByteArray(bytes, 'x'));
    PracticeTakeFields fields;
    fields.id = QStringLiteral("take_%1").arg(takeCount);
    fields.packId = packId;
    fields.videoPath = video;
    fields.createdAt = DateTime::now();
    test::await(takes->save(PracticeTake(fields)));
  }
  int takeCount = 0;
};

// Opens the card's menu and clicks the row with the given accessible name. Returns an empty string
// on success and otherwise the step that failed, so callers assert isEmpty().
QString cardMenuAndChoose(LibraryFixture& f, PackTile* tile, const QString& row) {
  QTest::mouseClick(tile->menuButton(), Qt::LeftButton);
  settle();
  QWidget* menu = f.topRouteContent();
  if (!menu) return QStringLiteral("no menu");
  for (QPushButton* button : menu->findChildren<QPushButton*>("menuRow")) {
    if (button->accessibleName() == row) {
      QTest::mouseClick(button, Qt::LeftButton);
      // The row's action may open a dialog or start work; callers that depend on its outcome wait
      // for that themselves.
      settle();
      return {};
    }
  }
  return QStringLiteral("no row");
}

}  // namespace

TEST(LibraryFormat, PositionsSizesAndSpeeds) {
  // 83500 ms is 83.5 s; the half second is dropped, leaving 1 minute 23.
  EXPECT_EQ(formatPositionMs(83500), QStringLiteral("01:23"));
  // Minutes don't roll over into hours: 3725 s is 62 minutes and 5 seconds.
  EXPECT_EQ(formatPositionMs(3725000), QStringLiteral("62:05"));
  EXPECT_EQ(formatPositionMs(0), QStringLiteral("00:00"));
  EXPECT_EQ(formatBytes(512), QStringLiteral("512 B"));
  EXPECT_EQ(formatBytes(1536), QStringLiteral("1.5 KB"));
  // The steps are powers of 1024: 12897485 / 1048576 is 12.3, and exactly 1048576 already counts
  // as MB.
  EXPECT_EQ(formatBytes(12897485), QStringLiteral("12.3 MB"));
  EXPECT_EQ(formatBytes(1048576), QStringLiteral("1.0 MB"));
  // One decimal is always shown in these cases and a second only when needed, so 1.0 keeps its
  // zero and 0.75 isn't rounded.
  EXPECT_EQ(formatSpeed(1.0), QStringLiteral("1.0"));
  EXPECT_EQ(formatSpeed(0.75), QStringLiteral("0.75"));
  EXPECT_EQ(formatSpeed(1.25), QStringLiteral("1.25"));
  EXPECT_EQ(formatSpeed(2.0), QStringLiteral("2.0"));
}

TEST(LibraryGrid, ColumnsMarginsAndCardHeight) {
  // The wide margin begins at exactly 900.
  EXPECT_EQ(PackGrid::sideMargin(900), 40);
  EXPECT_EQ(PackGrid::sideMargin(899), 18);
  // The margins of 18 leave 464 here. One card is then wider than the 400 allowed elsewhere, so
  // narrow windows are an exception to that limit.
  EXPECT_EQ(PackGrid::columnsFor(500), 1);   // narrow windows: one card per row
  EXPECT_EQ(PackGrid::columnsFor(1280), 3);  // 1200 usable → cards of at most 400
  EXPECT_EQ(PackGrid::columnsFor(1324), 3);  // 1244 usable: three cards of 400 and two gaps
  // One pixel more leaves 1245. Less the two gaps, 44 together, that is 1201 for three cards, just
  // over 400 each, so a fourth column is needed.
  EXPECT_EQ(PackGrid::columnsFor(1325), 4);
  EXPECT_EQ(PackGrid::cardHeight(), 250);
}

TEST(MediaLibraryScreen, LoadingShowsOnlyTheSpinnerAndAnEmptyLibraryTheFirstUsePanel) {
  LibraryFixture f(false);
  EXPECT_EQ(f.screen->body(), MediaLibraryScreen::Body::loading);
  // The screen isn't rebuilt; it follows the repository and changes its own body when the load
  // ends.
  test::await(f.packs->load());
  EXPECT_EQ(f.screen->body(), MediaLibraryScreen::Body::empty);
  EmptyHero* hero = f.screen->emptyHero();
  // The complete list is compared, so a text that is added, lost or moved fails as well.
  EXPECT_EQ(hero->texts(), (QStringList{
                               QStringLiteral("第一次用，从这里开始"),
                               QStringLiteral("选一段视频，\n开始第一次练习。"),
                               QStringLiteral("用老师示范或想学的舞蹈视频，放慢、反复看，再跟着练。"),
                               QStringLiteral("选视频 → 慢放练一小段 → 录下来对照"),
                               QStringLiteral("刚开始学？先选有老师讲解、能看清全身的基础动作视频。"),
                               QStringLiteral("选择练习视频"),
                               QStringLiteral("第一次用？看三步练习"),
                               QStringLiteral("视频和录像保存在本机"),
                           }));
  EXPECT_TRUE(f.screen->subtitle()->isVisibleTo(f.screen));
  EXPECT_EQ(f.screen->guideButton()->text(), QStringLiteral("怎么练"));
  EXPECT_EQ(f.screen->settingsButton()->toolTip(), QStringLiteral("设置"));
  QTest::mouseClick(hero->importButton(), Qt::LeftButton);
  EXPECT_NE(qobject_cast<ImportVideoScreen*>(f.nav->topPage()), nullptr);
}

// The first pack arrives while another page covers the library (a restore from the backup page):
// once shown, the header takes the wide window's margins and title size, as the grid does.
TEST(MediaLibraryScreen, AHeaderFilledWhileCoveredMatchesTheGridOnceShown) {
  LibraryFixture f;
  // Stands in for the backup page; all that matters is that it covers the library.
  auto* cover = new QWidget;
  f.nav->push(cover);
  settle();
  // This is the library's first pack, so the header and the grid are filled while neither can be
  // seen.
  const DancePack pack = f.import(QStringLiteral("restored"));
  f.nav->maybePop();
  ASSERT_TRUE(
      waitUntil([&] { return f.screen->addButton()->isVisible() && f.tile(pack.id) && f.tile(pack.id)->isVisible(); }));
  settle(10);
  const QWidget* header = f.screen->addButton()->parentWidget();
  // 40 is the margin for windows of 900 and wider; a header laid out with the narrow values would
  // have 18.
  EXPECT_EQ(header->layout()->contentsMargins().left(), 40);
  // Takes the button's right edge into the screen's coordinates, which shows that the right margin
  // is 40 too.
  EXPECT_EQ(f.screen->addButton()->mapTo(f.screen, QPoint(f.screen->addButton()->width(), 0)).x(),
            f.screen->width() - 40);
  EXPECT_EQ(f.tile(pack.id)->geometry().left(), 40);
  const QLabel* title = f.screen->findChild<QLabel*>(QStringLiteral("libraryTitle"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->font().pixelSize(), 34);
}

// A large library makes the cards in view only; scrolling and keyboard focus make the rest, and
// every card keeps its place in the grid.
TEST(MediaLibraryScreen, ALargeLibraryMakesTheCardsInViewAndTheRestOnScrolling) {
  // The screen exists before the load, so all 60 packs reach it in one change instead of one at a
  // time.
  LibraryFixture f(false);
  QList<DancePack> packs;
  {
    // The library as a previous run left it; this run loads it at once.
    LocalPackRepository::Options options;
    options.root = f.root();
    // This repository is destroyed at the end of the block, before the fixture's own one reads the
    // same folder.
    LocalPackRepository earlier(options);
    test::await(earlier.load());
    // Packs are collected in import order. The grid shows the latest first, so packs.last() is its
    // first card and packs.first() its last.
    for (int i = 0; i < 60; ++i) {
      packs << test::await(
          earlier.importVideo(f.sourceVideo(QStringLiteral("p%1.mp4").arg(i)), QStringLiteral("pack %1").arg(i)));
    }
  }
  test::await(f.packs->load());
  PackGrid* grid = f.screen->grid();
  ASSERT_TRUE(waitUntil([&] { return grid->isVisible() && !grid->tiles().isEmpty(); }));
  // The first frame has only the rows in view; the row beyond follows shortly after it.
  ASSERT_TRUE(waitUntil([&] { return grid->tiles().last()->visibleRegion().isEmpty(); }));
  settle(10);
  EXPECT_EQ(grid->packCount(), 60);
  // Kept for comparison: cards 0 to first - 1 exist now, so the pack at index first is the next
  // one without a card.
  const qsizetype first = grid->tiles().size();
  EXPECT_GE(first, 6) << "the two rows in view of a 1280 × 800 window";
  EXPECT_LT(first, 30) << "not every card at once";
  EXPECT_EQ(grid->tiles().first()->pack().id, packs.last().id);  // the most recent first
  // The height counts rows whose cards aren't made yet; otherwise the scroll bar couldn't reach
  // them.
  EXPECT_EQ(grid->heightForWidth(grid->width()), grid->minimumHeight()) << "the grid is as tall as all its rows";

  auto* scroll = f.screen->findChild<QScrollArea*>(QStringLiteral("libraryScroll"));
  ASSERT_NE(scroll, nullptr);
  // Keyboard: the last card made (the row below the view) comes into view with focus, and the
  // row after it is made, so Tab can go on.
  PackTile* edge = grid->tiles().last();
  EXPECT_TRUE(edge->visibleRegion().isEmpty()) << "one row beyond the view is made in advance";
  edge->setFocus(Qt::TabFocusReason);
  settle();
  EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
  EXPECT_FALSE(edge->visibleRegion().isEmpty());
  EXPECT_GT(grid->tiles().size(), first);
  // Taken from the repository, in the order the grid uses, to find the neighbour of the card that
  // just got focus.
  const QList<DancePack> order = f.packs->packs();
  EXPECT_NE(grid->tileFor(order[first].id), nullptr) << "the card after the edge exists for Tab";

  // Scrolling to the end makes the last card, in its place in the grid.
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  settle();
  // Imported first, so it sits at index 59, the very end of the grid.
  PackTile* oldest = grid->tileFor(packs.first().id);
  ASSERT_NE(oldest, nullptr) << "the last card is made once scrolled to";
  const int columns = PackGrid::columnsFor(grid->width());
  // Integer division gives the rows above the card: with three columns 59 / 3 is 19, so its top is
  // 19 times the card height plus gap. The rows above need not have cards for this to hold.
  EXPECT_EQ(oldest->geometry().top(), (59 / columns) * (PackGrid::cardHeight() + PackGrid::kGap));
  EXPECT_FALSE(oldest->visibleRegion().isEmpty());
  EXPECT_LT(grid->tiles().size(), 60) << "the rows jumped over are not made";
}

TEST(MediaLibraryScreen, CardsFollowTheRepositoryWithTheirStatusTexts) {
  LibraryFixture f;
  const DancePack fresh = f.import(QStringLiteral("fresh"));
  EXPECT_EQ(f.screen->body(), MediaLibraryScreen::Body::library);
  DancePack started = f.import(QStringLiteral("started"));
  // A saved position makes the pack a started one; its card shows 83500 ms as 01:23.
  started.lastPositionMs = 83500;
  started.lastSpeed = 0.75;
  test::await(f.packs->upsert(started));
  DancePack slotOnly = f.import(QStringLiteral("slot only"));
  // A remembered slot is enough to count as started, even without a position. The card then falls
  // back to 00:00 and speed 1.0.
  slotOnly.lastSlotId = QStringLiteral("slot_1");
  test::await(f.packs->upsert(slotOnly));
  const DancePack missing = f.import(QStringLiteral("missing"));
  // Deleting the file changes nothing in the repository, so the card can't know of it until
  // something makes it look again.
  QFile::remove(missing.videoPath);
  test::await(f.packs->rename(missing.id, QStringLiteral("missing video")));  // any change rebuilds

  EXPECT_EQ(f.screen->countLine()->text(), QStringLiteral("4 个视频 · 点卡片开始或继续练习"));
  ASSERT_EQ(f.screen->grid()->tiles().size(), 4);
  EXPECT_EQ(f.screen->grid()->tiles().first()->pack().id, missing.id);  // the most recent first
  struct Case {
    QString id;
    QString status;
    QString action;
  };
  const Case cases[] = {
      {fresh.id, QStringLiteral("已添加 · 可以开始练习"), QStringLiteral("开始练习")},
      {started.id, QStringLiteral("上次 01:23 · 0.75×"), QStringLiteral("继续练习")},
      {slotOnly.id, QStringLiteral("上次 00:00 · 1.0×"), QStringLiteral("继续练习")},
      {missing.id, QStringLiteral("视频找不到了，点此重新选择"), QStringLiteral("重新选择")},
  };
  for (const Case& c : cases) {
    PackTile* tile = f.tile(c.id);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->statusText(), c.status);
    EXPECT_EQ(tile->actionText(), c.action);
  }
  PackTile* tile = f.tile(fresh.id);
  EXPECT_EQ(tile->menuButton()->toolTip(), QStringLiteral("管理视频：fresh"));
  // No host: no cover; an imported pack's placeholder names its tag.
  EXPECT_FALSE(tile->cover()->showsPicture());
  EXPECT_EQ(tile->cover()->placeholderText(), QStringLiteral("本地"));
}

TEST(MediaLibraryScreen, TappingAMissingVideoOpensThePickerAndCancellingChangesNothing) {
  LibraryFixture f;
  const DancePack pack = f.import(QStringLiteral("moved"));
  QFile::remove(pack.videoPath);
  test::await(f.screen->openPack(f.packs->byId(pack.id).value()));
  // No answer was queued, so the picker opens and is cancelled.
  ASSERT_EQ(f.dialogs.openRequests.size(), 1u);
  // Relocating opens the picker without a title, unlike choosing a video on the import screen.
  EXPECT_TRUE(f.dialogs.openRequests[0].title.isEmpty());
  EXPECT_EQ(f.nav->topPage(), f.screen);
  // Cancelling is not a failure, so no message appears and the stored path stays as it was.
  EXPECT_TRUE(f.nav->snackBar()->text().isEmpty());
  EXPECT_EQ(f.packs->byId(pack.id)->videoPath, pack.videoPath);
}

TEST(MediaLibraryScreen, RelocateCopiesTheNewVideoOrReportsAFailure) {
  LibraryFixture f;
  const DancePack pack = f.import(QStringLiteral("relocate me"));
  // The content "new" differs from the imported video's, so reading the stored path later proves
  // that the replacement was copied.
  f.dialogs.openAnswers.push_back(PickedFile{f.sourceVideo(QStringLiteral("new place.mp4"), "new"), "new place.mp4"});
  ASSERT_TRUE(cardMenuAndChoose(f, f.tile(pack.id), QStringLiteral("重新定位示范视频")).isEmpty());
  // The message marks the end of the relocation, which goes on after the menu click has returned.
  ASSERT_TRUE(waitUntil([&] { return !f.nav->snackBar()->text().isEmpty(); }));
  EXPECT_EQ(f.nav->snackBar()->text(), QStringLiteral("已重新定位示范视频（仍保存在本机，不上传）"));
  EXPECT_EQ(readFile(f.packs->byId(pack.id)->videoPath), QByteArray("new"));

  f.dialogs.openAnswers.push_back(PickedFile{f.dir.path() + "/does-not-exist.mp4", "does-not-exist.mp4"});
  const QString before = f.packs->byId(pack.id)->videoPath;
  // Awaited directly, because the snack bar still holds the success message and waiting for any
  // text would end at once.
  test::await(f.screen->relocatePack(f.packs->byId(pack.id).value()));
  EXPECT_EQ(f.nav->snackBar()->text(), QStringLiteral("暂时无法读取视频，请重新选择。原文件和练习记录仍保留。"));
  // A failed relocation must leave the pack pointing at its old video.
  EXPECT_EQ(f.packs->byId(pack.id)->videoPath, before);
}

TEST(MediaLibraryScreen, RenameTrimsAndABlankNameChangesNothing) {
  struct Case {
    QString typed;
    bool save;
    QString expected;
  };
  // Surrounding blanks are removed before the name is judged, so three spaces and an empty field
  // both count as blank and keep the old title. The last case types a valid name and cancels.
  const Case cases[] = {
      {QStringLiteral("  Cuban motion  "), true, QStringLiteral("Cuban motion")},
      {QStringLiteral("   "), true, QStringLiteral("original")},
      {QString(), true, QStringLiteral("original")},
      {QStringLiteral("not saved"), false, QStringLiteral("original")},
  };
  for (const Case& c : cases) {
    // Each case gets a new library, so a title changed by one can't decide the next.
    LibraryFixture f;
    const DancePack pack = f.import(QStringLiteral("original"));
    ASSERT_TRUE(cardMenuAndChoose(f, f.tile(pack.id), QStringLiteral("重命名")).isEmpty());
    auto* dialog = qobject_cast<VaDialog*>(f.topRouteContent());
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QLineEdit*>("renameField");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("original"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("名称"));
    field->setText(c.typed);
    QTest::mouseClick(buttonWithText(dialog, c.save ? QStringLiteral("保存") : QStringLiteral("取消")), Qt::LeftButton);
    // Three cases expect no change, and for them the waits below succeed at once. This pause gives
    // an unwanted rename time to show itself.
    settle(20);
    // The repository holds the new title once its write is under way; the card shows it when
    // the write finished and the repository told its change.
    ASSERT_TRUE(waitUntil([&] { return f.packs->byId(pack.id)->title == c.expected; }, 1000)) << c.typed.toStdString();
    EXPECT_TRUE(waitUntil([&] { return f.tile(pack.id)->pack().title == c.expected; }, 2000)) << c.typed.toStdString();
  }
}

TEST(MediaLibraryScreen, DeleteWithoutTakesHasTwoButtonsAndWithTakesThree) {
  struct Case {
    int takes;
    QString button;
    QStringList buttons;
    bool filesKept;
  };
  // Each row gives the number of takes, the button to press, the buttons expected in order, and
  // whether the recordings must still be on disk afterwards.
  const Case cases[] = {
      {0, QStringLiteral("删除"), {QStringLiteral("取消"), QStringLiteral("删除")}, false},
      {2,
       QStringLiteral("删除舞段但保留录像"),
       {QStringLiteral("取消"), QStringLiteral("删除舞段但保留录像"), QStringLiteral("全部删除")},
       true},
      {1,
       QStringLiteral("全部删除"),
       {QStringLiteral("取消"), QStringLiteral("删除舞段但保留录像"), QStringLiteral("全部删除")},
       false},
  };
  for (const Case& c : cases) {
    LibraryFixture f;
    const DancePack pack = f.import(QStringLiteral("doomed"));
    for (int i = 0; i < c.takes; ++i) f.addTake(pack.id, 1536);
    // Listed now because the files are checked at the end, when the repository no longer lists
    // these takes.
    const QList<PracticeTake> takesBefore = test::await(f.takes->listForPack(pack.id));
    ASSERT_TRUE(cardMenuAndChoose(f, f.tile(pack.id), QStringLiteral("删除")).isEmpty());
    // The dialog needs the number and size of the takes, which are read asynchronously, so it may
    // come later than the menu's click.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<VaDialog*>(f.topRouteContent()) != nullptr; }));
    auto* dialog = qobject_cast<VaDialog*>(f.topRouteContent());
    QStringList labels;
    for (QPushButton* b : dialog->actions()) labels << b->text();
    EXPECT_EQ(labels, c.buttons);
    const QString message = dialog->findChild<QLabel*>("deleteMessage")->text();
    if (c.takes == 0) {
      EXPECT_EQ(message, QStringLiteral("确定删除「doomed」？\n将移除本机示范视频与封面，此操作不可撤销。"));
    } else {
      // The size is the sum over the takes: two of 1536 bytes give 3072, shown as 3.0 KB, and one
      // gives 1.5 KB.
      const QString size = formatBytes(qint64(c.takes) * 1536);
      EXPECT_EQ(message,
                QStringLiteral("确定删除「doomed」？\n示范视频与封面会移除。\n该舞段还有 %1 条跟拍录像（约 %2）。")
                    .arg(c.takes)
                    .arg(size));
    }
    QTest::mouseClick(buttonWithText(dialog, c.button), Qt::LeftButton);
    // The deleted pack was the only one, so the empty page shows that the deletion went through.
    ASSERT_TRUE(waitUntil([&] { return f.screen->body() == MediaLibraryScreen::Body::empty; }));
    EXPECT_TRUE(f.packs->packs().isEmpty());
    // The takes stop being listed for the pack in each case, even when their files are kept;
    // filesKept is only about the videos on disk.
    ASSERT_TRUE(waitUntil([&] { return test::await(f.takes->listForPack(pack.id)).isEmpty(); }));
    for (const PracticeTake& take : takesBefore) EXPECT_EQ(QFile::exists(take.videoPath()), c.filesKept);
  }
}

TEST(MediaLibraryScreen, CancellingTheDeleteDialogKeepsThePack) {
  LibraryFixture f;
  const DancePack pack = f.import(QStringLiteral("kept"));
  ASSERT_TRUE(cardMenuAndChoose(f, f.tile(pack.id), QStringLiteral("删除")).isEmpty());
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<VaDialog*>(f.topRouteContent()) != nullptr; }));
  QTest::mouseClick(buttonWithText(f.topRouteContent(), QStringLiteral("取消")), Qt::LeftButton);
  // Gives a deletion that ignored the cancel time to take effect before the pack is counted.
  settle(20);
  EXPECT_EQ(f.packs->packs().size(), 1);
}

TEST(MediaLibraryScreen, OpenPushesPracticeResumingOnlyStartedPacksAndTopBarButtonsNavigate) {
  LibraryFixture f;
  DancePack pack = f.import(QStringLiteral("open me"));
  test::await(f.screen->openPack(pack));
  auto* practice = qobject_cast<PracticeScreen*>(f.nav->topPage());
  ASSERT_NE(practice, nullptr);
  EXPECT_EQ(practice->config().packId, pack.id);
  EXPECT_FALSE(practice->config().resume);
  // Takes the practice page off, so the next openPack() starts from the library again and
  // topPage() can't return the old page.
  f.nav->remove(practice);
  pack.lastPositionMs = 5000;
  test::await(f.packs->upsert(pack));
  // The pack is read back from the repository, so the stored position decides about resuming, not
  // the local copy.
  test::await(f.screen->openPack(f.packs->byId(pack.id).value()));
  practice = qobject_cast<PracticeScreen*>(f.nav->topPage());
  ASSERT_NE(practice, nullptr);
  EXPECT_TRUE(practice->config().resume);
  f.nav->remove(practice);

  QTest::mouseClick(f.screen->settingsButton(), Qt::LeftButton);
  EXPECT_NE(qobject_cast<SettingsScreen*>(f.nav->topPage()), nullptr);
  f.nav->maybePop();
  QTest::mouseClick(f.screen->addButton(), Qt::LeftButton);
  EXPECT_NE(qobject_cast<ImportVideoScreen*>(f.nav->topPage()), nullptr);
  f.nav->maybePop();
  // The guide from the library leads to the import screen.
  QTest::mouseClick(f.screen->guideButton(), Qt::LeftButton);
  settle();
  // The sheet is searched for inside the route's content, because it is a child of what the route
  // shows and not the content itself.
  auto* guide = f.topRouteContent()->findChild<UsageGuideSheet*>();
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(guide->confirmButton()->text(), QStringLiteral("选择练习视频"));
  EXPECT_NE(guide->shortcutsToggle(), nullptr) << "the guide ends with the practice shortcut sheet";
  QTest::mouseClick(guide->confirmButton(), Qt::LeftButton);
  // The guide has to make way before the import page is on top, so this is waited for and not read
  // right after the click.
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<ImportVideoScreen*>(f.nav->topPage()) != nullptr; }));
}

// Back from practice, the keyboard focus is on the card of the pack just practised, whichever
// card it was and however the practice was left; Space then does not open the usage guide.
enum class LeaveBy { backArrow, escapeKey };

// One pack to practise and one way to leave it.
struct ReturnFocusCase {
  const char* name;
  // Counted in import order. The grid puts the latest first, so 0 is the pack shown last.
  int practised;  // index of the pack opened, of three
  LeaveBy leave;
};

class LibraryReturnFocus : public ::testing::TestWithParam<ReturnFocusCase> {};

TEST_P(LibraryReturnFocus, TheFocusReturnsToThePractisedCard) {
  const ReturnFocusCase& c = GetParam();
  LibraryFixture f;
  QList<DancePack> imported;
  for (const char* name : {"first", "second", "third"}) imported << f.import(QString::fromLatin1(name));
  ASSERT_TRUE(waitUntil([&] { return f.screen->grid()->tiles().size() == 3; }));
  settle();
  // The pointer is kept across the whole visit to practice, and the focus is compared with it at
  // the end. The return therefore has to keep this very card, not build a new one for the same
  // pack.
  PackTile* card = f.tile(imported[c.practised].id);
  ASSERT_NE(card, nullptr);
  QTest::mouseClick(card, Qt::LeftButton);
  PracticeScreen* practice = nullptr;
  // The assignment inside the condition is deliberate: it fills practice for the lines below once
  // the page is there.
  ASSERT_TRUE(waitUntil([&] { return (practice = qobject_cast<PracticeScreen*>(f.nav->topPage())) != nullptr; }));
  EXPECT_EQ(practice->config().packId, imported[c.practised].id);
  // Whatever the practice screen shows in the test (no player here), it can be left.
  ASSERT_TRUE(waitUntil([&] { return !practice->controller()->opening(); }));
  settle();
  if (c.leave == LeaveBy::backArrow) {
    auto* back = practice->findChild<QToolButton*>(QStringLiteral("practice_back"));
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
  } else {
    // The key goes to the navigator and not to a control of the practice page, so it is the
    // navigator's own handling of Escape that is tested.
    QTest::keyClick(f.nav, Qt::Key_Escape);
  }
  ASSERT_TRUE(waitUntil([&] { return f.nav->topPage() == f.screen; }));
  settle();
  EXPECT_EQ(f.nav->window()->focusWidget(), card)
      << "focus on "
      << (f.nav->window()->focusWidget() ? f.nav->window()->focusWidget()->objectName().toStdString()
                                         : std::string("nothing"));
  EXPECT_NE(f.nav->window()->focusWidget(), f.screen->guideButton());
  // Space activates a focused button, so this shows what the user would trigger if the focus had
  // moved to the guide button.
  QTest::keyClick(f.nav->window()->focusWidget(), Qt::Key_Space);
  settle();
  // With no route open there is no content to search, and the null pointer counts as "no guide".
  EXPECT_EQ(f.topRouteContent() ? f.topRouteContent()->findChild<UsageGuideSheet*>() : nullptr, nullptr)
      << "Space did not open the usage guide";
}

// The cases cover each position among the three packs and both ways of leaving, but not every
// combination of them.
INSTANTIATE_TEST_SUITE_P(Ways, LibraryReturnFocus,
                         ::testing::Values(ReturnFocusCase{"FirstCardBackArrow", 0, LeaveBy::backArrow},
                                           ReturnFocusCase{"LastCardBackArrow", 2, LeaveBy::backArrow},
                                           ReturnFocusCase{"MiddleCardEscape", 1, LeaveBy::escapeKey}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MediaLibraryScreen, AMissingCoverIsAskedForOnceAfterTheFirstFrame) {
  LibraryFixture f;
  int requests = 0;
  // The fixture's own screen gives way here, so the rest of the test uses the new local one and
  // not f.screen.
  f.nav->setRoot(new QWidget);  // no library shown while the pack is imported
  settle();
  // Imported without a host, the pack has no cover.
  const DancePack pack = f.import(QStringLiteral("cover later"));
  EXPECT_FALSE(pack.coverPath.has_value());
  // Installed only after the import, which had to run without a thumbnail host. It counts the
  // calls and writes a real JPEG to the requested path, since the card has to load it as a
  // picture.
  f.channels.setHandler(QStringLiteral("vantelo/thumbnails"), [&](QString, QVariant args) -> QCoro::Task<QVariant> {
    ++requests;
    const QString out = args.toMap().value(QStringLiteral("outputPath")).toString();
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    image.save(out, "JPG");
    co_return out;
  });
  // A new screen: its card asks after the first frame and shows the picture.
  AppScope s = f.scope();
  // As in the fixture, the base scope carries no take repository, so it is added by hand.
  s.takes = f.takes.get();
  auto* screen = new MediaLibraryScreen(s);
  f.nav->setRoot(screen);
  ASSERT_TRUE(waitUntil([&] { return f.packs->byId(pack.id)->coverPath.has_value(); }));
  PackTile* tile = screen->grid()->tileFor(pack.id);
  // The stored path comes first and the picture on the card follows, so the two are waited for one
  // after the other.
  ASSERT_TRUE(waitUntil([&] { return tile->cover()->showsPicture(); }));
  EXPECT_EQ(requests, 1);
  // A cover deleted from disk is made again when the card is rebuilt for a changed pack.
  QFile::remove(*f.packs->byId(pack.id)->coverPath);
  test::await(f.packs->rename(pack.id, QStringLiteral("renamed")));
  settle(20);
  EXPECT_EQ(requests, 1);  // same id and cover path: no new request from the rebuild
  // Asking the repository directly does notice that the file is gone: the stored path alone
  // doesn't satisfy it, and the host is called a second time.
  test::await(f.packs->ensureCover(pack.id));
  EXPECT_EQ(requests, 2);
}
