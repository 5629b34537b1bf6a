/*
 * Checks the theme and the shared widgets of the shell: dialogs, panels, pages and snack bars
 * inside a navigator window, buttons and tabs standing alone. Showing a dialog or a panel gives a
 * task that ends when its route closes. The tests keep that task, let the event loop build the
 * route, close it by mouse, key, a direct call or the end of the window, and in most cases read
 * the result from the task. A dismissal gives an invalid value, an action button gives its own.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/busy_indicator.h"
#include "ui/widgets/modal_route.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/va_action_button.h"
#include "ui/widgets/va_dialog.h"
#include "ui/widgets/va_mode_tab.h"
#include "ui/widgets/va_panel.h"

using namespace vantelo;

namespace {

// A window with a navigator and one page, as the application shows them.
struct Window {
  Window() {
    nav = new Navigator;
    nav->resize(1280, 800);
    page = new QWidget;
    nav->setRoot(page);
    nav->show();
  }
  // The navigator has no parent, so it is deleted by hand; the page was handed to it with setRoot
  // and is not deleted separately.
  ~Window() { delete nav; }
  Navigator* nav;
  QWidget* page;
};

// Repeated because handling one event may post others. It does not wait for time to pass, so tests
// that depend on a delay use qWait instead.
void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

}  // namespace

TEST(Theme, NamesTheSimplifiedChineseFontAndTheTooltipDelay) {
  const QStringList families = vanteloFontFamilies();
  EXPECT_TRUE(families.contains(QStringLiteral("Noto Sans CJK SC")));
  // Qt tries the families in order, so the first is the preferred font and the later ones are
  // fallbacks.
  EXPECT_EQ(families.first(), QStringLiteral("PingFang SC"));
  const VanteloTheme theme = vanteloLightTheme();
  EXPECT_TRUE(theme.styleSheet.contains(QStringLiteral("\"Noto Sans CJK SC\"")));
  EXPECT_EQ(theme.palette.color(QPalette::Window), QColor(0xD4, 0xD8, 0xDF));
  EXPECT_EQ(theme.palette.color(QPalette::Text), QColor(0x20, 0x26, 0x32));
  // Gaining or losing the focus changes nothing the window draws.
  EXPECT_TRUE(theme.palette.isEqual(QPalette::Active, QPalette::Inactive));
  // This changes the application object that the tests of this process share, and the test does
  // not take it back.
  applyVanteloTheme(*qApp);
  EXPECT_EQ(qApp->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 450);
  EXPECT_TRUE(qApp->font().families().contains(QStringLiteral("Noto Sans CJK SC")));
}

TEST(BusyIndicator, ADelayedOneAppearsOnlyAfterItsDelayAndAnImmediateOneAtOnce) {
  QWidget window;
  window.resize(200, 200);
  auto* immediate = new BusyIndicator(&window, 40);
  auto* delayed = new BusyIndicator(&window, 40, std::chrono::milliseconds(150));
  window.show();
  QTest::qWait(20);
  EXPECT_TRUE(immediate->appeared());
  EXPECT_FALSE(delayed->appeared());
  // A delayed indicator draws nothing until then.
  QImage before = delayed->grab().toImage();
  // Compares each pixel with the top left one, so blank means one single colour, whichever it is.
  // Both loops stop at the first difference.
  bool blank = true;
  for (int y = 0; y < before.height() && blank; ++y) {
    for (int x = 0; x < before.width() && blank; ++x) blank = before.pixel(x, y) == before.pixel(0, 0);
  }
  EXPECT_TRUE(blank);
  // With the 20 ms from before, at least 270 ms have passed since the window was shown, well
  // beyond the delay of 150 ms.
  QTest::qWait(250);
  EXPECT_TRUE(delayed->appeared());
  // Hidden and shown again: still there, no new delay.
  delayed->hide();
  // A hidden indicator doesn't count as appeared, even though its delay is already over.
  EXPECT_FALSE(delayed->appeared());
  delayed->show();
  EXPECT_TRUE(delayed->appeared());
}

TEST(VaDialog, TitleRowFollowsTitleCloseAndDismissibility) {
  struct Case {
    QString title;
    bool showClose;
    bool dismissible;
    bool expectRow;
    bool expectClose;
  };
  // A title alone is enough for the row. Without one, the row exists only to hold the close
  // button, which needs both showClose and dismissible. So an empty title with true and false
  // gives no row, while a title with the same flags keeps the row and loses the button.
  const Case cases[] = {
      {QStringLiteral("重命名"), true, true, true, true},
      {QString(), true, true, true, true},     // empty title row with only the close button
      {QString(), true, false, false, false},  // not dismissible and no title: no row
      {QStringLiteral("标题"), true, false, true, false},
      {QStringLiteral("标题"), false, true, true, false},
      {QString(), false, true, false, false},
  };
  for (const Case& c : cases) {
    Window w;
    auto* dialog = new VaDialog(c.title, new QLabel(QStringLiteral("内容")), {}, 520, c.showClose);
    auto task = showVaDialog(w.page, dialog, c.dismissible);
    settle();
    EXPECT_EQ(dialog->titleRow() != nullptr, c.expectRow) << c.title.toStdString();
    EXPECT_EQ(dialog->closeButton() != nullptr, c.expectClose) << c.title.toStdString();
    if (dialog->closeButton()) {
      EXPECT_EQ(dialog->closeButton()->toolTip(), QStringLiteral("关闭面板"));
    }
    // Closed through the route because some cases have no close button to click.
    ModalRoute::of(dialog)->closeWith({});
    settle();
  }
}

TEST(VaDialog, ActionsCloseWithTheirValueAndFilledOnesUseTheAccent) {
  Window w;
  // The second argument is the value the dialog closes with, so saving gives true and cancelling
  // false. The variant "filled" is what later shows up as the kind filledAccent.
  auto* save = VaDialog::actionButton(QStringLiteral("保存"), true, "filled");
  auto* cancel = VaDialog::actionButton(QStringLiteral("取消"), false);
  auto* dialog = new VaDialog(QStringLiteral("重命名"), new QLineEdit, {cancel, save});
  auto task = showVaDialog(w.page, dialog);
  settle();
  EXPECT_EQ(save->property("vaKind").toString(), QStringLiteral("filledAccent"));
  // No width was passed to this dialog, so this is the limit it has by default.
  EXPECT_LE(dialog->width(), 520);
  ASSERT_NE(w.nav->topRoute(), nullptr);
  QTest::mouseClick(save, Qt::LeftButton);
  const QVariant result = test::await(std::move(task));
  // Tells saving apart from cancelling, which gives false, and from a dismissal, which gives an
  // invalid value.
  EXPECT_EQ(result, QVariant(true));
  settle();
  EXPECT_EQ(w.nav->topRoute(), nullptr);
}

TEST(VaDialog, CloseButtonAndEscapeDismissWithNoValueButRespectTheVeto) {
  Window w;
  auto* dialog = new VaDialog(QString(), new QLabel(QStringLiteral("x")));
  auto task = showVaDialog(w.page, dialog);
  settle();
  ModalRoute* route = ModalRoute::of(dialog);
  bool allow = false;
  // Reads the flag by reference at each attempt, so changing it is enough to let the next attempt
  // through.
  route->setWillPop([&allow] { return allow; });
  QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
  settle();
  // A refused click leaves the route open and the task waiting, so the same dialog can be
  // dismissed with Escape below.
  EXPECT_FALSE(route->isClosed());
  allow = true;
  QTest::keyClick(route, Qt::Key_Escape);
  EXPECT_FALSE(test::await(std::move(task)).isValid());
}

TEST(VaPanel, DesktopPanelIsCentredAndAtMostEightyFivePercentHigh) {
  Window w;
  EXPECT_TRUE(usesDesktopPanels(w.page));
  QWidget* tall = nullptr;
  auto task = showVaPanel(
      [&tall] {
        tall = new QWidget;
        // Far taller than the window, so the height limit has to take effect: 85 percent of 800 is
        // 680.
        tall->setMinimumHeight(5000);
        return tall;
      },
      w.page, {.backgroundColor = QColor(Qt::red), .isScrollControlled = true});
  settle();
  ModalRoute* route = ModalRoute::of(tall);
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(route->placement(), ModalRoute::Placement::centred);
  const QRect box = route->content()->geometry();
  EXPECT_LE(box.height(), int(800 * 0.85));
  EXPECT_LE(box.width(), 720);
  // The middle of a window 1280 wide; the tolerance allows for rounding to whole pixels.
  EXPECT_NEAR(box.center().x(), 640, 2);
  // A click on the barrier dismisses the panel with no value.
  QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(test::await(std::move(task)).isValid());
}

TEST(VaPanel, DestroyingTheWindowEndsTheAwaitedPanel) {
  auto* w = new Window;
  auto task = showVaPanel([] { return new QLabel(QStringLiteral("菜单")); }, w->page);
  settle();
  // Nothing closes the panel here. The end of the window has to finish the task, or whoever awaits
  // it would wait for good.
  delete w;
  EXPECT_FALSE(test::await(std::move(task)).isValid());
}

TEST(VaActionButton, CheckMarkOnlyForSelectedWithoutIconAndNeverForPrimary) {
  struct Case {
    bool selected;
    bool primary;
    bool hasIcon;
    bool expectCheck;
    bool expectIcon;
  };
  // The check mark stands in for a missing icon and counts as one in showsIcon(). A selected
  // button with its own icon keeps that icon and shows no mark, and a selected primary button
  // without an icon shows neither.
  const Case cases[] = {
      {true, false, false, true, true}, {true, true, false, false, false}, {false, false, false, false, false},
      {true, false, true, false, true}, {false, true, true, false, true},
  };
  for (const Case& c : cases) {
    VaActionButton::Options o{.label = QStringLiteral("镜面"), .selected = c.selected, .primary = c.primary};
    if (c.hasIcon) o.icon = VaIcon::play;
    VaActionButton button(o);
    EXPECT_EQ(button.showsCheckMark(), c.expectCheck);
    EXPECT_EQ(button.showsIcon(), c.expectIcon);
    EXPECT_EQ(button.isChecked(), c.selected);
    EXPECT_GE(button.minimumSize().width(), 44);
  }
}

TEST(VaActionButton, ClickRunsTheActionWithoutTogglingTheSelection) {
  int runs = 0;
  VaActionButton button({.label = QStringLiteral("播放"), .action = [&runs] { ++runs; }, .selected = true});
  button.show();
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(runs, 1);
  // A checkable Qt button flips its state when clicked. Here the selection has to stay as it was
  // given, so the click may only run the action.
  EXPECT_TRUE(button.isChecked());
  VaActionButton inert({.label = QStringLiteral("无动作")});
  inert.show();
  QTest::mouseClick(&inert, Qt::LeftButton);
  EXPECT_TRUE(inert.isEnabled());
}

TEST(VaModeTab, SelectedTabShowsTheCheckMark) {
  int taps = 0;
  VaModeTab tab(QStringLiteral("练习"), true, [&taps] { ++taps; });
  EXPECT_FALSE(tab.icon().isNull());
  EXPECT_TRUE(tab.isChecked());
  // The mark is the tab's icon, so clearing the selection has to clear the icon too.
  tab.setSelected(false);
  EXPECT_TRUE(tab.icon().isNull());
  tab.show();
  QTest::mouseClick(&tab, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
  // A tap only reports through the callback; the tab doesn't select itself.
  EXPECT_FALSE(tab.isChecked());
  EXPECT_GE(tab.minimumSize().width(), 56);
}

namespace {
// Stands for a page with work in progress, which refuses to be popped until the test clears the
// flag.
class GuardedPage : public QWidget, public PopGuard {
 public:
  bool busy = true;
  bool mayPop() const override { return !busy; }
};
}  // namespace

TEST(Navigator, PopRespectsTheGuardAndTheRootStays) {
  Window w;
  // Only the root page is there, so nothing can be popped and the answer is false.
  EXPECT_FALSE(w.nav->maybePop());
  auto* page = new GuardedPage;
  w.nav->push(page);
  EXPECT_EQ(w.nav->topPage(), page);
  EXPECT_FALSE(w.nav->maybePop());
  // Escape has to respect the guard just as maybePop() does.
  QTest::keyClick(w.nav, Qt::Key_Escape);
  EXPECT_EQ(w.nav->topPage(), page);
  page->busy = false;
  EXPECT_TRUE(w.nav->maybePop());
  EXPECT_EQ(w.nav->topPage(), w.page);
}

TEST(Navigator, SnackBarShowsAndHidesAfterItsDuration) {
  Window w;
  showSnackBar(w.page, QStringLiteral("反馈邮箱已复制"), 50);
  EXPECT_EQ(w.nav->snackBar()->text(), QStringLiteral("反馈邮箱已复制"));
  // More than twice the duration of 50 ms. The bar clears its text when it hides, so an empty text
  // is the sign that it is gone.
  QTest::qWait(120);
  EXPECT_TRUE(w.nav->snackBar()->text().isEmpty());
}

// A bar with an action takes clicks and stays until it is dismissed; the action runs once and
// hides it, the close button only hides it, and a plain message afterwards lets clicks through.
TEST(Navigator, SnackBarWithAnActionStaysUntilDismissed) {
  Window w;
  SnackBar* bar = w.nav->snackBar();
  int runs = 0;
  ASSERT_TRUE(showSnackBar(w.page, QStringLiteral("摄像头已断开"), 0, QStringLiteral("重试保存"), [&] { ++runs; }));
  EXPECT_EQ(bar->text(), QStringLiteral("摄像头已断开"));
  EXPECT_EQ(bar->actionText(), QStringLiteral("重试保存"));
  EXPECT_TRUE(bar->persistent()) << "no timeout hides it";
  EXPECT_FALSE(bar->testAttribute(Qt::WA_TransparentForMouseEvents)) << "its buttons must take clicks";
  auto* action = bar->findChild<QPushButton*>(QStringLiteral("snackBarAction"));
  ASSERT_NE(action, nullptr);
  action->click();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(bar->text().isEmpty()) << "the action dismisses the bar";
  // A mouse can't reach a button in a hidden bar, but click() can be called on it, so this checks
  // more than the hiding.
  action->click();
  EXPECT_EQ(runs, 1) << "a dismissed action does not run again";

  showSnackBar(w.page, QStringLiteral("摄像头已断开"), 0, QStringLiteral("重试保存"), [&] { ++runs; });
  auto* close = bar->findChild<QPushButton*>(QStringLiteral("snackBarClose"));
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(close->isVisibleTo(bar));
  close->click();
  EXPECT_TRUE(bar->text().isEmpty());
  EXPECT_EQ(runs, 1) << "closing does not run the action";

  // The same bar is used again, so the action text, the persistence, the close button and the
  // handling of clicks must all be reset by a plain message.
  showSnackBar(w.page, QStringLiteral("已保存"), 4000);
  EXPECT_TRUE(bar->actionText().isEmpty());
  EXPECT_FALSE(bar->persistent());
  EXPECT_FALSE(close->isVisibleTo(bar));
  EXPECT_TRUE(bar->testAttribute(Qt::WA_TransparentForMouseEvents));
}
