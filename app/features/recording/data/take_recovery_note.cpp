/*
 * Stores a take and the path of its source file as one flat JSON object, with the take's part
 * handled by PracticeTakeDto in both directions.
 */
#include "features/recording/data/take_recovery_note.h"

#include "core/json/json_io.h"
#include "features/recording/data/practice_take_dto.h"

namespace vantelo {

QByteArray TakeRecoveryNote::encode(const PracticeTake& take, const QString& pendingSourcePath) {
  Json note = PracticeTakeDto::encode(take);
  note["pendingSourcePath"] = jsonString(pendingSourcePath);
  const std::string text = dumpJson(note);
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

TakeRecoveryNote TakeRecoveryNote::decode(const QByteArray& text) {
  const Json note = parseJson(std::string_view(text.constData(), static_cast<size_t>(text.size())));
  json::requireObject(note, "recovery note");
  std::optional<QString> source;
  if (const Json* value = json::field(note, "pendingSourcePath"); value && value->is_string()) {
    source = qstr(value->get<std::string>());
  }
  // The take is decoded from the whole note: PracticeTakeDto looks its keys up by name, so the
  // extra pendingSourcePath does not disturb it.
  return TakeRecoveryNote{PracticeTakeDto::decode(note), source};
}

}  // namespace vantelo
