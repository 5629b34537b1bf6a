#pragma once

// The intents of the angles strip, the progress matrix entry and the annotation entry, connected
// to their parts (called from wirePracticeIntents).

namespace vantelo {

class PracticeController;
class PracticeIntents;

void wireAnglesAndNotesIntents(PracticeIntents& intents, PracticeController& controller);

}  // namespace vantelo
