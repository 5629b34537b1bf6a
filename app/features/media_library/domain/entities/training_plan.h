#pragma once

// The saved progressive-speed plan of a pack: which slots to train, how often, with how long a
// rest and by how much to raise the speed. Always valid once built.

#include <QStringList>

#include "core/json/json_io.h"

namespace vantelo {

class TrainingPlan {
 public:
  // Fails with ArgumentError("Invalid training plan") unless slotIds is not empty and has no
  // duplicates, repeats is 1…10, restSeconds 0…30 and speedStep finite within 0.0…0.25.
  TrainingPlan(QStringList slotIds, int repeats, int restSeconds, double speedStep);

  const QStringList& slotIds() const { return _slotIds; }
  int repeats() const { return _repeats; }
  int restSeconds() const { return _restSeconds; }
  double speedStep() const { return _speedStep; }

  // {"slotIds","repeats","restSeconds","speedStep"}
  Json toJson() const;
  // All four keys required: a list of texts, two integers and a number.
  static TrainingPlan fromJson(const Json& object);

  friend bool operator==(const TrainingPlan&, const TrainingPlan&) = default;

 private:
  QStringList _slotIds;
  int _repeats;
  int _restSeconds;
  double _speedStep;
};

}  // namespace vantelo
