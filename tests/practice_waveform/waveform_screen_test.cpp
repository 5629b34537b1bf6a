// The waveform part inside the practice screen on the offscreen platform: the envelope is asked
// for once when the video opens, drawn under the timeline with the "1" of each eight-count, and
// a failure leaves the timeline as it was. Pictures are kept in
// <build>/tests/practice_waveform_artifacts.

#include <QDir>
#include <QScrollArea>
#include <QToolButton>
#include <cmath>

#include "features/practice/presentation/controller/practice_waveform.h"
#include "features/practice/presentation/screens/practice_layout_view.h"
#include "features/practice/presentation/widgets/beats_strip.h"
#include "features/practice/presentation/widgets/eight_count_strip.h"
#include "features/practice/presentation/widgets/practice_timeline.h"
#include "features/practice/presentation/widgets/timeline_waveform.h"
#include "practice_screen_fixture.h"
#include "support/test_support.h"

namespace vantelo::test {
namespace {

// 20 s of something like music: a quiet second, then a beat every 500 ms that dies away.
AudioEnvelope musicLike() {
  AudioEnvelope e;
  e.durationMs = 20'000;
  for (int i = 0; i < 2000; ++i) {
    const double t = i * 10.0;
    double level = 0;
    if (t >= 1000) {
      const double sinceBeat = std::fmod(t - 1000.0, 500.0);
      level = 22000.0 * std::exp(-sinceBeat / 110.0) + 2500.0 + 1500.0 * std::sin(t / 37.0);
    }
    e.peaks << qint16(-level * 0.9) << qint16(level);
  }
  return e;
}

struct LoaderLog {
  QStringList asked;
  bool fail = false;
};

QCoro::Task<AudioEnvelope> fakeLoad(LoaderLog* log, QString path) {
  log->asked << path;
  if (log->fail) throw PlatformException(QStringLiteral("extract_failed"), QStringLiteral("视频没有音轨"));
  co_return musicLike();
}

class WaveformScreenTest : public PracticeScreenTest {
 protected:
  void SetUp() override {
    PracticeScreenTest::SetUp();
    withScreen = true;
    configureServices = [this](PracticeServices& s) {
      s.waveform = [this](QString path) { return fakeLoad(&loader, std::move(path)); };
    };
    artifacts = binDir() + QStringLiteral("/practice_waveform_artifacts");
    QDir().mkpath(artifacts);
  }
  TimelineWaveform* waveform() const { return screen->layoutView()->timeline()->waveform(); }

  LoaderLog loader;
  QString artifacts;
};

TEST_F(WaveformScreenTest, TheSoundAndTheOnesAreDrawnUnderTheTimelineOnceTheVideoOpens) {
  pack.beats.bpm = 120.0;
  pack.beats.count1Ms = 1000;
  open();
  waitFor([&] { return waveform() && waveform()->isVisible(); });
  EXPECT_EQ(loader.asked, QStringList{videoPath});
  const QList<double> expected{0.05, 0.25, 0.45, 0.65, 0.85};
  ASSERT_EQ(waveform()->markFractions().size(), expected.size());
  for (int i = 0; i < expected.size(); ++i) EXPECT_DOUBLE_EQ(waveform()->markFractions()[i], expected[i]);
  // Under the slider, as wide as it.
  ScrubSlider* slider = screen->layoutView()->timeline()->timeline();
  EXPECT_EQ(waveform()->width(), slider->width());
  EXPECT_EQ(waveform()->mapTo(screen, QPoint(0, 0)).x(), slider->mapTo(screen, QPoint(0, 0)).x());
  EXPECT_GE(waveform()->mapTo(screen, QPoint(0, 0)).y(), slider->mapTo(screen, QPoint(0, slider->height())).y());

  // Playing moves the playhead; the picture is not made again, nor is the envelope asked again.
  primary->playTo(10'000);
  settle();
  const int builds = waveform()->pictureBuilds();
  for (qint64 ms = 10'250; ms <= 12'000; ms += 250) {
    primary->playTo(ms);
    advance(250);
  }
  EXPECT_NEAR(waveform()->playhead(), 0.6, 0.001);
  EXPECT_EQ(waveform()->pictureBuilds(), builds);
  EXPECT_EQ(loader.asked.size(), 1);
  screen->layoutView()->timeline()->grab().save(artifacts + QStringLiteral("/practice_timeline_waveform.png"));
  navigator.grab().save(artifacts + QStringLiteral("/practice_screen_waveform.png"));
}

TEST_F(WaveformScreenTest, WithoutAUsableGridTheWaveformHasNoMarks) {
  pack.beats.bpm = 120.0;  // no count "1"
  open();
  waitFor([&] { return waveform() && waveform()->isVisible(); });
  EXPECT_TRUE(waveform()->markFractions().isEmpty());
  EXPECT_TRUE(c->state().waveform.countOneMs.isEmpty());
}

TEST_F(WaveformScreenTest, AFailureLeavesTheTimelineWithoutAWaveform) {
  loader.fail = true;
  open();
  waitFor([&] { return loader.asked.size() == 1; });
  for (int i = 0; i < 5; ++i) {
    primary->playTo(1000 * i);
    advance(250);
  }
  ASSERT_TRUE(waveform());
  EXPECT_FALSE(waveform()->isVisible());
  EXPECT_FALSE(c->state().waveform.envelope);
  EXPECT_EQ(loader.asked.size(), 1);  // not asked again on every tick
}

TEST_F(WaveformScreenTest, AnotherVideoShownDropsTheOldWaveformAndAsksForItsOwn) {
  open();
  waitFor([&] { return c->waveformPart()->envelope() != nullptr; });
  const QString other = dir.filePath(QStringLiteral("angle_2.mp4"));
  c->referenceSwitched(other);
  EXPECT_FALSE(c->waveformPart()->envelope() && c->waveformPart()->requestedPath() != other);
  waitFor([&] { return loader.asked.size() == 2 && c->waveformPart()->envelope() != nullptr; });
  EXPECT_EQ(loader.asked.last(), other);
  EXPECT_EQ(c->waveformPart()->requestedPath(), other);
}

// The eight-count strip as the practice screen lays it out in "节拍与进阶": every cell shows
// whole (none cut off at the bottom), with the waveform above in the same picture.
TEST_F(WaveformScreenTest, TheEightCountCellsShowWholeInThePracticeScreen) {
  pack.beats.bpm = 120.0;
  pack.beats.count1Ms = 1000;
  open();
  waitFor([&] { return waveform() && waveform()->isVisible(); });
  auto* advanced = screen->layoutView()->findChild<QToolButton*>(QStringLiteral("practice-advanced"));
  ASSERT_TRUE(advanced);
  advanced->click();
  settle();
  BeatsStrip* beats = screen->layoutView()->beatsStrip();
  ASSERT_TRUE(beats);
  beats->eightCountStrip()->andChip()->click();
  primary->playTo(3300);  // count 5, on its "an"
  settle(80);
  EightCountStrip* strip = screen->layoutView()->beatsStrip()->eightCountStrip();
  for (QScrollArea* area : screen->findChildren<QScrollArea*>()) {
    if (area->isAncestorOf(strip)) area->ensureWidgetVisible(strip, 0, 0);
  }
  settle(80);
  for (int n = 1; n <= 8; ++n) {
    for (QPushButton* cell : {strip->beatCell(n), strip->andCell(n)}) {
      ASSERT_TRUE(cell);
      EXPECT_EQ(cell->visibleRegion().boundingRect(), cell->rect()) << cell->objectName().toStdString();
      const QRect at(cell->mapTo(strip, QPoint(0, 0)), cell->size());
      EXPECT_LE(at.bottom(), strip->height() - 3) << cell->objectName().toStdString();
    }
  }
  EXPECT_TRUE(EightCountStrip::highlighted(strip->andCell(5)));
  navigator.grab().save(artifacts + QStringLiteral("/practice_screen_eight_count_strip.png"));
  strip->grab().save(artifacts + QStringLiteral("/practice_eight_count_strip.png"));
}

}  // namespace
}  // namespace vantelo::test
