#pragma once

// What every accepted manifest must hold: record ids that cannot leave a folder (they name
// covers, videos and recordings). A row that breaks it aborts the run, so the fuzzer reports it.

#include <cstdio>
#include <cstdlib>

#include "core/fs/library_bounds.h"
#include "core/json/json_io.h"

namespace vantelo::fuzz {

inline void requireSafeId(const Json& object, const char* what) {
  if (!object.is_object()) return;
  auto id = object.find("id");
  // Members without an id get a generated one when decoded; a present id must be text.
  if (id == object.end() || id->is_null()) return;
  if (!id->is_string() || !isSafeRecordId(qstr(id->get_ref<const std::string&>()))) {
    std::fprintf(stderr, "accepted %s with an unsafe id: %s\n", what, object.dump().c_str());
    std::abort();
  }
}

inline void requireSafeListIds(const Json& row, const char* key, const char* what) {
  auto list = row.find(key);
  if (list == row.end() || !list->is_array()) return;
  for (const Json& member : *list) requireSafeId(member, what);
}

// Aborts unless every pack, slot, angle, annotation and take of the rows has a safe id; a row
// itself must carry one.
inline void requireSafeRowIds(const Json& packs, const Json& takes) {
  for (const Json& pack : packs) {
    if (!pack.contains("id")) std::abort();
    requireSafeId(pack, "pack");
    requireSafeListIds(pack, "slots", "slot");
    requireSafeListIds(pack, "angles", "angle");
    requireSafeListIds(pack, "annotations", "annotation");
  }
  for (const Json& take : takes) {
    if (!take.contains("id")) std::abort();
    requireSafeId(take, "take");
  }
}

}  // namespace vantelo::fuzz
