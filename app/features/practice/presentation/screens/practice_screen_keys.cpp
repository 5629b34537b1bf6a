// The practice shortcuts, from the application's own keyboard and from the host's key monitor on
// `vantelo/keys`. Which key does what is the shortcut table's (practice_shortcuts); Space, comma
// and period go to the controller, the others are the intents a button of the layout would emit.

#include <QApplication>
#include <QKeyEvent>

#include "core/channel/channel_registry.h"
#include "core/logging.h"
#include "features/practice/presentation/screens/practice_intents.h"
#include "features/practice/presentation/screens/practice_screen.h"
#include "features/practice/presentation/screens/practice_shortcuts.h"
#include "ui/widgets/modal_route.h"
#include "ui/widgets/text_input_focus.h"

namespace vantelo {

namespace {

const char* const kKeysChannelName = "vantelo/keys";

QCoro::Task<void> invokeDetached(ChannelRegistry* channels, QString method, QVariant arguments) {
  try {
    co_await channels->invoke(QString::fromLatin1(kKeysChannelName), std::move(method), std::move(arguments));
  } catch (...) {
    // No key monitor in this process (tests, other hosts): the in-app key path still works.
    logCaught(lcPractice, "reaching the host's key monitor", QtDebugMsg);
  }
}

}  // namespace

void PracticeScreen::installKeyPaths() {
  // The in-app keyboard path sees key presses before the focused widget.
  qApp->installEventFilter(this);
  if (_channels) {
    _channels->setApplicationHandler(
        QString::fromLatin1(kKeysChannelName),
        [self = QPointer<PracticeScreen>(this)](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
          if (!self) return nativeKeyIgnored();
          return self->_onNativeKey(std::move(method), std::move(arguments));
        });
  }
}

void PracticeScreen::removeKeyPaths() {
  // The host stops sending keys; the handlers go.
  sendKeysEnabled(false);
  if (_channels) _channels->setApplicationHandler(QString::fromLatin1(kKeysChannelName), {});
  qApp->removeEventFilter(this);
}

void PracticeScreen::sendKeysEnabled(bool enabled) {
  if (!_channels) return;
  invokeDetached(_channels, QStringLiteral("setEnabled"), QVariant(enabled));
}

QCoro::Task<QVariant> PracticeScreen::nativeKeyIgnored() { co_return QVariant(); }

bool PracticeScreen::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() && isVisible()) {
    if (onHardwareKey(*static_cast<QKeyEvent*>(event))) return true;
  }
  return QWidget::eventFilter(watched, event);
}

bool PracticeScreen::dispatchShortcut(const QString& name) {
  const PracticeShortcut* shortcut = practiceShortcutNamed(name);
  // The workspace's own keys (and names the table does not know) go to the controller as ever.
  if (!shortcut || !shortcut->fire) return _controller->dispatchPracticeKey(name);
  // While recording, the keys are consumed and do nothing, as the workspace's own are.
  if (_controller->recordingActive()) return true;
  // The buttons these keys stand for exist only on the ready layout, and a dialog or a menu over
  // it keeps its own keys.
  if (!_controller->ready() || _controller->openError()) return false;
  if (practiceShortcutsCovered() || practiceShortcutLeftToFocus(*shortcut)) return false;
  shortcut->fire(*_intents, _controller->state());
  return true;
}

bool PracticeScreen::_isEditingText() { return textInputHasFocus(); }

bool PracticeScreen::onHardwareKey(const QKeyEvent& event) {
  // Key-downs only; repeats are ignored here (the host path sends them).
  if (event.type() != QEvent::KeyPress || event.isAutoRepeat()) return false;
  if (!_controller || _isEditingText()) return false;
  // A dialog over the screen keeps its own keys.
  if (QWidget* focus = QApplication::focusWidget(); focus && ModalRoute::of(focus)) return false;
  const PracticeShortcut* shortcut = practiceShortcutForKey(event.key(), event.modifiers());
  if (!shortcut) return false;
  return dispatchShortcut(shortcut->name);
}

QCoro::Task<QVariant> PracticeScreen::_onNativeKey(QString method, QVariant arguments) {
  if (method == QLatin1String("keyDown") && _controller && !_isEditingText()) {
    const QVariant key = arguments.toMap().value(QString::fromLatin1("key"));
    if (key.typeId() == QMetaType::QString) dispatchShortcut(key.toString());
  }
  co_return QVariant();
}

}  // namespace vantelo
