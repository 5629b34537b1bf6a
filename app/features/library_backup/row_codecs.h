#pragma once

// The record decoders a row must pass: DancePack for pack rows, PracticeTakeDto for take rows.

#include "core/json/json_io.h"

namespace vantelo::backup {

// Throw whatever the record's own decoder throws when the row is not a valid record.
void decodePackRow(const Json& row);
void decodeTakeRow(const Json& row);

}  // namespace vantelo::backup
