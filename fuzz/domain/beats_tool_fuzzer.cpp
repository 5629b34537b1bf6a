// Reads beat files; a grid that reads must survive the stored form unchanged.
#include "features/practice/domain/entities/pack_beats.h"
#include "fuzz_support.h"

using namespace vantelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Json j;
  if (!fuzz::parse(data, size, &j)) return 0;
  try {
    const PackBeats beats = PackBeats::fromBeatsToolJson(j);
    const std::string text = dumpJson(beats.toJson());
    const PackBeats again = PackBeats::fromJson(parseJson(text));
    if (!(again == beats)) fuzz::fail("beat grid round trip changed the record", text);
    (void)beats.eightCountDuration();
  } catch (const VanteloError&) {
  }
  return 0;
}
