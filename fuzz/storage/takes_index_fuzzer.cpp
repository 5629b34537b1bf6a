// The take index reader on arbitrary bytes: it either fails with one of the system's errors or
// returns takes whose stored form reads back to the same takes.
#include <cstdint>
#include <cstdlib>

#include "core/errors.h"
#include "features/recording/data/local_take_repository.h"

using namespace vantelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QList<PracticeTake> takes;
  try {
    takes = LocalTakeRepository::decodeIndex(text);
  } catch (const VanteloError&) {
    return 0;
  }
  if (LocalTakeRepository::decodeIndex(LocalTakeRepository::encodeIndex(takes)) != takes) std::abort();
  return 0;
}
