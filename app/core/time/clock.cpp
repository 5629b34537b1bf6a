/*
 * Reads the system and steady clocks as whole microseconds; nowMillis floors its reading, so −1 µs
 * would give −1 ms, not 0.
 */
#include "core/time/clock.h"

#include <chrono>

namespace vantelo {

qint64 nowMicros() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

qint64 nowMillis() { return floorDiv(nowMicros(), 1000); }

qint64 steadyMicros() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace vantelo
