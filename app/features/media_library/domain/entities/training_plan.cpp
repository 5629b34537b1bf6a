/*
 * Validates a training plan and converts it to and from JSON. The constructor holds the full set
 * of rules, and fromJson ends by calling it, so a stored plan meets the same limits as one built
 * in code.
 */
#include "features/media_library/domain/entities/training_plan.h"

#include <QSet>
#include <cmath>

#include "core/errors.h"

namespace vantelo {

TrainingPlan::TrainingPlan(QStringList slotIds, int repeats, int restSeconds, double speedStep)
    : _slotIds(std::move(slotIds)), _repeats(repeats), _restSeconds(restSeconds), _speedStep(speedStep) {
  // The set drops repeats, so "a", "b", "a" gives 2 against 3 and is refused. It reads _slotIds
  // because the parameter has already been moved from.
  const bool unique = QSet<QString>(_slotIds.begin(), _slotIds.end()).size() == _slotIds.size();
  // NaN compares false with both bounds of speedStep, so only the isfinite test catches it.
  if (_slotIds.isEmpty() || !unique || repeats < 1 || repeats > 10 || restSeconds < 0 || restSeconds > 30 ||
      !std::isfinite(speedStep) || speedStep < 0.0 || speedStep > 0.25) {
    throw ArgumentError(QStringLiteral("Invalid training plan"));
  }
}

Json TrainingPlan::toJson() const {
  Json j = jsonObject(4);
  Json ids = Json::array();
  for (const QString& id : _slotIds) ids.push_back(jsonString(id));
  j["slotIds"] = std::move(ids);
  j["repeats"] = _repeats;
  j["restSeconds"] = _restSeconds;
  j["speedStep"] = _speedStep;
  return j;
}

TrainingPlan TrainingPlan::fromJson(const Json& object) {
  json::requireObject(object, "trainingPlan");
  const Json* list = json::optList(object, "slotIds");
  if (!list) throw TypeError(QStringLiteral("type 'Null' is not a subtype of type 'List<dynamic>' of 'slotIds'"));
  QStringList ids;
  for (const Json& v : *list) ids.append(json::asString(v, "slotIds"));
  // Held in 64 bits until checked: 4294967297 narrowed to int would become 1 and pass as valid.
  const qint64 repeats = json::reqInt(object, "repeats");
  const qint64 rest = json::reqInt(object, "restSeconds");
  const double step = json::reqNumber(object, "speedStep");
  // Out-of-range integers are refused here, before narrowing, by the same rule as the constructor.
  if (repeats < 1 || repeats > 10 || rest < 0 || rest > 30) {
    throw ArgumentError(QStringLiteral("Invalid training plan"));
  }
  return TrainingPlan(std::move(ids), static_cast<int>(repeats), static_cast<int>(rest), step);
}

}  // namespace vantelo
