// The beats part inside the practice screen on the offscreen platform: the beats strip in
// "节拍与进阶", the "an" cells and the count overlay following the tick, the overlay in
// fullscreen, and the real BPM sheet opened from the strip, tapped and saved. Pictures of the
// strip, the overlay and the sheet are kept in <build>/tests/practice_beatsui_artifacts.

#include <QDir>
#include <QLineEdit>
#include <QToolButton>

#include "features/practice/presentation/controller/practice_beats.h"
#include "features/practice/presentation/screens/practice_intents.h"
#include "features/practice/presentation/screens/practice_layout_view.h"
#include "features/practice/presentation/screens/practice_stage.h"
#include "features/practice/presentation/widgets/bpm_picker_sheet.h"
#include "practice_screen_fixture.h"
#include "support/test_support.h"

namespace vantelo::test {
namespace {

class BeatsScreenTest : public PracticeScreenTest {
 protected:
  void SetUp() override {
    PracticeScreenTest::SetUp();
    pack.beats.bpm = 120.0;
    pack.beats.count1Ms = 1000;
    withScreen = true;
    artifacts = binDir() + QStringLiteral("/practice_beatsui_artifacts");
    QDir().mkpath(artifacts);
  }

  void save(QWidget* widget, const char* name) {
    widget->grab().save(artifacts + QLatin1Char('/') + QString::fromLatin1(name));
  }

  PracticeLayoutView* layout() const { return screen->layoutView(); }

  QString artifacts;
};

TEST_F(BeatsScreenTest, TheStripAndTheOverlayFollowTheCountAndTheSheetStoresATappedTempo) {
  open();
  ASSERT_TRUE(layout());
  BeatsStrip* strip = layout()->beatsStrip();
  ASSERT_TRUE(strip);
  auto* advanced = layout()->findChild<QToolButton*>(QStringLiteral("practice-advanced"));
  ASSERT_TRUE(advanced);
  advanced->click();
  settle();
  EXPECT_TRUE(strip->isVisible());
  EXPECT_EQ(strip->tempoLabel()->text(), QStringLiteral("BPM 120"));

  // "an" on, the position on the half beat of 8.
  strip->eightCountStrip()->andChip()->click();
  primary->playTo(4775);
  settle();
  EightCountStrip* cells = layout()->beatsStrip()->eightCountStrip();
  EXPECT_TRUE(EightCountStrip::highlighted(cells->andCell(8)));
  EXPECT_FALSE(EightCountStrip::highlighted(cells->beatCell(8)));
  CountHud* hud = layout()->countHud();
  EXPECT_TRUE(hud->isVisible());
  EXPECT_TRUE(hud->text().contains(QStringLiteral(">8<")) && hud->text().contains(QStringLiteral("an")));
  save(layout()->beatsStrip(), "beats_strip_with_an.png");

  // A cell tap goes through the intents to the part and seeks.
  primary->playTo(6200);
  layout()->beatsStrip()->eightCountStrip()->beatCell(3)->click();
  waitFor([&] { return c->primaryPositionMs() == 6000; });

  // Fullscreen: the overlay is larger and stays.
  const int normalHeight = hud->sizeHint().height();
  Q_EMIT screen->intents()->fullscreenToggled();
  settle();
  primary->playTo(4000);  // count 7, not on "an"
  settle();
  hud = layout()->countHud();
  EXPECT_TRUE(hud->isVisible());
  EXPECT_TRUE(hud->text().contains(QStringLiteral("36px")));
  EXPECT_GT(hud->sizeHint().height(), normalHeight);
  save(layout()->stage(), "count_overlay_fullscreen.png");
  Q_EMIT screen->intents()->fullscreenToggled();
  settle();

  // The BPM sheet from the strip: four taps 500 ms apart, saved.
  layout()->beatsStrip()->bpmButton()->click();
  BpmPickerSheet* sheet = nullptr;
  waitFor([&] { return (sheet = navigator.findChild<BpmPickerSheet*>()) != nullptr; });
  for (qint64 t : {20'000, 20'500, 21'000, 21'500}) sheet->tapAt(t);
  EXPECT_EQ(sheet->field()->text(), QStringLiteral("120"));
  settle();
  save(sheet, "bpm_sheet_after_tapping.png");
  sheet->field()->setText(QStringLiteral("132"));
  sheet->saveButton()->click();
  waitFor([&] { return store.byId(pack.id)->beats.bpm == 132.0; });
  EXPECT_EQ(store.byId(pack.id)->beats.method, QStringLiteral("tap"));
  EXPECT_EQ(store.byId(pack.id)->beats.count1Ms, 1000);
  waitFor([&] { return layout()->beatsStrip()->tempoLabel()->text() == QStringLiteral("BPM 132"); });

  // The eight-count loop from the strip: its button, the strip's frame and the loop scrubber.
  layout()->beatsStrip()->loopButton()->click();
  waitFor([&] { return c->session().loopMode == PracticeLoopMode::eightCount; });
  waitFor([&] {
    return layout()->beatsStrip() && layout()->beatsStrip()->loopButton()->text() == QStringLiteral("8拍循环中");
  });
  EXPECT_EQ(c->session().startMs, 1000);
  EXPECT_EQ(c->session().endMs, 1000 + 3636);  // eight beats at 132 BPM
  EXPECT_FALSE(layout()->beatsStrip()->loopRow()->isHidden());
  EXPECT_EQ(layout()->beatsStrip()->eightCountStrip()->titleLabel()->text(), QStringLiteral("数拍中"));
  settle();
  save(layout()->beatsStrip(), "beats_strip_eight_count_loop.png");
}

TEST_F(BeatsScreenTest, AnInvalidNumberKeepsTheSheetOpen) {
  open();
  layout()->beatsStrip()->bpmButton()->click();
  BpmPickerSheet* sheet = nullptr;
  waitFor([&] { return (sheet = navigator.findChild<BpmPickerSheet*>()) != nullptr; });
  QPointer<BpmPickerSheet> guard(sheet);
  sheet->field()->setText(QStringLiteral("abc"));
  sheet->saveButton()->click();
  settle();
  EXPECT_TRUE(guard) << "the sheet stays";
  EXPECT_EQ(store.byId(pack.id)->beats.bpm, 120.0);
  sheet->cancelButton()->click();
  waitFor([&] { return !navigator.findChild<BpmPickerSheet*>() || !guard || !guard->isVisible(); });
  EXPECT_EQ(store.byId(pack.id)->beats.bpm, 120.0);
}

}  // namespace
}  // namespace vantelo::test
