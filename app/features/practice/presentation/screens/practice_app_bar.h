#pragma once

// The practice screen's app bar: back (leaves the practice), the pack's title and the usage
// guide. It heads every body of the screen outside fullscreen — the practice layout, the
// loading indicator and the error page alike — so the way back never depends on what the body
// shows.

class QWidget;

namespace vantelo {

class PracticeScreen;

QWidget* buildPracticeAppBar(PracticeScreen* screen, QWidget* parent);
// Shows the screen's current title in a bar built above (the pack arrives while opening).
void refreshPracticeAppBarTitle(PracticeScreen* screen, QWidget* bar);

}  // namespace vantelo
