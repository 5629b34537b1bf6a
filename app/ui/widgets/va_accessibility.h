#pragma once

// Accessibility of the shell's own pieces that Qt Widgets does not describe by itself: a text
// label marked as a heading (dialog titles, page titles, card titles) is announced with the
// heading role, and a button that shows a current choice (action buttons, mode tabs) as a button
// with its selected state (Qt would announce a checkable push button as a check box). The
// factory is installed once per process, before the first window is shown.

#include <QLabel>

class QAbstractButton;

namespace vantelo {

void installVanteloAccessibility();

// A text label announced as a heading.
class HeadingLabel : public QLabel {
  Q_OBJECT

 public:
  explicit HeadingLabel(const QString& text, QWidget* parent = nullptr);
};

// Marks a checkable button as a button with a selected state; call first in its constructor.
void markAsToggleButton(QAbstractButton* button);

}  // namespace vantelo
