#pragma once

// Whether the keyboard is typing into a text field. The practice keys (Space, comma, period) act
// unless it is; the in-app key path and the host's key monitor both ask here, so they agree.
// A read-only line or text edit, a read-only spin box and a combo box without an edit line take
// no text, so the keys act there.

class QWidget;

namespace vantelo {

// True when `widget` is a field that takes typed text: an editable line edit, text edit, plain
// text edit or spin box, or an editable combo box (or the line edit inside one).
bool isTextInput(const QWidget* widget);

// isTextInput() of the application's focus widget (false when nothing has the focus).
bool textInputHasFocus();

}  // namespace vantelo
