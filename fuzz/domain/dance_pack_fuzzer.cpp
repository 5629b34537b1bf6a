// Reads pack records (one object or an index array of them); a pack that reads must write and
// read back to the same pack, and its derived operations must not fail.
#include "features/media_library/domain/entities/dance_pack.h"
#include "features/practice_annotations/annotation_statistics.h"
#include "fuzz_support.h"

using namespace vantelo;

namespace {
void check(const Json& object) {
  try {
    const DancePack pack = DancePack::fromJson(object);
    const std::string text = dumpJson(pack.toJson());
    const DancePack again = DancePack::fromJson(parseJson(text));
    if (!(again == pack)) fuzz::fail("pack round trip changed the record", text);
    (void)pack.activeVideoPath();
    (void)pack.beats.eightCountDuration();
    if (!pack.slots.isEmpty()) (void)pack.cycleProgress(pack.slots[0].id, pack.lastSpeed);
    (void)memberStatistics(pack.annotations);
    (void)annotationsCsv(pack.annotations);
  } catch (const VanteloError&) {
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Json j;
  if (!fuzz::parse(data, size, &j)) return 0;
  if (j.is_array()) {
    for (const Json& element : j) check(element);
  } else {
    check(j);
  }
  return 0;
}
