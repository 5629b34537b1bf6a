// The three practice shortcuts, from the application's own keyboard and from the host's key
// monitor on `vantelo/keys`.

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "features/practice/presentation/screens/practice_screen.h"
#include "ui/widgets/modal_route.h"
#include "ui/widgets/text_input_focus.h"

namespace vantelo {

QString PracticeScreen::_keyName(int key) {
  switch (key) {
    case Qt::Key_Space:
      return QStringLiteral("space");
    case Qt::Key_Comma:
      return QStringLiteral("comma");
    case Qt::Key_Period:
      return QStringLiteral("period");
    default:
      return {};
  }
}

bool PracticeScreen::_isEditingText() { return textInputHasFocus(); }

bool PracticeScreen::_dispatchPracticeKey(const QString& name) {
  // While recording, the keys are consumed and do nothing.
  if (recordingActive()) return true;
  if (name == QLatin1String("space")) {
    runDetached(_togglePlay());
    return true;
  }
  if (name == QLatin1String("comma")) {
    _nudgeEightWindow(-1);
    return true;
  }
  if (name == QLatin1String("period")) {
    _nudgeEightWindow(+1);
    return true;
  }
  return false;
}

bool PracticeScreen::_onHardwareKey(const QKeyEvent& event) {
  // Key-downs only; repeats are ignored here (the host path sends them).
  if (event.type() != QEvent::KeyPress || event.isAutoRepeat()) return false;
  if (!mounted() || _isEditingText()) return false;
  // A dialog over the screen keeps its own keys.
  if (QWidget* focus = QApplication::focusWidget(); focus && ModalRoute::of(focus)) return false;
  const QString name = _keyName(event.key());
  if (name.isEmpty()) return false;
  return _dispatchPracticeKey(name);
}

QCoro::Task<QVariant> PracticeScreen::_onNativeKey(QString method, QVariant arguments) {
  if (method == QLatin1String("keyDown") && mounted() && !_isEditingText()) {
    const QVariant key = arguments.toMap().value(QString::fromLatin1("key"));
    if (key.typeId() == QMetaType::QString) _dispatchPracticeKey(key.toString());
  }
  co_return QVariant();
}

}  // namespace vantelo
