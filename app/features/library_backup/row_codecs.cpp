/*
 * Runs a row through its record's own decoder and drops the result, so only a thrown error counts.
 */
#include "features/library_backup/row_codecs.h"

#include "features/media_library/domain/entities/dance_pack.h"
#include "features/recording/data/practice_take_dto.h"

namespace vantelo::backup {

void decodePackRow(const Json& row) { (void)DancePack::fromJson(row); }

void decodeTakeRow(const Json& row) { (void)PracticeTakeDto::decode(row); }

}  // namespace vantelo::backup
