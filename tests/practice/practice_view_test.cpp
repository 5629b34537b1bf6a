// The practice view without a controller: what it draws from a hand-made PracticeState, and
// which intent each of its controls reports.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

#include "features/practice/presentation/controller/practice_state.h"
#include "features/practice/presentation/screens/practice_intents.h"
#include "features/practice/presentation/screens/practice_layout_view.h"
#include "features/practice/presentation/screens/practice_stage.h"
#include "features/practice/presentation/widgets/slots_strip.h"
#include "support/fake_media_player.h"

using namespace vantelo;
using namespace vantelo::test;

namespace {

// Both marks are filled in, so a slot made here is a complete A–B pair. Times are in milliseconds.
PracticeSlot slotOf(QString id, QString name, qint64 a, qint64 b) {
  PracticeSlot s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.aMs = a;
  s.bMs = b;
  return s;
}

// The common starting point: a paused 20-second pack at 5 seconds with two slots, the first one
// active. It turns no loop on and sets no notice, so a test adds just the fields it is about.
PracticeState readyState() {
  PracticeState s;
  s.body = PracticeState::Body::ready;
  s.hasPack = true;
  s.title = QStringLiteral("基础舞步");
  // The TimelineDrag case depends on this length: a drag that ends at 0.25 of 20'000 ms must
  // report 5000.
  s.durationMs = 20'000;
  s.positionMs = 5'000;
  s.training.buttonLabel = QStringLiteral("串段练习");
  s.slotStrip.slots = {slotOf("slot_1", "副歌", 1000, 3000), slotOf("slot_2", "桥段", 5000, 7000)};
  s.slotStrip.activeSlotId = QStringLiteral("slot_1");
  return s;
}

// The view gets plain pointers to the intents and the player. Members are destroyed in reverse
// order, so view has to stay declared last: it then goes away while both objects still exist.
class PracticeViewTest : public ::testing::Test {
 protected:
  // The state is handed to the constructor, so what a test sees right after make() is the first
  // drawing. Later states go in through refresh().
  void make(const PracticeState& state) {
    view = std::make_unique<PracticeLayoutView>(&intents, &player, state);
    view->resize(1280, 860);
    view->show();
  }
  PracticeIntents intents;
  FakeMediaPlayer player{QStringLiteral("primary")};
  std::unique_ptr<PracticeLayoutView> view;
};

// --- Drawing ---

struct PlayLabelCase {
  const char* name;
  std::function<void(PracticeState&)> change;
  const char* label;
};

// PracticeViewTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class PlayButtonLabel : public PracticeViewTest, public ::testing::WithParamInterface<PlayLabelCase> {};

TEST_P(PlayButtonLabel, FollowsTheTransport) {
  PracticeState state = readyState();
  make(state);
  // The state changes after the view is built, so the expected label has to come from refresh().
  // StatusLine works the other way round and checks the first drawing.
  GetParam().change(state);
  view->refresh(state);
  EXPECT_EQ(view->playButton()->text(), QString::fromUtf8(GetParam().label));
}

// Every case changes at most one field of the paused state. The countdown puts its number into the
// label, so 3 gives "取消准备（3）", while a busy transport and a returning loop share one text.
INSTANTIATE_TEST_SUITE_P(
    States, PlayButtonLabel,
    ::testing::Values(PlayLabelCase{"Paused", [](PracticeState&) {}, "播放"},
                      PlayLabelCase{"Playing", [](PracticeState& s) { s.playing = true; }, "暂停"},
                      PlayLabelCase{"Countdown", [](PracticeState& s) { s.prepRemaining = 3; }, "取消准备（3）"},
                      PlayLabelCase{"Starting", [](PracticeState& s) { s.transportBusy = true; }, "准备中·点取消"},
                      PlayLabelCase{"Returning", [](PracticeState& s) { s.loopReturning = true; }, "准备中·点取消"}),
    [](const auto& info) { return std::string(info.param.name); });

struct StatusCase {
  const char* name;
  std::function<void(PracticeState&)> change;
  const char* text;  // empty: the line is hidden
};

class StatusLine : public PracticeViewTest, public ::testing::WithParamInterface<StatusCase> {};

// The change is made before make(), so the constructor alone must get both the text and the
// visibility right.
TEST_P(StatusLine, SaysTheNoticeElseTheLoop) {
  PracticeState state = readyState();
  GetParam().change(state);
  make(state);
  const QString expected = QString::fromUtf8(GetParam().text);
  // The expected text decides the visibility too: an empty one means a hidden line whose text is
  // also empty. isVisibleTo() asks about the line relative to the view, so the answer does not
  // hang on the window really being on screen.
  EXPECT_EQ(view->statusLine()->isVisibleTo(view.get()), !expected.isEmpty());
  EXPECT_EQ(view->statusLine()->text(), expected);
}

INSTANTIATE_TEST_SUITE_P(States, StatusLine,
                         ::testing::Values(StatusCase{"Nothing", [](PracticeState&) {}, ""},
                                           StatusCase{"Notice",
                                                      [](PracticeState& s) {
                                                        // A is set as well, so there are two things to say.
                                                        // Without the notice the line would read "A 00:04 ·
                                                        // B —", as in the OnlyA case; the notice must win.
                                                        s.notice = QStringLiteral("已设 A 00:04");
                                                        s.session.startMs = 4000;
                                                      },
                                                      "已设 A 00:04"},
                                           StatusCase{"AbLoop",
                                                      [](PracticeState& s) {
                                                        // The marks are milliseconds and come out as minutes
                                                        // and seconds: 1000 and 3000 become 00:01 and 00:03.
                                                        // activeLoopRange stays unset, so the session's mode
                                                        // and marks are enough for this text.
                                                        s.session.loopMode = PracticeLoopMode::ab;
                                                        s.session.startMs = 1000;
                                                        s.session.endMs = 3000;
                                                      },
                                                      "AB 循环 00:01 – 00:03 · 拖「循环内」条微调"},
                                           StatusCase{"OnlyA", [](PracticeState& s) { s.session.startMs = 1000; },
                                                      "A 00:01 · B —"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PracticeViewTest, DrawsTheControlsFromTheState) {
  PracticeState state = readyState();
  // The state carries the loop twice, as the session's mode and marks and as activeLoopRange. No
  // controller keeps the two in step here, so the test sets both.
  state.session.loopMode = PracticeLoopMode::ab;
  state.session.startMs = 4000;
  state.session.endMs = 9000;
  state.activeLoopRange = LoopRange{4000, 9000};
  state.preparationSeconds = 3;
  state.session.mirrored = true;
  state.muted = false;
  // The view takes the limits as flags: the minus button is off because canSlowDown is false. The
  // percent is also given ready-made, next to the speed it belongs to.
  state.speed = {
      .speed = 0.25, .percent = 25, .busy = false, .enabled = true, .canSlowDown = false, .canSpeedUp = true};
  state.training = {.running = true, .buttonLabel = QStringLiteral("结束串练 · 副歌 · 第 1/2 遍")};
  make(state);
  EXPECT_EQ(view->rangeText()->text(), QString::fromUtf8("00:04 — 00:09"));
  EXPECT_TRUE(view->loopSwitch()->isChecked());
  EXPECT_TRUE(view->timeline()->loopRow()->isVisibleTo(view.get()));
  EXPECT_EQ(view->preparationButton()->text(), QString::fromUtf8("开始前：准备 3 秒（非数拍）"));
  EXPECT_EQ(view->mirrorButton()->text(), QString::fromUtf8("镜面开"));
  EXPECT_EQ(view->soundButton()->text(), QString::fromUtf8("声音开"));
  EXPECT_EQ(view->speedControl()->valueButton()->text(), QString::fromUtf8("25% ▾"));
  EXPECT_FALSE(view->speedControl()->minusButton()->isEnabled());
  EXPECT_EQ(view->trainingButton()->text(), QString::fromUtf8("结束串练 · 副歌 · 第 1/2 遍"));
  EXPECT_TRUE(view->trainingButton()->selected());
  // The strip and the number of chips are asserted, not just expected, because the lines after
  // them dereference the strip and index the list.
  ASSERT_NE(view->slotsStrip(), nullptr);
  ASSERT_EQ(view->slotsStrip()->chips().size(), 2);
  // The first chip stands for slot_1, which readyState() names as the active slot.
  EXPECT_TRUE(view->slotsStrip()->chips()[0]->isChecked());

  // A repaint takes the new values without building the controls again.
  QPointer<QCheckBox> loopSwitch = view->loopSwitch();
  // The marks stay at 4000 and 9000 while the mode goes to none, so the switch has to turn off
  // although a complete A–B pair is still there.
  state.session.loopMode = PracticeLoopMode::none;
  state.activeLoopRange.reset();
  state.training = {.running = false, .buttonLabel = QStringLiteral("串段练习")};
  view->refresh(state);
  // A QPointer becomes null when its widget is deleted. A rebuilt switch would therefore fail here
  // even if it happened to get the old address.
  EXPECT_EQ(view->loopSwitch(), loopSwitch.data());
  EXPECT_FALSE(view->loopSwitch()->isChecked());
  EXPECT_FALSE(view->timeline()->loopRow()->isVisibleTo(view.get()));
  EXPECT_EQ(view->trainingButton()->text(), QString::fromUtf8("串段练习"));
  EXPECT_FALSE(view->trainingButton()->selected());
}

TEST_F(PracticeViewTest, TheStageAppliesTheMirrorToThePlayer) {
  PracticeState state = readyState();
  make(state);
  EXPECT_FALSE(player.stageTransform.mirrored);
  // mirrorView is a different field from session.mirrored: this one reaches the player's stage
  // transform, while the other is what the mirror button's text was checked with above.
  state.mirrorView = true;
  view->refresh(state);
  EXPECT_TRUE(player.lastMirrored);
  EXPECT_TRUE(player.stageTransform.mirrored);
  // Going back to false shows that a refresh also removes a mirror that was applied earlier.
  state.mirrorView = false;
  view->refresh(state);
  EXPECT_FALSE(player.stageTransform.mirrored);
}

// --- Intents ---

struct IntentCase {
  const char* name;
  // May be empty, in which case readyState() is used as it is. The test checks before calling,
  // since calling an empty std::function throws.
  std::function<void(PracticeState&)> setUp;
  std::function<void(PracticeLayoutView&)> act;
  // Written with parameter types, such as "speedStepped(int)", because the spy looks the signal up
  // by this string.
  const char* signal;  // the intent's signature
  QVariantList arguments;
};

class ViewIntents : public PracticeViewTest, public ::testing::WithParamInterface<IntentCase> {};

TEST_P(ViewIntents, EachControlReportsItsIntent) {
  PracticeState state = readyState();
  if (GetParam().setUp) GetParam().setUp(state);
  make(state);
  // The "2" is the prefix Qt's SIGNAL() macro puts before a signature, and the string form of
  // QSignalSpy expects it. The spy is created after make(), so anything sent while the view is
  // being built is not counted.
  QSignalSpy spy(&intents, (QByteArray("2") + GetParam().signal).constData());
  // With a misspelled signature the spy would record nothing and look like a silent control. This
  // check names the bad signature instead.
  ASSERT_TRUE(spy.isValid()) << GetParam().signal;
  GetParam().act(*view);
  // Exactly one report is required, so a control wired up twice fails as well as one that is not
  // wired at all.
  ASSERT_EQ(spy.size(), 1);
  EXPECT_EQ(spy[0], GetParam().arguments);
}

// Compares the whole text and looks at the menu's own entries, not inside submenus, so rewording
// an entry in the view means changing it here too. Returns null when nothing matches.
QAction* menuAction(QToolButton* button, const QString& text) {
  for (QAction* a : button->menu()->actions())
    if (a->text() == text) return a;
  return nullptr;
}

// click() does nothing on a disabled button, so the clicking cases also rely on the control being
// enabled in their state. The two drag cases emit the inner widget's signal directly and check how
// the view turns a fraction into milliseconds.
INSTANTIATE_TEST_SUITE_P(
    Controls, ViewIntents,
    ::testing::Values(
        IntentCase{"Play", {}, [](PracticeLayoutView& v) { v.playButton()->click(); }, "playPressed()", {}},
        IntentCase{"Mirror", {}, [](PracticeLayoutView& v) { v.mirrorButton()->click(); }, "mirrorToggled()", {}},
        IntentCase{"Sound", {}, [](PracticeLayoutView& v) { v.soundButton()->click(); }, "soundToggled()", {}},
        IntentCase{"Training", {}, [](PracticeLayoutView& v) { v.trainingButton()->click(); }, "trainingPressed()", {}},
        IntentCase{"SpeedSlower",
                   {},
                   [](PracticeLayoutView& v) { v.speedControl()->minusButton()->click(); },
                   "speedStepped(int)",
                   {-1}},
        IntentCase{"NormalSpeed",
                   {},
                   [](PracticeLayoutView& v) { v.speedControl()->normalButton()->click(); },
                   "normalSpeedChosen()",
                   {}},
        // The switch asks; it stays as the state draws it.
        IntentCase{"LoopSwitch",
                   {},
                   [](PracticeLayoutView& v) {
                     // A click would normally check the box. The intent carries the wanted value,
                     // true, but no refresh has brought a new state yet, so the box must be
                     // unchecked again.
                     v.loopSwitch()->click();
                     EXPECT_FALSE(v.loopSwitch()->isChecked());
                   },
                   "loopSwitchClicked(bool)",
                   {true}},
        IntentCase{"MarkA",
                   {},
                   [](PracticeLayoutView& v) {
                     // The entry is triggered without opening the menu, so it has to exist before
                     // the menu is first shown.
                     menuAction(v.loopMenuButton(), QString::fromUtf8("把当前位置设为起点 A"))->trigger();
                   },
                   "markAPressed()",
                   {}},
        IntentCase{
            "Preparation",
            {},
            [](PracticeLayoutView& v) { menuAction(v.preparationButton(), QString::fromUtf8("准备 5 秒"))->trigger(); },
            "preparationChosen(int)",
            {5}},
        IntentCase{"SaveSlot",
                   {},
                   [](PracticeLayoutView& v) { v.slotsStrip()->saveChip()->click(); },
                   "slotSavePressed()",
                   {}},
        IntentCase{"ShowChrome",
                   [](PracticeState& s) { s.chromeHidden = true; },
                   [](PracticeLayoutView& v) { v.showChromeButton()->click(); },
                   "chromeToggled()",
                   {}},
        IntentCase{"FullscreenCorner",
                   {},
                   [](PracticeLayoutView& v) { v.stage()->cornerButton()->click(); },
                   "fullscreenToggled()",
                   {}},
        IntentCase{"TimelineDrag",
                   {},
                   [](PracticeLayoutView& v) { Q_EMIT v.timeline()->timeline()->dragEnded(0.25); },
                   "scrubEnded(qint64)",
                   {qint64(5000)}},
        IntentCase{"LoopScrubberDrag",
                   [](PracticeState& s) {
                     // The fraction counts within the loop, not the whole video: 4000 + 0.5 ×
                     // (8000 − 4000) = 6000. Taken over the full 20'000 ms it would give 10'000.
                     s.session.loopMode = PracticeLoopMode::ab;
                     s.session.startMs = 4000;
                     s.session.endMs = 8000;
                     s.activeLoopRange = LoopRange{4000, 8000};
                   },
                   [](PracticeLayoutView& v) { Q_EMIT v.timeline()->loopScrubber()->dragMoved(0.5); },
                   "scrubMoved(qint64)",
                   {qint64(6000)}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
