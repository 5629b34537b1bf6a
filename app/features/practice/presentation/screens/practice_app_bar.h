#pragma once

// The practice screen's app bar: back (leaves the practice), the pack's title and the usage
// guide. It heads every body of the screen outside fullscreen — the practice layout, the
// loading indicator and the error page alike — so the way back never depends on what the body
// shows.

class QString;
class QWidget;

namespace vantelo {

class PracticeIntents;

QWidget* buildPracticeAppBar(PracticeIntents* intents, const QString& title, QWidget* parent);
// Shows `title` in a bar built above (the pack arrives while opening).
void refreshPracticeAppBarTitle(QWidget* bar, const QString& title);

}  // namespace vantelo
