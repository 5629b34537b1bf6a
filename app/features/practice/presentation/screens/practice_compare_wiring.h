#pragma once

// The mode tabs', compare stage's and compare offset bar's intents to the compare part.

namespace vantelo {

class PracticeController;
class PracticeIntents;

void wireCompareIntents(PracticeIntents& intents, PracticeController& controller);

}  // namespace vantelo
