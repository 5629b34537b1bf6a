// The pack index reader on arbitrary bytes: it either fails with one of the system's errors or
// returns packs whose stored form reads back to the same packs.
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "core/errors.h"
#include "features/media_library/data/repositories/local_pack_repository.h"

using namespace vantelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QList<DancePack> packs;
  try {
    packs = LocalPackRepository::decodeIndex(text);
  } catch (const VanteloError&) {
    return 0;
  }
  const QByteArray again = LocalPackRepository::encodeIndex(packs);
  if (LocalPackRepository::decodeIndex(again) != packs) std::abort();
  return 0;
}
