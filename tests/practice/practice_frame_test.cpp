// The frame of the practice screen around each of its bodies: the app bar with the way back
// while the pack opens and on the error page, not only around the practice layout.

#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "features/practice/presentation/screens/practice_layout_view.h"
#include "practice_screen_fixture.h"
#include "support/label_fit.h"
#include "support/test_support.h"
#include "ui/theme/vantelo_theme.h"

using namespace vantelo;
using namespace vantelo::test;

namespace {

QString artifactsDir() {
  const QString dir = test::binDir() + QStringLiteral("/e2e-artifacts");
  QDir().mkpath(dir);
  return dir;
}

// --- The app bar over every body ---

enum class BodyKind { loading, unknownPack, unopenableVideo };

struct BodyCase {
  const char* name;
  BodyKind kind;
  const char* body;   // the body's object name
  const char* title;  // the app bar's title
};

class PracticeBodyFrameTest : public PracticeScreenTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(PracticeBodyFrameTest, TheAppBarWithBackAndTitleHeadsTheBody) {
  const BodyCase& param = GetParam();
  withScreen = true;
  navigator.resize(1280, 800);
  if (param.kind == BodyKind::loading) {
    // The video takes longer to open than the test lasts; every other call completes at once.
    configurePrimary = [](FakePrimaryPlayer& p) {
      p.onCall = [player = &p](const QString& op) { player->delayMs = op == QLatin1String("open") ? 60'000 : 0; };
    };
  } else if (param.kind == BodyKind::unopenableVideo) {
    configurePrimary = [](FakePrimaryPlayer& p) { p.failing.insert(QStringLiteral("open")); };
  }
  open(true, false);
  if (param.kind == BodyKind::unknownPack) store.packs.clear();
  if (param.kind == BodyKind::loading) {
    waitFor([&] { return primary && primary->log().of(QStringLiteral("primary")).contains(QStringLiteral("open:") + videoPath); });
  } else {
    waitFor([&] { return c->openError().has_value(); });
  }
  settle();
  QWidget* body = screen->findChild<QWidget*>(QString::fromLatin1(param.body));
  ASSERT_NE(body, nullptr);
  ASSERT_TRUE(body->isVisible());
  auto* bar = body->findChild<QWidget*>(QStringLiteral("practice_app_bar"));
  ASSERT_NE(bar, nullptr) << "the body has no app bar";
  ASSERT_TRUE(bar->isVisible());
  const QRect barRect(bar->mapTo(screen, QPoint(0, 0)), bar->size());
  EXPECT_EQ(barRect.top(), 0) << "the app bar sits at the top of the screen";
  EXPECT_TRUE(screen->rect().contains(barRect));
  auto* title = bar->findChild<QLabel*>(QStringLiteral("practice_title"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), QString::fromUtf8(param.title));
  auto* back = bar->findChild<QToolButton*>(QStringLiteral("practice_back"));
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(back->isVisible());
  EXPECT_TRUE(barRect.contains(QRect(back->mapTo(screen, QPoint(0, 0)), back->size())));
  // Nothing of the body lies under the bar.
  for (QWidget* child : body->findChildren<QWidget*>()) {
    if (!child->isVisible() || child == bar || bar->isAncestorOf(child) || child->isAncestorOf(bar)) continue;
    if (child->findChildren<QWidget*>().contains(bar)) continue;
    const QRect rect(child->mapTo(screen, QPoint(0, 0)), child->size());
    EXPECT_GE(rect.top(), barRect.bottom()) << child->metaObject()->className() << " "
                                            << child->objectName().toStdString() << " overlaps the app bar";
  }
  if (param.kind == BodyKind::unopenableVideo) navigator.grab().save(artifactsDir() + QStringLiteral("/practice_error_body.png"));

  bool left = false;
  QObject::connect(screen, &PracticeScreen::leftPractice, [&] { left = true; });
  QTest::mouseClick(back, Qt::LeftButton);
  waitFor([&] { return left; });
  EXPECT_NE(navigator.topPage(), screen.data());
}

INSTANTIATE_TEST_SUITE_P(Bodies, PracticeBodyFrameTest,
                         ::testing::Values(BodyCase{"Loading", BodyKind::loading, "practice_loading", "基础舞步"},
                                           BodyCase{"UnknownPack", BodyKind::unknownPack, "practice_error", "练习"},
                                           BodyCase{"UnopenableVideo", BodyKind::unopenableVideo, "practice_error",
                                                    "基础舞步"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The error page's texts at the window sizes the program allows ---

struct WindowSizeCase {
  const char* name;
  QSize size;
};

// The smallest window the host allows, and the size it opens at on a usual screen.
const auto kWindowSizes = ::testing::Values(WindowSizeCase{"Minimum", QSize(720, 540)},
                                            WindowSizeCase{"Default", QSize(1280, 800)});

class PracticeErrorTextTest : public PracticeScreenTest, public ::testing::WithParamInterface<WindowSizeCase> {};

TEST_P(PracticeErrorTextTest, EveryLineOfTheErrorPageIsShownWhole) {
  withScreen = true;
  applyVanteloTheme(*qApp);
  navigator.resize(GetParam().size);
  // The longest of the page's messages (two and more lines at its width).
  configurePrimary = [](FakePrimaryPlayer& p) { p.failing.insert(QStringLiteral("open")); };
  open(true, false);
  waitFor([&] { return c->openError().has_value(); });
  settle(50);
  QWidget* body = screen->findChild<QWidget*>(QStringLiteral("practice_error"));
  ASSERT_NE(body, nullptr);
  auto* message = body->findChild<QLabel*>(QStringLiteral("practice_error_message"));
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text(), *c->openError());
  EXPECT_GE(message->height(), 2 * message->fontMetrics().lineSpacing()) << "the message spans several lines";
  const QStringList cut = labelsCutOff(body);
  EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sizes, PracticeErrorTextTest, kWindowSizes,
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
