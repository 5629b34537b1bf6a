#pragma once

// The application's entry to the practice playback cache. This system's player keeps no cache
// of its own that could be managed, so the service reports management as unsupported.

namespace vantelo {

class PlaybackCacheService {
 public:
  constexpr PlaybackCacheService() = default;
  // Whether cache management is available here: never on this system.
  constexpr bool isSupported() const { return false; }
};

}  // namespace vantelo
