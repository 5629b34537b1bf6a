#pragma once

// Shared pieces of the record fuzzers: parse the input as JSON and stop quietly on the errors a
// reader is allowed to raise; anything else (a crash, a sanitizer report, a failed round trip)
// is a finding.

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/errors.h"
#include "core/json/json_io.h"

namespace vantelo::fuzz {

inline bool parse(const uint8_t* data, size_t size, Json* out) {
  try {
    *out = parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    return true;
  } catch (const VanteloError&) {
    return false;
  }
}

[[noreturn]] inline void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace vantelo::fuzz
