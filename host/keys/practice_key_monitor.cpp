#include "keys/practice_key_monitor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QVariantMap>

#include "core/channel/channel_registry.h"
#include "core/logging.h"
#include "features/practice/presentation/screens/practice_shortcuts.h"
#include "ui/widgets/text_input_focus.h"

namespace vantelo {

namespace {

QPointer<PracticeKeyMonitor>& installedMonitor() {
  static QPointer<PracticeKeyMonitor> monitor;
  return monitor;
}

// Nobody awaits the key call: it reports nothing back and must never throw into the event loop.
QCoro::Task<void> sendKeyDown(ChannelRegistry* channels, QString name) {
  try {
    // (No QStringLiteral inside coroutines: g++ 12 rejects it in a coroutine frame.)
    QVariantMap arguments;
    arguments.insert(QString::fromLatin1("key"), name);
    co_await channels->invokeApplication(QString::fromLatin1(kKeysChannel), QString::fromLatin1("keyDown"),
                                         QVariant(arguments));
  } catch (...) {
    // No practice screen is listening (it is closing): the key is simply dropped.
    logCaught(lcHost, "sending a key to the practice screen", QtDebugMsg);
  }
}

QCoro::Task<QVariant> handleKeysCall(QPointer<PracticeKeyMonitor> monitor, QString method, QVariant arguments) {
  if (method == QLatin1String("setEnabled")) {
    // Anything but a boolean switches the monitor off.
    const bool on = arguments.typeId() == QMetaType::Bool && arguments.toBool();
    if (monitor) monitor->setEnabled(on);
    co_return QVariant();
  }
  throwNotImplemented(QString::fromLatin1(kKeysChannel), method);
}

}  // namespace

PracticeKeyMonitor::PracticeKeyMonitor(ChannelRegistry* channels, QObject* parent)
    : QObject(parent), _channels(channels) {}

QString PracticeKeyMonitor::keyName(const QKeyEvent& event) {
  const PracticeShortcut* shortcut = practiceShortcutForEvent(event);
  return shortcut ? shortcut->name : QString();
}

bool PracticeKeyMonitor::textInputHasFocus() { return vantelo::textInputHasFocus(); }

bool PracticeKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
  // Key events reach the window object first and then the focus widget; act on the first widget
  // delivery only, so one press sends one call.
  if (!watched->isWidgetType()) return false;
  if (!_enabled || !_channels) return false;
  if (textInputHasFocus()) return false;
  const auto& key = *static_cast<QKeyEvent*>(event);
  const PracticeShortcut* shortcut = practiceShortcutForEvent(key);
  if (!shortcut) return false;
  // Space, comma and period are taken whatever holds the focus; the keys that stand for a button
  // of the practice layout stay with a dialog or a menu over it (its arrows, its letters).
  if (shortcut->fire && practiceShortcutsCovered()) return false;
  // A focused slider (the comparison offset) keeps its arrows.
  if (practiceShortcutLeftToFocus(*shortcut)) return false;
  if (type == QEvent::ShortcutOverride) {
    // Claim the key so that no shortcut of the window fires; the press itself follows.
    event->accept();
    return true;
  }
  // Auto-repeated presses are sent as well where repeating means something (holding Space
  // toggles for each repeat, holding an arrow steps on); a held switch is swallowed quietly.
  if (key.isAutoRepeat() && !shortcut->repeats) return true;
  sendKeyDown(_channels, shortcut->name);
  return true;
}

PracticeKeyMonitor* registerPracticeKeyMonitor(ChannelRegistry& channels) {
  auto& monitor = installedMonitor();
  if (!monitor) {
    monitor = new PracticeKeyMonitor(&channels, qApp);
    qApp->installEventFilter(monitor);
  } else {
    monitor->setChannels(&channels);
  }
  QPointer<PracticeKeyMonitor> target = monitor;
  channels.setHandler(QString::fromLatin1(kKeysChannel),
                      [target](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
                        return handleKeysCall(target, std::move(method), std::move(arguments));
                      });
  return monitor;
}

}  // namespace vantelo
