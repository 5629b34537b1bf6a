#pragma once

// The follow controls', selfie picture's and history button's intents to the follow part.

namespace vantelo {

class PracticeController;
class PracticeIntents;

void wireFollowIntents(PracticeIntents& intents, PracticeController& controller);

}  // namespace vantelo
