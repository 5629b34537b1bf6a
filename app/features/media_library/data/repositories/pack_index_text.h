#pragma once

// The text of packs_index.json: a JSON array of pack records, compact, in the records' key
// order. Large libraries are encoded in a few parts at once; the bytes are the same either way.

#include <QByteArray>
#include <QList>

#include "features/media_library/domain/entities/dance_pack.h"

namespace vantelo {

// Every pack of the array, all valid, or the first error (FormatError "练习库索引格式无效" when
// the text is JSON but not an array).
QList<DancePack> decodePackIndex(const QByteArray& text);
QByteArray encodePackIndex(const QList<DancePack>& packs);

}  // namespace vantelo
