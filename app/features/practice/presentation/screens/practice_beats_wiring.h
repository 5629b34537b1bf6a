#pragma once

// The beats part's place in the practice screen: its intents to its operations, the beats strip
// the control area shows, and the beats repaint of the strip and the count overlay.

class QMenu;
class QWidget;

namespace vantelo {

struct PracticeBeatsState;
class BeatsStrip;
class PracticeController;
class PracticeIntents;
struct PracticeState;

void wirePracticeBeatsIntents(PracticeIntents& intents, PracticeController& controller);

// The strip for "节拍与进阶"; null without a pack.
BeatsStrip* buildPracticeBeatsStrip(PracticeIntents* intents, const PracticeState& state, QWidget* parent);
// The strip's loop scrubber from the published state (every repaint of the controls).
void refreshPracticeBeatsLoop(BeatsStrip* strip, const PracticeState& state);

// The count-in choice at the end of the preparation menu (it needs a tempo to count in).
void addCountInChoice(QMenu* menu, PracticeIntents* intents, const PracticeBeatsState& beats);

}  // namespace vantelo
