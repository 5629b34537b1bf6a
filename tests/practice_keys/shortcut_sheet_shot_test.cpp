// The usage guide with its shortcut sheet open, drawn in a real window on the X server of the
// test services and kept as a screenshot (<build>/e2e-artifacts/shortcut_sheet.png). The picture
// must come from the screen, not from the widget's own rendering: the key caps' white faces are
// looked for in it.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>

#include "features/practice/presentation/screens/practice_shortcuts.h"
#include "features/settings/presentation/widgets/usage_guide_sheet.h"
#include "support/test_support.h"
#include "ui/theme/vantelo_colors.h"
#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/navigator.h"

using namespace vantelo;

namespace {

// Before the test main creates the application object: the X server of the test services
// instead of the offscreen platform.
const bool useXServer = [] {
  if (!qEnvironmentVariableIsSet("DISPLAY") && QFile::exists(QStringLiteral("/tmp/.X11-unix/X99")))
    qputenv("DISPLAY", ":99");
  if (qEnvironmentVariableIsSet("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
  return true;
}();

QString artifacts() {
  const QString dir = qEnvironmentVariable("VANTELO_E2E_ARTIFACTS", QDir::tempPath() + "/vantelo-e2e-artifacts");
  QDir().mkpath(dir);
  return dir;
}

}  // namespace

TEST(ShortcutSheetShot, TheOpenSheetReachesTheScreen) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X server (DISPLAY)";
  applyVanteloTheme(*qApp);
  Navigator navigator;
  auto* root = new QWidget;
  root->setProperty("vaKind", QStringLiteral("page"));
  navigator.setRoot(root);
  navigator.resize(1100, 900);
  navigator.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigator));

  auto shown = UsageGuideSheet::showWithShortcuts(root, practiceShortcutSheet());
  UsageGuideSheet* guide = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (guide = navigator.findChild<UsageGuideSheet*>()) != nullptr; }));
  guide->shortcutsToggle()->click();
  QTest::qWait(100);
  // The sheet is the guide's last entry: scrolled into view as the dancer would.
  auto* scroll = guide->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  scroll->ensureWidgetVisible(guide->shortcutsSection(), 0, 0);
  QTest::qWait(300);

  const QImage shot = navigator.screen()->grabWindow(navigator.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(shot.isNull());
  ASSERT_TRUE(shot.save(artifacts() + QStringLiteral("/shortcut_sheet.png")));

  // Every key cap is on the screen with its white face (just inside its left edge, beside the
  // text), at the place the layout gave it.
  const auto caps = guide->shortcutsSection()->findChildren<QLabel*>(QStringLiteral("shortcutKey"));
  ASSERT_EQ(caps.size(), practiceShortcuts().size());
  const qreal ratio = navigator.devicePixelRatioF();
  for (QLabel* cap : caps) {
    const QPoint inside = cap->mapTo(&navigator, QPoint(3, cap->height() / 2));
    ASSERT_TRUE(shot.rect().contains(inside * ratio)) << cap->text().toStdString();
    EXPECT_EQ(shot.pixel(inside * ratio) & 0xFFFFFF, colors::white & 0xFFFFFF) << cap->text().toStdString();
  }
  guide->closeButton()->click();
  test::await(std::move(shown));
}
