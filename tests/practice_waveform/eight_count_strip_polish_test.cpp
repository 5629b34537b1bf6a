// The eight-count strip's finish: a highlight moves between cells over 50 ms (timed with a
// hand-moved animation clock), and no cell, nor the line under them, is cut off at the size the
// strip asks for, in every combination of "an", loop and grid. Pictures are kept in
// <build>/practice_waveform_artifacts.

#include <QAbstractAnimation>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "features/practice/presentation/widgets/eight_count_cell.h"
#include "features/practice/presentation/widgets/eight_count_strip.h"
#include "support/test_support.h"
#include "ui/theme/vantelo_colors.h"

namespace vantelo {
namespace {

// The animation clock moved by hand.
class ManualAnimationDriver : public QAnimationDriver {
 public:
  qint64 elapsed() const override { return _ms; }
  // Animations that started are taken on by the animation timer from the event loop, and
  // their clock starts at the next tick: both happen before the time moves.
  void advanceBy(qint64 ms) {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      advance();
    }
    _ms += ms;
    advance();
  }

 private:
  qint64 _ms = 0;
};

// One clock for the whole program: the animation timer remembers the last time it saw, so a
// second driver starting again from 0 would stand still until it caught up.
ManualAnimationDriver& animationClock() {
  static ManualAnimationDriver* driver = [] {
    auto* d = new ManualAnimationDriver;
    d->install();
    return d;
  }();
  return *driver;
}

EightCountCell* cell(EightCountStrip& strip, int n) { return qobject_cast<EightCountCell*>(strip.beatCell(n)); }

class HighlightFadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    strip.resize(900, strip.sizeHint().height());
    strip.show();
  }
  ManualAnimationDriver& driver = animationClock();
  EightCountStrip strip{EightCountStripModel{.currentCount = 2, .canJump = true}, EightCountStripActions{}};
};

TEST_F(HighlightFadeTest, TheHighlightMovesToTheNextCountOverFiftyMilliseconds) {
  ASSERT_TRUE(cell(strip, 2));
  EXPECT_DOUBLE_EQ(cell(strip, 2)->level(), 1.0) << "a strip first shown has its look at once";
  strip.setModel(EightCountStripModel{.currentCount = 3, .canJump = true});
  // The state is the new one at once; the look follows.
  EXPECT_TRUE(EightCountStrip::highlighted(strip.beatCell(3)));
  EXPECT_FALSE(EightCountStrip::highlighted(strip.beatCell(2)));
  driver.advanceBy(1);
  EXPECT_LT(cell(strip, 3)->level(), 0.5);
  EXPECT_GT(cell(strip, 2)->level(), 0.5);
  driver.advanceBy(24);
  EXPECT_GT(cell(strip, 3)->level(), 0.0);
  EXPECT_LT(cell(strip, 3)->level(), 1.0);
  EXPECT_GT(cell(strip, 2)->level(), 0.0);
  EXPECT_LT(cell(strip, 2)->level(), 1.0);
  driver.advanceBy(30);
  EXPECT_DOUBLE_EQ(cell(strip, 3)->level(), 1.0);
  EXPECT_DOUBLE_EQ(cell(strip, 2)->level(), 0.0);
  EXPECT_DOUBLE_EQ(cell(strip, 4)->level(), 0.0);
}

TEST_F(HighlightFadeTest, ACountThatComesBackMidFadeTurnsBackFromWhereItWas) {
  strip.setModel(EightCountStripModel{.currentCount = 3, .canJump = true});
  driver.advanceBy(20);
  const double halfway = cell(strip, 2)->level();
  ASSERT_GT(halfway, 0.0);
  ASSERT_LT(halfway, 1.0);
  strip.setModel(EightCountStripModel{.currentCount = 2, .canJump = true});
  driver.advanceBy(1);
  EXPECT_GE(cell(strip, 2)->level(), halfway);
  driver.advanceBy(60);
  EXPECT_DOUBLE_EQ(cell(strip, 2)->level(), 1.0);
  EXPECT_DOUBLE_EQ(cell(strip, 3)->level(), 0.0);
}

struct StripLook {
  const char* name;
  EightCountStripModel model;
  bool windowChips;
};

void PrintTo(const StripLook& c, std::ostream* out) { *out << c.name; }

class StripFitTest : public ::testing::TestWithParam<StripLook> {};

// Every cell and the line under them show whole, inside the border, at the height the strip
// asks for and at its least height.
TEST_P(StripFitTest, NothingIsCutOffAtTheBottom) {
  EightCountStripActions actions;
  if (GetParam().windowChips) {
    actions.onPrevious = [] {};
    actions.onNext = [] {};
  }
  QWidget host;
  auto* column = new QVBoxLayout(&host);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* strip = new EightCountStrip(GetParam().model, std::move(actions), &host);
  column->addWidget(strip);
  column->addStretch(1);
  for (int height : {strip->sizeHint().height(), strip->minimumSizeHint().height()}) {
    host.resize(760, height);
    host.show();
    QCoreApplication::processEvents();
    const QRect inside = strip->rect().adjusted(2, 2, -2, -2);
    QList<QWidget*> parts;
    for (int n = 1; n <= 8; ++n) {
      parts << strip->beatCell(n);
      if (strip->andCell(n)) parts << strip->andCell(n);
    }
    if (strip->unusableLine()->isVisible()) parts << strip->unusableLine();
    for (QWidget* part : parts) {
      const QRect at(part->mapTo(strip, QPoint(0, 0)), part->size());
      EXPECT_TRUE(inside.contains(at)) << part->objectName().toStdString() << " at height " << height << ": " << at.y()
                                       << "+" << at.height() << " in " << inside.bottom();
      EXPECT_EQ(part->visibleRegion().boundingRect(), part->rect())
          << part->objectName().toStdString() << " at height " << height;
    }
    // Each cell's own border is drawn along its bottom edge, in the plain or the accent colour.
    for (int n = 1; n <= 8; ++n) {
      for (QPushButton* c : {strip->beatCell(n), strip->andCell(n)}) {
        if (!c) continue;
        const QImage picture = c->grab().toImage();
        const QColor bottom = picture.pixelColor(picture.width() / 2, picture.height() - 1);
        const QColor expected = QColor::fromRgba(EightCountStrip::highlighted(c) ? colors::accent
                                                                                 : colors::outlineFine);
        const int distance = std::abs(bottom.red() - expected.red()) + std::abs(bottom.green() - expected.green()) +
                             std::abs(bottom.blue() - expected.blue());
        EXPECT_LT(distance, 60) << c->objectName().toStdString() << " bottom edge " << bottom.name().toStdString();
      }
    }
    if (height == strip->sizeHint().height()) {
      const QString artifacts = test::binDir() + QStringLiteral("/practice_waveform_artifacts");
      QDir().mkpath(artifacts);
      strip->grab().save(artifacts + QStringLiteral("/eight_count_strip_") + QString::fromLatin1(GetParam().name) +
                         QStringLiteral(".png"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StripFitTest,
    ::testing::Values(
        StripLook{"plain", {.currentCount = 3, .canJump = true}, true},
        StripLook{"an_on_half_beat", {.currentCount = 5, .onAnd = true, .showAnd = true, .canJump = true}, true},
        StripLook{"loop_on", {.currentCount = 1, .loopOn = true, .canJump = true}, true},
        StripLook{"no_grid", {}, false}, StripLook{"no_grid_an", {.showAnd = true}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantelo
