// Recovery notes on arbitrary bytes: a note either fails with one of the system's errors or
// decodes to a take and source that encode and decode back unchanged.
#include <cstdint>
#include <cstdlib>

#include "core/errors.h"
#include "features/recording/data/take_recovery_note.h"

using namespace vantelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  std::optional<TakeRecoveryNote> note;
  try {
    note.emplace(TakeRecoveryNote::decode(text));
  } catch (const VanteloError&) {
    return 0;
  }
  const QString source = note->pendingSourcePath.value_or(QString());
  const TakeRecoveryNote back = TakeRecoveryNote::decode(TakeRecoveryNote::encode(note->take, source));
  if (!(back.take == note->take) || back.pendingSourcePath.value_or(QString()) != source) std::abort();
  return 0;
}
