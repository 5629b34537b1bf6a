// Decodes take records; a record that decodes must encode and decode back to the same take.
#include "features/recording/data/practice_take_dto.h"
#include "fuzz_support.h"

using namespace vantelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Json j;
  if (!fuzz::parse(data, size, &j)) return 0;
  try {
    const PracticeTake take = PracticeTakeDto::decode(j);
    const std::string text = dumpJson(PracticeTakeDto::encode(take));
    const PracticeTake again = PracticeTakeDto::decode(parseJson(text));
    if (!(again == take)) fuzz::fail("take round trip changed the record", text);
    (void)take.mappedPositionUs(take.referenceStartMs());
    (void)take.mappedPositionUs(take.referenceEndMs());
  } catch (const VanteloError&) {
  }
  return 0;
}
