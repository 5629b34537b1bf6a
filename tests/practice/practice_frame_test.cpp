// The frame of the practice screen around each of its bodies: the app bar with the way back
// while the pack opens and on the error page, not only around the practice layout.

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "features/comparison/zoomable_video.h"
#include "features/practice/presentation/screens/practice_layout_view.h"
#include "features/practice/presentation/screens/practice_stage.h"
#include "infrastructure/media/playback/video_player_adapter.h"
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
    waitFor([&] {
      return primary && primary->log().of(QStringLiteral("primary")).contains(QStringLiteral("open:") + videoPath);
    });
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
    EXPECT_GE(rect.top(), barRect.bottom())
        << child->metaObject()->className() << " " << child->objectName().toStdString() << " overlaps the app bar";
  }
  if (param.kind == BodyKind::unopenableVideo)
    navigator.grab().save(artifactsDir() + QStringLiteral("/practice_error_body.png"));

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

// --- Zoom on the stage: the whole view, with every control inside the window ---

struct StageCase {
  const char* name;
  QSize window;
  bool fullscreen;          // else the normal layout with the control area collapsed
  bool savedFocus = false;  // zoomed by the pack's saved focus when it opens, not by a gesture
};

// The practice screen with the real player adapter over a fake player component, so that the
// adapter's own view places the picture.
class PracticeZoomTest : public PracticeScreenTest, public ::testing::WithParamInterface<StageCase> {
 protected:
  void openWithAdapter() {
    channels.setHandler(QString::fromLatin1(kPlaybackTimingChannel),
                        [](QString, QVariant) -> QCoro::Task<QVariant> { co_return QVariantMap{}; });
    store.packs.insert(pack.id, pack);
    PracticeScreenConfig config;
    config.packId = pack.id;
    config.primaryPlayerFactory = [this]() -> std::unique_ptr<MediaPlayerController> {
      return std::make_unique<VideoPlayerAdapter>(std::nullopt, &components, &channels);
    };
    screen = new PracticeScreen(config, services(), nullptr, &clock);
    c = screen->controller();
    navigator.setRoot(new QWidget);
    navigator.push(screen);
    navigator.show();
    waitFor([&] { return c->ready() || c->openError(); });
    ASSERT_TRUE(c->ready()) << c->openError().value_or(QString()).toStdString();
  }

  // The visible widgets that are not wholly inside the window, or that stick out of the widget
  // they are drawn in (and so are clipped there).
  QStringList controlsCutOff() const {
    QStringList cut;
    const QRect window = navigator.rect();
    for (QWidget* w : navigator.findChildren<QWidget*>()) {
      if (!w->isVisible() || !qobject_cast<QAbstractButton*>(w)) continue;
      const QRect inWindow(w->mapTo(&navigator, QPoint(0, 0)), w->size());
      const QString name = w->objectName() + QStringLiteral(" 「") + static_cast<QAbstractButton*>(w)->text() +
                           QStringLiteral("」");
      if (!window.contains(inWindow))
        cut << name + QStringLiteral(" outside the window at %1,%2 %3×%4")
                          .arg(inWindow.x())
                          .arg(inWindow.y())
                          .arg(inWindow.width())
                          .arg(inWindow.height());
      else if (w->parentWidget() && !w->parentWidget()->rect().contains(w->geometry()))
        cut << name + QStringLiteral(" clipped by its parent");
      // A button narrower than its text and icon need cuts its label off.
      if (w->width() < w->minimumSizeHint().width() || w->height() < w->minimumSizeHint().height())
        cut << name + QStringLiteral(" is %1×%2 but needs %3×%4")
                          .arg(w->width())
                          .arg(w->height())
                          .arg(w->minimumSizeHint().width())
                          .arg(w->minimumSizeHint().height());
    }
    return cut;
  }

  FakeVideoPlayerComponentFactory components;
};

TEST_P(PracticeZoomTest, ZoomedThreeTimesThePictureCoversTheWholeViewAndEveryControlIsInside) {
  const StageCase& param = GetParam();
  applyVanteloTheme(*qApp);
  navigator.resize(param.window);
  if (param.savedFocus) pack.videoFocus = pack.videoFocus.inserted(QStringLiteral("primary"), VideoFocus(0.3, 0.6, 3));
  openWithAdapter();
  if (param.fullscreen) {
    c->toggleFullscreen();
  } else {
    c->toggleChrome();
  }
  settle(50);
  ZoomableVideo* zoom = screen->layoutView()->stage()->zoomable();
  ASSERT_NE(zoom, nullptr);
  QWidget* surface = components.last() ? components.last()->view() : nullptr;
  ASSERT_NE(surface, nullptr);
  const auto surfaceInZoom = [&] { return QRect(surface->mapTo(zoom, QPoint(0, 0)), surface->size()); };
  if (param.savedFocus) {
    waitFor([&] { return zoom->isZoomed(); });
  } else {
    EXPECT_NE(surfaceInZoom(), zoom->rect()) << "unzoomed, the 16:9 picture leaves bars beside or above it";
    // Zoomed 3× around a point left of and below the centre.
    zoom->zoomAround(QPointF(zoom->width() * 0.3, zoom->height() * 0.6), 3.0);
    zoom->endGesture();
  }
  settle(50);
  EXPECT_DOUBLE_EQ(zoom->transform().scale, 3.0);
  EXPECT_EQ(surfaceInZoom(), zoom->rect()) << "the zoom and pan area is the whole view";
  // The picture the player draws there is the part of the zoomed picture under the view.
  const VideoStageTransform drawn = components.last()->stageTransform;
  EXPECT_DOUBLE_EQ(drawn.zoom, 3.0);
  EXPECT_NEAR(drawn.crop.width() / drawn.crop.height(), (double(zoom->width()) / zoom->height()) * 9.0 / 16.0, 1e-3);

  auto* reset = zoom->findChild<QPushButton*>(QStringLiteral("zoom_reset"));
  ASSERT_NE(reset, nullptr);
  ASSERT_TRUE(reset->isVisible());
  EXPECT_TRUE(zoom->rect().contains(reset->geometry())) << "重置缩放 lies inside the view";
  EXPECT_EQ(reset->geometry().right(), zoom->width() - 1 - 8) << "8 from the right edge";
  const QStringList cut = controlsCutOff();
  EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
  const QStringList texts = labelsCutOff(&navigator);
  EXPECT_TRUE(texts.isEmpty()) << texts.join(QLatin1Char('\n')).toStdString();

  reset->click();
  settle();
  EXPECT_FALSE(zoom->isZoomed());
  EXPECT_NE(surfaceInZoom(), zoom->rect()) << "back in its box";
}

INSTANTIATE_TEST_SUITE_P(Stages, PracticeZoomTest,
                         ::testing::Values(StageCase{"Fullscreen1280x800", {1280, 800}, true},
                                           StageCase{"FullscreenMinimum", {720, 540}, true},
                                           StageCase{"Collapsed1280x800", {1280, 800}, false},
                                           StageCase{"CollapsedMinimum", {720, 540}, false},
                                           StageCase{"SavedFocusFullscreen1280x800", {1280, 800}, true, true},
                                           StageCase{"SavedFocusCollapsedMinimum", {720, 540}, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
