#pragma once

// The two kinds of index rows and the keys of their media paths.

#include <array>

#include "core/json/json_io.h"
#include "features/media_library/domain/entities/dance_pack.h"

namespace vantelo::backup {

enum class RowKind { Pack, Take };

struct MediaPathKey {
  const char* key;
  bool required;
};

// A pack row's top-level media path keys, in the order they are mapped, as the pack record lists
// them (covers included: a backup carries them); only the main video is required. A pack's
// angles (each with its own "videoPath") come after them.
inline constexpr std::array<MediaPathKey, kPackMediaFields.size()> kPackMediaKeys = [] {
  std::array<MediaPathKey, kPackMediaFields.size()> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    keys[i] = MediaPathKey{kPackMediaFields[i].key, kPackMediaFields[i].kind == PackMediaKind::MainVideo};
  }
  return keys;
}();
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
        if (angle.is_object()) visitKey(angle, kAngleMediaKey);
      }
    }
  } else {
    for (const MediaPathKey& k : kTakeMediaKeys) visitKey(row, k.key);
  }
}

}  // namespace vantelo::backup
