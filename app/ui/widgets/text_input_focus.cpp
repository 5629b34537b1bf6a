/*
 * Sorts a widget by its Qt class to tell whether typed characters would go into it, and applies
 * that test to the application's focus widget.
 */
#include "ui/widgets/text_input_focus.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vantelo {

bool isTextInput(const QWidget* widget) {
  if (!widget) return false;
  if (auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
  if (auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
  if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
  // QComboBox has no read-only flag; being editable is what gives it a line edit.
  if (auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->isEditable();
  if (auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) return !spin->isReadOnly();
  return false;
}

bool textInputHasFocus() { return isTextInput(QApplication::focusWidget()); }

}  // namespace vantelo
