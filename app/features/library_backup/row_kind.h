#pragma once

// The two kinds of index rows and the keys of their media paths.

#include <array>

#include "core/json/json_io.h"

namespace vantelo::backup {

enum class RowKind { Pack, Take };

struct MediaPathKey {
  const char* key;
  bool required;
};

// Top-level media path keys in the order they are mapped; a pack's angles (each with its own
// "videoPath") come after them.
inline constexpr std::array<MediaPathKey, 4> kPackMediaKeys{
    {{"videoPath", true}, {"coverPath", false}, {"compareVideoPath", false}, {"lastFollowRecordingPath", false}}};
inline constexpr std::array<MediaPathKey, 2> kTakeMediaKeys{{{"videoPath", true}, {"referencePath", true}}};

// Calls `visit(Json& value)` for each media path value of a row that is a non-empty text,
// angles included.
template <typename Row, typename F>
void forEachMediaPath(Row& row, RowKind kind, F&& visit) {
  auto visitKey = [&](auto& object, const char* key) {
    auto it = object.find(key);
    if (it != object.end() && it->is_string() && !it->template get_ref<const std::string&>().empty()) visit(*it);
  };
  if (kind == RowKind::Pack) {
    for (const MediaPathKey& k : kPackMediaKeys) visitKey(row, k.key);
    auto angles = row.find("angles");
    if (angles != row.end() && angles->is_array()) {
      for (auto& angle : *angles) {
        if (angle.is_object()) visitKey(angle, "videoPath");
      }
    }
  } else {
    for (const MediaPathKey& k : kTakeMediaKeys) visitKey(row, k.key);
  }
}

}  // namespace vantelo::backup
