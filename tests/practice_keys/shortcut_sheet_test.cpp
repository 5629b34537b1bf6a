// The shortcut sheet of the usage guide and the key hints of the practice buttons: both are read
// from the shortcut table, so that the sheet lists every key the screen answers to and nothing
// else.

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "features/practice/presentation/screens/practice_layout_view.h"
#include "features/practice/presentation/screens/practice_shortcuts.h"
#include "features/settings/presentation/widgets/usage_guide_sheet.h"
#include "practice_screen_fixture.h"
#include "support/test_support.h"

using namespace vantelo;
using namespace vantelo::test;

namespace {

// Matches labels by object name at any depth, hidden ones included, and returns their texts in
// child order, so comparing the result with a list also checks the order of the rows.
QStringList texts(const QWidget* parent, const char* name) {
  QStringList out;
  for (const QLabel* label : parent->findChildren<QLabel*>(QString::fromLatin1(name))) out << label->text();
  return out;
}

}  // namespace

TEST(ShortcutSheet, ListsEveryShortcutOfTheTableCollapsedAtFirst) {
  UsageGuideSheet sheet(false, practiceShortcutSheet());
  // The qualified call runs QWidget's own show, whatever the sheet class declares under that name.
  sheet.QWidget::show();
  ASSERT_NE(sheet.shortcutsToggle(), nullptr);
  // isVisibleTo asks whether the section would show if the sheet did, so the check does not depend
  // on the window really being on screen.
  EXPECT_FALSE(sheet.shortcutsSection()->isVisibleTo(&sheet)) << "the three steps stay the first read";
  sheet.shortcutsToggle()->click();
  EXPECT_TRUE(sheet.shortcutsSection()->isVisibleTo(&sheet));
  EXPECT_EQ(sheet.shortcutsToggle()->accessibleDescription(), QStringLiteral("已展开"));
  QStringList keys;
  QStringList actions;
  for (const PracticeShortcut& s : practiceShortcuts()) {
    keys << s.keyLabel;
    actions << s.action;
  }
  // The lists compare element by element: a missing, extra or swapped row fails, not only a wrong
  // label.
  EXPECT_EQ(texts(sheet.shortcutsSection(), "shortcutKey"), keys);
  EXPECT_EQ(texts(sheet.shortcutsSection(), "shortcutAction"), actions);
  EXPECT_TRUE(keys.contains(QStringLiteral("空格")));
  // The count is written out rather than taken from the table, so adding or removing a shortcut
  // means changing it here too.
  EXPECT_EQ(keys.size(), 15);
}

// Both accessors return null when the guide is built without a shortcut list, so callers must test
// the pointer before using it.
TEST(ShortcutSheet, AGuideGivenNoShortcutsHasNoSheet) {
  UsageGuideSheet sheet(true);
  EXPECT_EQ(sheet.shortcutsToggle(), nullptr);
  EXPECT_EQ(sheet.shortcutsSection(), nullptr);
  EXPECT_EQ(sheet.confirmButton()->text(), QStringLiteral("选择练习视频"));
}

TEST_F(PracticeScreenTest, TheHelpButtonOpensTheGuideWithTheShortcutSheet) {
  withScreen = true;
  open();
  auto* help = screen->findChild<QToolButton*>(QStringLiteral("practice_help"));
  ASSERT_NE(help, nullptr);
  help->click();
  settle();
  // The guide is looked for under the navigator, not under the screen whose button opened it.
  auto* guide = navigator.findChild<UsageGuideSheet*>();
  ASSERT_NE(guide, nullptr);
  ASSERT_NE(guide->shortcutsToggle(), nullptr);
  EXPECT_EQ(texts(guide, "shortcutKey").size(), practiceShortcuts().size());
  guide->closeButton()->click();
  settle();
}

TEST_F(PracticeScreenTest, ButtonsNameTheirKeysInTheirTooltips) {
  withScreen = true;
  open();
  auto tip = [&](const char* name) {
    auto* w = screen->findChild<QWidget*>(QString::fromLatin1(name));
    // A missing button yields a text that matches no expectation below, so the test fails with a
    // message instead of dereferencing null.
    return w ? w->toolTip() : QStringLiteral("(missing)");
  };
  EXPECT_TRUE(tip("practice_mirror").endsWith(QStringLiteral("（M）"))) << tip("practice_mirror").toStdString();
  EXPECT_EQ(tip("practice_prev_frame"), QStringLiteral("上一帧（←）"));
  EXPECT_EQ(tip("practice_next_frame"), QStringLiteral("下一帧（→）"));
  EXPECT_EQ(tip("practice_loop_switch"), QStringLiteral("循环开 / 关（L）"));
  EXPECT_EQ(tip("practice_play"), QStringLiteral("播放 / 暂停（空格）"));
  EXPECT_EQ(tip("practice_fullscreen_corner"), QStringLiteral("全屏（F）"));
  // The mirror's tooltip follows its state and keeps the key.
  c->toggleMirror();
  settle();
  EXPECT_TRUE(tip("practice_mirror").startsWith(QStringLiteral("关闭镜面")));
  EXPECT_TRUE(tip("practice_mirror").endsWith(QStringLiteral("（M）")));
}
