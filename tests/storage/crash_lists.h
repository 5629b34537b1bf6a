#pragma once

// The lists the crash-test writer stores, one per revision: growing lists of pack-like records
// (from 1 up to 300 packs, then again from 1), each stamped with its revision so that a reader
// can tell exactly which list it found and compare it byte for byte.

#include <string>

#include "core/json/json_io.h"

namespace vantelo::test {

inline Json crashList(int revision) {
  Json list = Json::array();
  const int count = 1 + revision % 300;
  for (int i = 0; i < count; ++i) {
    list.push_back(Json{
        {"id", "pack_" + std::to_string(1717171717171 + i)},
        {"title", "练习 " + std::to_string(i)},
        {"revision", revision},
        {"videoPath", "/home/dancer/Documents/vantelo/pack_videos/pack_" + std::to_string(i) + ".mp4"},
        {"lastSpeed", 0.75},
        {"notes", std::string(400, static_cast<char>('a' + (revision + i) % 26))},
    });
  }
  return list;
}

// The revision a stored list claims to be (-1 when it has none).
inline int crashRevision(const Json& list) {
  if (!list.is_array() || list.empty() || !list[0].is_object() || !list[0].contains("revision")) return -1;
  return list[0]["revision"].get<int>();
}

}  // namespace vantelo::test
