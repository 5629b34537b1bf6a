/*
 * Builds one table of practice shortcuts on first use and answers every question about keys from
 * it. A key event is matched to a row by its physical position or, failing that, its logical key,
 * and the row's modifier rule then decides whether the row is returned or null. The lookups emit
 * nothing themselves: a row carries a function that emits a signal on the intents object, and
 * whoever holds the row calls it. They also ignore focus and open dialogs, which two separate
 * checks report. Tooltips and the guide's rows take their labels from the same table.
 */
#include "features/practice/presentation/screens/practice_shortcuts.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QKeyEvent>

#include "features/practice/presentation/controller/practice_state.h"
#include "features/practice/presentation/screens/practice_intents.h"
#include "ui/widgets/modal_route.h"

namespace vantelo {

namespace {

// X keycodes of the keys below (evdev code + 8).
constexpr quint32 kScanSpace = 65;
// Example of the offset: the comma key is evdev code 51, and 51 + 8 = 59.
constexpr quint32 kScanComma = 59;
constexpr quint32 kScanPeriod = 60;
constexpr quint32 kScanA = 38;
constexpr quint32 kScanB = 56;
constexpr quint32 kScanC = 54;
constexpr quint32 kScanL = 46;
constexpr quint32 kScanMinus = 20;
constexpr quint32 kScanKeypadMinus = 82;
constexpr quint32 kScanEqual = 21;
constexpr quint32 kScanKeypadPlus = 86;
constexpr quint32 kScanZero = 19;
constexpr quint32 kScanM = 58;
constexpr quint32 kScanLeft = 113;
constexpr quint32 kScanRight = 114;
constexpr quint32 kScanF = 41;
constexpr quint32 kScanK = 45;

// Fields a row leaves out keep the struct's defaults: no extra modifiers, no repeats, a null
// `fire`. Row order matters twice: the shortcut sheet shows it, and lookups stop at the first
// match, so a key or scan code listed in two rows would only ever reach the earlier one.
QList<PracticeShortcut> buildTable() {
  using S = PracticeShortcut;
  QList<S> table;
  // The workspace's own keys: any modifier, every repeat from the host (holding Space toggles).
  table << S{.name = QStringLiteral("space"),
             .keys = {Qt::Key_Space},
             .scanCodes = {kScanSpace},
             .anyModifiers = true,
             .repeats = true,
             .keyLabel = QStringLiteral("空格"),
             .action = QStringLiteral("播放 / 暂停")};
  table << S{.name = QStringLiteral("comma"),
             .keys = {Qt::Key_Comma},
             .scanCodes = {kScanComma},
             .anyModifiers = true,
             .repeats = true,
             .keyLabel = QStringLiteral(","),
             .action = QStringLiteral("上一个八拍")};
  table << S{.name = QStringLiteral("period"),
             .keys = {Qt::Key_Period},
             .scanCodes = {kScanPeriod},
             .anyModifiers = true,
             .repeats = true,
             .keyLabel = QStringLiteral("."),
             .action = QStringLiteral("下一个八拍")};

  // From here on each row sets `fire`. It is a plain function pointer, so these lambdas cannot
  // capture anything; what they need has to come in through the two parameters.
  table << S{.name = QStringLiteral("mark_a"),
             .keys = {Qt::Key_A},
             .scanCodes = {kScanA},
             .keyLabel = QStringLiteral("A"),
             .action = QStringLiteral("把当前位置设为起点 A"),
             .fire = [](PracticeIntents& in, const PracticeState&) { Q_EMIT in.markAPressed(); }};
  table << S{.name = QStringLiteral("mark_b"),
             .keys = {Qt::Key_B},
             .scanCodes = {kScanB},
             .keyLabel = QStringLiteral("B"),
             .action = QStringLiteral("把当前位置设为终点 B"),
             .fire = [](PracticeIntents& in, const PracticeState&) { Q_EMIT in.markBPressed(); }};
  table << S{.name = QStringLiteral("clear_ab"),
             .keys = {Qt::Key_C},
             .scanCodes = {kScanC},
             .keyLabel = QStringLiteral("C"),
             .action = QStringLiteral("清除起止点"),
             .fire = [](PracticeIntents& in, const PracticeState&) { Q_EMIT in.clearAbPressed(); }};
  // The loop switch shows whether a loop is on; the key flips what it shows.
  table << S{.name = QStringLiteral("loop"),
             .keys = {Qt::Key_L},
             .scanCodes = {kScanL},
             .keyLabel = QStringLiteral("L"),
             .action = QStringLiteral("循环开 / 关"),
             .fire = [](PracticeIntents& in, const PracticeState& state) {
               // The argument is the wanted new value: with `none` it sends true, with an A–B or
               // eight-count loop it sends false.
               Q_EMIT in.loopSwitchClicked(state.session.loopMode == PracticeLoopMode::none);
             }};
  // The main and keypad minus share one logical key but have two positions (20 and 82), hence two
  // scan codes. The label is the typographic minus sign and is only displayed, never matched.
  table << S{.name = QStringLiteral("slower"),
             .keys = {Qt::Key_Minus},
             .scanCodes = {kScanMinus, kScanKeypadMinus},
             .repeats = true,
             .keyLabel = QStringLiteral("−"),
             .action = QStringLiteral("慢 5 %"),
             .fire = [](PracticeIntents& in, const PracticeState&) { Q_EMIT in.speedStepped(-1); }};
  // "+" shares its key with "=": both, so that Shift is not needed.
  table << S{.name = QStringLiteral("faster"),
             .keys = {Qt::Key_Plus, Qt::Key_Equal},
             .scanCodes = {kScanEqual, kScanKeypadPlus},
             .repeats = true,
             .keyLabel = QStringLiteral("+"),
             .action = QStringLiteral("快 5 %"),
             .fire = [](PracticeIntents& in, const PracticeState&) { Q_EMIT in.speedStepped(+1); }};
  table << S{.name = QStringLiteral("normal_speed"),
             .keys = {Qt::Key_0},
             .scanCodes = {kScanZero},
             .keyLabel = QStringLiteral("0"),
             .action = QStringLiteral("原速 100 %"),
             .fire = [](PracticeIntents& in, const PracticeState&) { Q_EMIT in.normalSpeedChosen(); }};
  table << S{.name = QStringLiteral("mirror"),
             .keys = {Qt::Key_M},
             .scanCodes = {kScanM},
             .keyLabel = QStringLiteral("M"),
             .action = QStringLiteral("镜面开 / 关"),
             .fire = [](PracticeIntents& in, const PracticeState&) { Q_EMIT in.mirrorToggled(); }};
  // The arrow in `keys` is also what makes a focused slider keep this key; see
  // practiceShortcutLeftToFocus.
  table << S{.name = QStringLiteral("frame_back"),
             .keys = {Qt::Key_Left},
             .scanCodes = {kScanLeft},
             .repeats = true,
             .keyLabel = QStringLiteral("←"),
             .action = QStringLiteral("上一帧"),
             .fire = [](PracticeIntents& in, const PracticeState&) { Q_EMIT in.frameStepped(-1); }};
  table << S{.name = QStringLiteral("frame_forward"),
             .keys = {Qt::Key_Right},
             .scanCodes = {kScanRight},
             .repeats = true,
             .keyLabel = QStringLiteral("→"),
             .action = QStringLiteral("下一帧"),
             .fire = [](PracticeIntents& in, const PracticeState&) { Q_EMIT in.frameStepped(+1); }};
  table << S{.name = QStringLiteral("fullscreen"),
             .keys = {Qt::Key_F},
             .scanCodes = {kScanF},
             .keyLabel = QStringLiteral("F"),
             .action = QStringLiteral("全屏 / 退出全屏"),
             .fire = [](PracticeIntents& in, const PracticeState&) { Q_EMIT in.fullscreenToggled(); }};
  table << S{.name = QStringLiteral("beat_cues"),
             .keys = {Qt::Key_K},
             .scanCodes = {kScanK},
             .keyLabel = QStringLiteral("K"),
             .action = QStringLiteral("拍声开 / 关"),
             .fire = [](PracticeIntents& in, const PracticeState&) { Q_EMIT in.beatCuesToggled(); }};
  return table;
}

// Shift and the keypad flag pass, so "+" typed as Shift and "=" still matches its row.
bool modifiersAllowed(const PracticeShortcut& shortcut, Qt::KeyboardModifiers modifiers) {
  if (shortcut.anyModifiers) return true;
  // Ctrl, Alt and Meta combinations stay the window's (Ctrl+Q quits, for one).
  return !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

}  // namespace

// The table is created once and never changed, so the row pointers handed out by the lookups stay
// valid while the program runs.
const QList<PracticeShortcut>& practiceShortcuts() {
  static const QList<PracticeShortcut> table = buildTable();
  return table;
}

// Exact, case-sensitive match; null for an unknown name.
const PracticeShortcut* practiceShortcutNamed(QStringView name) {
  for (const PracticeShortcut& s : practiceShortcuts())
    if (s.name == name) return &s;
  return nullptr;
}

// The first row holding the key settles the result: Ctrl+A finds "mark_a", fails its modifier rule
// and gives null without trying later rows, while Ctrl+Space still gives "space".
const PracticeShortcut* practiceShortcutForKey(int key, Qt::KeyboardModifiers modifiers) {
  for (const PracticeShortcut& s : practiceShortcuts())
    if (s.keys.contains(key)) return modifiersAllowed(s, modifiers) ? &s : nullptr;
  return nullptr;
}

const PracticeShortcut* practiceShortcutForEvent(const QKeyEvent& event) {
  const quint32 scan = event.nativeScanCode();
  // Zero means no native code was reported. A nonzero code missing from the table gives null
  // below, with no second try by logical key: on a French layout the key at position 38 types Q
  // yet asks for "mark_a".
  if (scan == 0) return practiceShortcutForKey(event.key(), event.modifiers());
  for (const PracticeShortcut& s : practiceShortcuts())
    if (s.scanCodes.contains(scan)) return modifiersAllowed(s, event.modifiers()) ? &s : nullptr;
  return nullptr;
}

bool practiceShortcutsCovered() {
  // An open popup counts by itself, whichever widget has the focus.
  if (QApplication::activePopupWidget()) return true;
  QWidget* focus = QApplication::focusWidget();
  // Without a focused widget there is nothing to look up a route for, and the answer is false.
  return focus && ModalRoute::of(focus);
}

bool practiceShortcutLeftToFocus(const PracticeShortcut& shortcut) {
  // A slider with the focus (the comparison offset, a speed slider) moves with the arrow keys.
  if (!qobject_cast<QAbstractSlider*>(QApplication::focusWidget())) return false;
  // Only the row's logical keys count, even if the row was found by scan code. With a slider
  // focused, "frame_back" gives true and "mark_a" false, so letters keep working.
  for (const int key : shortcut.keys) {
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) return true;
  }
  return false;
}

QString withShortcutHint(const QString& tooltip, QStringView name) {
  const PracticeShortcut* s = practiceShortcutNamed(name);
  // An unknown name leaves the tooltip without a hint.
  if (!s) return tooltip;
  return tooltip + QStringLiteral("（") + s->keyLabel + QStringLiteral("）");
}

// Rows without an intent, such as "space", are listed too.
QList<UsageGuideShortcut> practiceShortcutSheet() {
  QList<UsageGuideShortcut> rows;
  for (const PracticeShortcut& s : practiceShortcuts()) rows.append({s.keyLabel, s.action});
  return rows;
}

}  // namespace vantelo
