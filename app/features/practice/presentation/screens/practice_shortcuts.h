#pragma once

// The practice screen's keyboard, in one table: which key (the logical key of the in-app path and
// the physical key position the host's key monitor reads) asks for which practice intent, what
// the shortcut sheet of the usage guide says about it, and whether holding the key repeats it.
// The in-app key path, the host's key monitor, the guide and the tooltips all read this table;
// nothing else names a shortcut key.
//
// Space, comma and period are the workspace's own keys: they carry no intent here and go to the
// controller's key dispatch, which plays or pauses and hands the other two to the parts.

#include <QList>
#include <QString>
#include <QStringView>
#include <Qt>

#include "features/settings/presentation/widgets/usage_guide_sheet.h"

class QKeyEvent;

namespace vantelo {

class PracticeIntents;
struct PracticeState;

struct PracticeShortcut {
  // The name sent on `vantelo/keys` ("space", "mark_a", …).
  QString name;
  // Logical keys (Qt::Key) that ask for it on the in-app path and for synthetic events.
  QList<int> keys;
  // Physical key positions (X keycodes: evdev + 8, the same under X11 and Wayland) the host's
  // monitor reads, so that the keys sit in the same place on every keyboard layout.
  QList<quint32> scanCodes;
  // The workspace's own three keys act whatever modifier is held; the others leave Ctrl, Alt and
  // Meta combinations to the window (Shift and the keypad do not count).
  bool anyModifiers = false;
  // The host's monitor sends auto-repeats of keys whose repetition means something (stepping);
  // a held toggle key is swallowed after its first press instead of flickering.
  bool repeats = false;
  // How the key and its action read on the shortcut sheet and in tooltips.
  QString keyLabel;
  QString action;
  // The intent the key asks for, or null for the controller's own keys.
  void (*fire)(PracticeIntents& intents, const PracticeState& state) = nullptr;
};

// Every shortcut, in the order of the shortcut sheet.
const QList<PracticeShortcut>& practiceShortcuts();

const PracticeShortcut* practiceShortcutNamed(QStringView name);
// The in-app path: a logical key with its modifiers.
const PracticeShortcut* practiceShortcutForKey(int key, Qt::KeyboardModifiers modifiers);
// The host's monitor: the physical key position when the platform reports one, else the logical
// key (synthetic events).
const PracticeShortcut* practiceShortcutForEvent(const QKeyEvent& event);

// A dialog or a menu over the practice screen holds the keyboard: the shortcuts that stand for a
// button of the layout (those with an intent) leave its keys alone, so that arrows and letters
// keep working inside it. Read by both key paths.
bool practiceShortcutsCovered();

// A focused slider keeps the arrow keys: the frame steps leave them to it on both key paths.
bool practiceShortcutLeftToFocus(const PracticeShortcut& shortcut);

// A button's tooltip with the key that does the same: "tip（M）".
QString withShortcutHint(const QString& tooltip, QStringView name);

// The rows of the usage guide's shortcut sheet.
QList<UsageGuideShortcut> practiceShortcutSheet();

}  // namespace vantelo
