#pragma once

// Points media paths of a pack that no longer exist at the file of the same name in the current
// storage root (after the library folder moved, a restore on another machine, a migration).

#include <QString>
#include <optional>

#include "features/media_library/domain/entities/dance_pack.h"

namespace vantelo {

// The pack with its repaired paths, or absent when nothing needed repairing. Never clears a
// path: a file found nowhere keeps its stored path. Blocking (stat calls): run it on a worker.
std::optional<DancePack> repairedPack(const DancePack& pack, const QString& root);

}  // namespace vantelo
