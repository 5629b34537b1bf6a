// Every practice shortcut beyond Space, comma and period, in one table: from the application's
// own keyboard and through the host's key monitor (by the key's physical position), each key asks
// for its intent once and the workspace does what the matching button does; the same keys are
// refused while a text field has the focus (the text gets them) or a dialog over the screen holds
// it (its control gets them), and consumed without effect while a recording runs. The practice screen runs with a fake player, the real host monitor beside it
// on the same channels.

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "features/practice/presentation/controller/practice_speed.h"
#include "features/practice/presentation/controller/practice_workspace.h"
#include "features/practice/presentation/screens/practice_intents.h"
#include "features/practice/presentation/screens/practice_shortcuts.h"
#include "keys/practice_key_monitor.h"
#include "practice_screen_fixture.h"
#include "support/test_support.h"
#include "ui/widgets/modal_route.h"
#include "ui/widgets/va_panel.h"

using namespace vantelo;
using namespace vantelo::test;
using std::chrono::milliseconds;

namespace {

struct ShortcutCase {
  const char* name;  // the table's name of the shortcut
  int key;           // the logical key pressed
  Qt::KeyboardModifiers modifiers;
  quint32 scanCode;  // where that key sits (X keycode)
  const char* text;  // what the key types into a text field
  const char* signal;
  QVariantList arguments;
  // Puts the workspace where the key has something to do.
  std::function<void(PracticeController&, FakePrimaryPlayer&)> prepare;
  // What the workspace shows once the intent has been carried out; null where nothing of the
  // workspace answers the intent yet.
  std::function<bool(PracticeController&, FakePrimaryPlayer&)> done;
};

void at(FakePrimaryPlayer& p, qint64 ms) { p.positionValue = milliseconds(ms); }

void markAB(PracticeController& c, FakePrimaryPlayer& p) {
  at(p, 1'000);
  test::await(c.markA());
  at(p, 3'000);
  test::await(c.markB());
}

qint64 positionMs(const FakePrimaryPlayer& p) {
  return std::chrono::duration_cast<milliseconds>(p.positionValue).count();
}

const std::vector<ShortcutCase>& cases() {
  static const std::vector<ShortcutCase> all = {
      {"mark_a",
       Qt::Key_A,
       Qt::NoModifier,
       38,
       "a",
       SIGNAL(markAPressed()),
       {},
       [](auto&, auto& p) { at(p, 4'000); },
       [](auto& c, auto&) { return c.session().startMs == 4'000; }},
      // Shift does not count: Caps Lock or a held Shift still marks.
      {"mark_b",
       Qt::Key_B,
       Qt::ShiftModifier,
       56,
       "B",
       SIGNAL(markBPressed()),
       {},
       [](auto& c, auto& p) {
         at(p, 1'000);
         test::await(c.markA());
         at(p, 4'000);
       },
       [](auto& c, auto&) { return c.session().endMs == 4'000; }},
      {"clear_ab",
       Qt::Key_C,
       Qt::NoModifier,
       54,
       "c",
       SIGNAL(clearAbPressed()),
       {},
       markAB,
       [](auto& c, auto&) { return !c.session().startMs && !c.session().endMs; }},
      {"loop",
       Qt::Key_L,
       Qt::NoModifier,
       46,
       "l",
       SIGNAL(loopSwitchClicked(bool)),
       {false},
       markAB,
       [](auto& c, auto&) { return c.session().loopMode == PracticeLoopMode::none && c.session().startMs; }},
      {"slower",
       Qt::Key_Minus,
       Qt::NoModifier,
       20,
       "-",
       SIGNAL(speedStepped(int)),
       {-1},
       nullptr,
       [](auto& c, auto&) { return c.state().speed.percent == 95; }},
      {"slower",
       Qt::Key_Minus,
       Qt::KeypadModifier,
       82,
       "-",
       SIGNAL(speedStepped(int)),
       {-1},
       nullptr,
       [](auto& c, auto&) { return c.state().speed.percent == 95; }},
      {"faster",
       Qt::Key_Equal,
       Qt::NoModifier,
       21,
       "=",
       SIGNAL(speedStepped(int)),
       {1},
       nullptr,
       [](auto& c, auto&) { return c.state().speed.percent == 105; }},
      {"faster",
       Qt::Key_Plus,
       Qt::ShiftModifier,
       21,
       "+",
       SIGNAL(speedStepped(int)),
       {1},
       nullptr,
       [](auto& c, auto&) { return c.state().speed.percent == 105; }},
      {"faster",
       Qt::Key_Plus,
       Qt::KeypadModifier,
       86,
       "+",
       SIGNAL(speedStepped(int)),
       {1},
       nullptr,
       [](auto& c, auto&) { return c.state().speed.percent == 105; }},
      {"normal_speed",
       Qt::Key_0,
       Qt::NoModifier,
       19,
       "0",
       SIGNAL(normalSpeedChosen()),
       {},
       [](auto& c, auto&) { test::await(c.speedPart()->applyPercent(70)); },
       [](auto& c, auto&) { return c.state().speed.percent == 100; }},
      {"mirror",
       Qt::Key_M,
       Qt::NoModifier,
       58,
       "m",
       SIGNAL(mirrorToggled()),
       {},
       nullptr,
       [](auto& c, auto&) { return c.session().mirrored; }},
      {"frame_back",
       Qt::Key_Left,
       Qt::NoModifier,
       113,
       "",
       SIGNAL(frameStepped(int)),
       {-1},
       [](auto&, auto& p) { at(p, 4'000); },
       [](auto&, auto& p) { return positionMs(p) == 3'960; }},
      {"frame_forward",
       Qt::Key_Right,
       Qt::NoModifier,
       114,
       "",
       SIGNAL(frameStepped(int)),
       {1},
       [](auto&, auto& p) { at(p, 4'000); },
       [](auto&, auto& p) { return positionMs(p) == 4'040; }},
      {"fullscreen",
       Qt::Key_F,
       Qt::NoModifier,
       41,
       "f",
       SIGNAL(fullscreenToggled()),
       {},
       nullptr,
       [](auto& c, auto&) { return c.fullscreenInEffect(); }},
      // Nothing of the workspace switches click cues yet: the intent is what the key gives.
      {"beat_cues", Qt::Key_K, Qt::NoModifier, 45, "k", SIGNAL(beatCuesToggled()), {}, nullptr, nullptr},
  };
  return all;
}

// The two ways a key reaches the practice screen.
enum class Path { keyboard, hostMonitor };

// A control of a dialog that takes every key it is given.
class KeyCatcher : public QWidget {
 public:
  KeyCatcher() { setFocusPolicy(Qt::StrongFocus); }
  QList<int> keys;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    keys << event->key();
    event->accept();
  }
};

// A slider that notes the keys it is given.
class ArrowSlider : public QSlider {
 public:
  explicit ArrowSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}
  QList<int> keys;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    keys << event->key();
    QSlider::keyPressEvent(event);
  }
};

// A part that is recording.
class RecordingPart : public PracticePart {
 public:
  using PracticePart::PracticePart;
  bool recordingActive() const override { return true; }
};

class ShortcutTable : public PracticeScreenTest, public ::testing::WithParamInterface<std::tuple<int, Path>> {
 protected:
  void SetUp() override {
    PracticeScreenTest::SetUp();
    configurePrimary = [](FakePrimaryPlayer& p) { p.fps = 25.0; };
    // The host's monitor serves `vantelo/keys` on the screen's channels: the screen enables it.
    monitor = registerPracticeKeyMonitor(channels);
    monitor->setEnabled(false);
    withScreen = true;
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->enabled(); }, 3000)) << "the screen enables the monitor";
    QApplication::setActiveWindow(screen->window());
    screen->setFocus();
    if (path() == Path::hostMonitor) {
      // The host sees the key before the application's own keyboard path (installing the filter
      // again puts it first).
      qApp->installEventFilter(monitor);
    }
  }
  void TearDown() override {
    monitor->setEnabled(false);
    monitor->setChannels(nullptr);
    PracticeScreenTest::TearDown();
  }

  const ShortcutCase& shortcut() const { return cases()[size_t(std::get<0>(GetParam()))]; }
  Path path() const { return std::get<1>(GetParam()); }

  // One press of the case's key on `target`, as the path delivers it: the application's keyboard
  // gets the logical key; the host's monitor reads the key's position (the logical key it is
  // given names nothing, as on a layout where that position carries another letter).
  bool press(QWidget* target) {
    const ShortcutCase& s = shortcut();
    if (path() == Path::keyboard) {
      QKeyEvent event(QEvent::KeyPress, s.key, s.modifiers, QString::fromLatin1(s.text));
      const bool used = QApplication::sendEvent(target, &event) && event.isAccepted();
      QKeyEvent release(QEvent::KeyRelease, s.key, s.modifiers, QString::fromLatin1(s.text));
      QApplication::sendEvent(target, &release);
      return used;
    }
    QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, s.modifiers, s.scanCode, 0, 0, QString::fromLatin1(s.text));
    return QApplication::sendEvent(target, &event) && event.isAccepted();
  }

  PracticeKeyMonitor* monitor = nullptr;
};

std::string caseName(const ::testing::TestParamInfo<std::tuple<int, Path>>& info) {
  const ShortcutCase& s = cases()[size_t(std::get<0>(info.param))];
  return std::string(s.name) + "_" + std::to_string(std::get<0>(info.param)) +
         (std::get<1>(info.param) == Path::keyboard ? "_keyboard" : "_hostMonitor");
}

}  // namespace

TEST_P(ShortcutTable, AsksForItsIntentOnceAndTheWorkspaceActs) {
  const ShortcutCase& s = shortcut();
  const PracticeShortcut* entry = practiceShortcutNamed(QString::fromLatin1(s.name));
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->fire, nullptr);
  if (s.prepare) s.prepare(*c, *primary);
  settle();
  QSignalSpy asked(screen->intents(), s.signal);
  press(screen);
  waitFor([&] { return asked.count() >= 1; });
  settle();
  EXPECT_EQ(asked.count(), 1) << "one press, one intent";
  EXPECT_EQ(asked.value(0), s.arguments);
  if (s.done) waitFor([&] { return s.done(*c, *primary); });
}

TEST_P(ShortcutTable, ATextFieldWithTheFocusGetsTheKey) {
  const ShortcutCase& s = shortcut();
  if (s.prepare) s.prepare(*c, *primary);
  auto* field = new QLineEdit(screen);
  field->show();
  field->setFocus();
  ASSERT_TRUE(field->hasFocus());
  QSignalSpy asked(screen->intents(), s.signal);
  press(field);
  settle();
  EXPECT_EQ(asked.count(), 0);
  EXPECT_EQ(field->text(), QString::fromLatin1(s.text)) << "typing goes to the text";
}

TEST_P(ShortcutTable, AFocusedSliderKeepsTheArrowsAndLeavesTheOtherKeys) {
  const ShortcutCase& s = shortcut();
  if (s.prepare) s.prepare(*c, *primary);
  auto* slider = new ArrowSlider(screen);
  slider->show();
  slider->setFocus();
  ASSERT_TRUE(slider->hasFocus());
  settle();
  QSignalSpy asked(screen->intents(), s.signal);
  press(slider);
  settle();
  const bool arrow = s.key == Qt::Key_Left || s.key == Qt::Key_Right;
  if (arrow) {
    EXPECT_EQ(asked.count(), 0) << "the arrow moves the slider, not the picture";
    if (path() == Path::keyboard) {
      EXPECT_EQ(slider->keys, QList<int>{s.key}) << "the slider got its arrow";
    }
  } else {
    EXPECT_EQ(asked.count(), 1) << "only the arrows belong to the slider";
  }
}

TEST_P(ShortcutTable, ARecordingConsumesTheKeyAndNothingHappens) {
  const ShortcutCase& s = shortcut();
  if (s.prepare) s.prepare(*c, *primary);
  c->addPart(std::make_unique<RecordingPart>(*c));
  const PracticeSession before = c->session();
  const bool fullscreenBefore = c->fullscreen();
  settle();
  QSignalSpy asked(screen->intents(), s.signal);
  EXPECT_TRUE(press(screen)) << "the key is consumed, not handed to the focused control";
  settle(50);
  EXPECT_EQ(asked.count(), 0);
  EXPECT_EQ(c->session(), before);
  EXPECT_EQ(c->fullscreen(), fullscreenBefore);
}

TEST_P(ShortcutTable, ADialogOverTheScreenKeepsTheKey) {
  const ShortcutCase& s = shortcut();
  if (s.prepare) s.prepare(*c, *primary);
  KeyCatcher* catcher = nullptr;
  std::function<QWidget*()> build = [&catcher] { return catcher = new KeyCatcher; };
  auto shown = showVaPanel(build, screen, {});
  waitFor([&] { return catcher && catcher->isVisible(); });
  catcher->setFocus();
  ASSERT_TRUE(catcher->hasFocus());
  QSignalSpy asked(screen->intents(), s.signal);
  EXPECT_TRUE(press(catcher));
  settle();
  EXPECT_EQ(asked.count(), 0);
  EXPECT_EQ(catcher->keys.size(), 1) << "the dialog's control got the key";
  ModalRoute::of(catcher)->closeWith(false);
  test::await(std::move(shown));
}

INSTANTIATE_TEST_SUITE_P(EveryShortcut, ShortcutTable,
                         ::testing::Combine(::testing::Range(0, int(cases().size())),
                                            ::testing::Values(Path::keyboard, Path::hostMonitor)),
                         caseName);

TEST(ShortcutTableCoverage, EveryShortcutWithAnIntentIsInTheTest) {
  QStringList tested;
  for (const ShortcutCase& s : cases()) tested << QString::fromLatin1(s.name);
  QStringList names;
  for (const PracticeShortcut& s : practiceShortcuts()) {
    names << s.name;
    if (s.fire) {
      EXPECT_TRUE(tested.contains(s.name)) << s.name.toStdString();
    }
    EXPECT_FALSE(s.keyLabel.isEmpty());
    EXPECT_FALSE(s.action.isEmpty());
  }
  names.removeDuplicates();
  EXPECT_EQ(names.size(), practiceShortcuts().size()) << "one name per shortcut";
  // The workspace's own three keys keep their names and go to the controller.
  for (const char* own : {"space", "comma", "period"}) {
    const PracticeShortcut* s = practiceShortcutNamed(QString::fromLatin1(own));
    ASSERT_NE(s, nullptr) << own;
    EXPECT_EQ(s->fire, nullptr) << own;
  }
}

TEST(ShortcutModifiers, CtrlAltAndMetaStayTheWindowsExceptForTheWorkspacesOwnKeys) {
  // The in-app path: logical keys.
  for (Qt::KeyboardModifier held : {Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier}) {
    EXPECT_EQ(practiceShortcutForKey(Qt::Key_M, held), nullptr);
    EXPECT_EQ(practiceShortcutForKey(Qt::Key_Left, held), nullptr);
    ASSERT_NE(practiceShortcutForKey(Qt::Key_Space, held), nullptr);
    EXPECT_EQ(practiceShortcutForKey(Qt::Key_Comma, held)->name, QStringLiteral("comma"));
  }
  EXPECT_EQ(practiceShortcutForKey(Qt::Key_M, Qt::ShiftModifier)->name, QStringLiteral("mirror"));
  EXPECT_EQ(practiceShortcutForKey(Qt::Key_Q, Qt::NoModifier), nullptr) << "Ctrl+Q and plain letters not in the table";
  // The host's monitor: key positions, the same rule.
  QKeyEvent ctrlM(QEvent::KeyPress, Qt::Key_M, Qt::ControlModifier, 58, 0, 0);
  QKeyEvent ctrlPeriod(QEvent::KeyPress, Qt::Key_Period, Qt::ControlModifier, 60, 0, 0);
  QKeyEvent shiftEqual(QEvent::KeyPress, Qt::Key_Plus, Qt::ShiftModifier, 21, 0, 0);
  EXPECT_EQ(PracticeKeyMonitor::keyName(ctrlM), QString());
  EXPECT_EQ(PracticeKeyMonitor::keyName(ctrlPeriod), QStringLiteral("period"));
  EXPECT_EQ(PracticeKeyMonitor::keyName(shiftEqual), QStringLiteral("faster"));
}

TEST_F(PracticeScreenTest, TheErrorPageTakesNoShortcutFromEitherPath) {
  withScreen = true;
  configurePrimary = [](FakePrimaryPlayer& p) { p.failing.insert(QStringLiteral("open")); };
  open(true, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return c->openError().has_value(); }, 3000));
  QSignalSpy fullscreen(screen->intents(), &PracticeIntents::fullscreenToggled);
  QKeyEvent f(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier, QStringLiteral("f"));
  EXPECT_FALSE(screen->onHardwareKey(f)) << "the error page's buttons keep the key";
  QVariantMap args;
  args.insert(QStringLiteral("key"), QStringLiteral("fullscreen"));
  test::await(channels.invokeApplication(QStringLiteral("vantelo/keys"), QStringLiteral("keyDown"), args));
  settle();
  EXPECT_EQ(fullscreen.count(), 0);
  EXPECT_FALSE(c->fullscreen());
}
