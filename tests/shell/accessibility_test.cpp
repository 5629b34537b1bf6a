// What assistive technology is told about the shell's controls: roles, names and states, read
// through Qt's accessibility interfaces as a screen reader would.

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include "features/media_library/presentation/screens/media_library_screen.h"
#include "features/media_library/presentation/widgets/pack_grid.h"
#include "features/media_library/presentation/widgets/pack_tile.h"
#include "features/settings/presentation/screens/settings_screen.h"
#include "features/settings/presentation/widgets/usage_guide_sheet.h"
#include "shell_fixture.h"
#include "ui/widgets/va_accessibility.h"
#include "ui/widgets/va_action_button.h"
#include "ui/widgets/va_dialog.h"
#include "ui/widgets/va_mode_tab.h"

using namespace vantelo;
using namespace vantelo::test;

namespace {

// Installs the shell's accessibility support before each query, so a test can call this without
// preparing anything. The result may be null, and Qt keeps ownership of the interface, so callers
// must not delete it.
QAccessibleInterface* accessible(QObject* object) {
  installVanteloAccessibility();
  return QAccessible::queryAccessibleInterface(object);
}

QString nameOf(QObject* object) {
  QAccessibleInterface* iface = accessible(object);
  return iface ? iface->text(QAccessible::Name) : QStringLiteral("<none>");
}

// The labels below `root` announced as headings, by name.
QStringList headings(QWidget* root) {
  QStringList names;
  // The search goes down through all levels and takes in hidden labels too, so a heading counts
  // even when it is not on screen.
  for (QLabel* label : root->findChildren<QLabel*>()) {
    QAccessibleInterface* iface = accessible(label);
    if (iface && iface->role() == QAccessible::Heading) names << iface->text(QAccessible::Name);
  }
  return names;
}

}  // namespace

TEST(Accessibility, ActionButtonsAndModeTabsAreButtonsWithTheirSelectedState) {
  installVanteloAccessibility();
  QWidget host;
  VaActionButton::Options options;
  options.label = QStringLiteral("镜面");
  options.selected = true;
  auto* selected = new VaActionButton(options, &host);
  // The same options object is changed and used again, so whatever is not set here carries over
  // from the first button.
  options.label = QStringLiteral("循环");
  options.selected = false;
  auto* plain = new VaActionButton(options, &host);
  auto* tab = new VaModeTab(QStringLiteral("练习"), true, {}, &host);
  auto* otherTab = new VaModeTab(QStringLiteral("节拍"), false, {}, &host);
  host.show();

  struct Case {
    QWidget* widget;
    QString name;
    bool checked;
  };
  for (const Case& c : {Case{selected, QStringLiteral("镜面"), true}, Case{plain, QStringLiteral("循环"), false},
                        Case{tab, QStringLiteral("练习"), true}, Case{otherTab, QStringLiteral("节拍"), false}}) {
    QAccessibleInterface* iface = accessible(c.widget);
    // Stops the test here, since the lines below dereference the interface.
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Button) << c.name.toStdString();
    EXPECT_EQ(iface->text(QAccessible::Name), c.name);
    EXPECT_TRUE(iface->state().checkable) << c.name.toStdString();
    // `checked` is a one-bit field of an integer; the cast lets it be compared as a bool.
    EXPECT_EQ(bool(iface->state().checked), c.checked) << c.name.toStdString();
  }
  // A click does not turn the state into something the screen does not show.
  QTest::mouseClick(plain, Qt::LeftButton);
  // The button was built unselected and given no handler, so nothing has changed its selection and
  // the click must leave it unchecked.
  EXPECT_FALSE(accessible(plain)->state().checked);
}

TEST(Accessibility, DialogTitleIsAHeadingAndTheCloseButtonIsNamed) {
  ShellFixture f;
  auto* dialog = new VaDialog(QStringLiteral("重命名"), new QLabel(QStringLiteral("内容")), {}, 520, true);
  // Held until the end of the test, so it is still there when the route is closed below.
  auto pending = showVaDialog(f.home, dialog);
  settle();
  EXPECT_EQ(headings(dialog), QStringList{QStringLiteral("重命名")});
  QToolButton* close = nullptr;
  // Keeps the last tool button found. The name check below fails if that is not the close button,
  // as could happen once the dialog gains another one.
  for (QToolButton* button : dialog->findChildren<QToolButton*>()) close = button;
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(nameOf(close), QStringLiteral("关闭面板"));
  EXPECT_EQ(accessible(close)->role(), QAccessible::Button);
  // Closes the dialog with an empty result and lets the events run while the fixture is still
  // alive.
  f.nav->topRoute()->closeWith(QVariant());
  settle();
}

TEST(Accessibility, LibraryCardsAndTopBarAndSettingsAreNamed) {
  ShellFixture f;
  test::await(f.packs->load());
  const DancePack pack = test::await(f.packs->importVideo(f.sourceVideo(), QStringLiteral("恰恰基础")));
  auto* screen = new MediaLibraryScreen(f.scope());
  f.nav->setRoot(screen);
  // The tile may appear only after some turns of the event loop, so the test waits for it by pack
  // id before using the pointer.
  ASSERT_TRUE(waitUntil([&] { return screen->grid()->tileFor(pack.id) != nullptr; }));
  PackTile* tile = screen->grid()->tileFor(pack.id);
  // The spoken name joins the title given at import with the status text, so a change to either
  // wording has to be made here too.
  EXPECT_EQ(nameOf(tile), QStringLiteral("恰恰基础，已添加 · 可以开始练习"));
  EXPECT_TRUE(accessible(tile)->state().focusable);
  EXPECT_EQ(nameOf(tile->menuButton()), QStringLiteral("管理视频：恰恰基础"));
  EXPECT_EQ(nameOf(screen->settingsButton()), QStringLiteral("设置"));
  EXPECT_EQ(nameOf(screen->guideButton()), QStringLiteral("怎么练"));

  auto* settings = new SettingsScreen(f.scope());
  f.nav->push(settings);
  settle();
  const QStringList titles = headings(settings);
  // Looks only below the settings screen, so headings of the library screen under it cannot
  // satisfy the check. Further headings are allowed, and their order does not matter.
  for (const QString& heading :
       {QStringLiteral("设置"), QStringLiteral("备份与存储"), QStringLiteral("隐私（本地优先）"),
        QStringLiteral("反馈与许可"), QStringLiteral("版本信息"), QStringLiteral("关于 Vantelo")}) {
    EXPECT_TRUE(titles.contains(heading)) << heading.toStdString();
  }
}

TEST(Accessibility, TheGuideHeaderIsAHeadingAndItsAdvancedEntryTellsWhetherItIsOpen) {
  ShellFixture f;
  UsageGuideSheet::show(f.home, {});
  settle();
  // The sheet is looked up below the navigator, as the call that shows it is not used to get a
  // pointer.
  auto* sheet = f.nav->findChild<UsageGuideSheet*>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(headings(sheet).contains(QStringLiteral("用视频练舞，三步开始")));
  QPushButton* toggle = buttonWithText(sheet, QStringLiteral("练熟以后，再了解进阶功能"));
  ASSERT_NE(toggle, nullptr);
  EXPECT_FALSE(accessible(toggle)->state().checked);
  EXPECT_EQ(accessible(toggle)->text(QAccessible::Description), QStringLiteral("已收起"));
  QTest::mouseClick(toggle, Qt::LeftButton);
  // No settling comes between the click and these checks, so the checked state and the description
  // must both have changed by the time the click returns. The interface is queried afresh each
  // time: unchecked goes with 已收起, checked with 已展开.
  EXPECT_TRUE(accessible(toggle)->state().checked);
  EXPECT_EQ(accessible(toggle)->text(QAccessible::Description), QStringLiteral("已展开"));
  QToolButton* close = nullptr;
  // As in the dialog test, the last tool button found is taken and its name then confirms the
  // choice.
  for (QToolButton* button : sheet->findChildren<QToolButton*>()) close = button;
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(nameOf(close), QStringLiteral("关闭指南"));
  f.nav->topRoute()->closeWith(QVariant());
  settle();
}
