#pragma once

// The library an end-to-end test hands to the real program: one generated video imported into a
// fresh HOME as an earlier run of the program would have left it, and the pack read back from the
// index the running program writes.

#include <QString>
#include <functional>
#include <optional>

#include "features/media_library/domain/entities/dance_pack.h"

namespace vantelo::test {

struct HostLibrary {
  QString root;  // HOME/Documents/vantelo
  QString packId;
};

// Generates a 12 s video (640 × 360 test pattern, 30 fps, a key frame each second, a 440 Hz
// tone in AAC) in `home` and imports it as `title`; `prepare`, when given, changes the new pack
// before it is stored again (earlier practice, slots).
HostLibrary libraryWithOneVideo(const QString& home, const QString& title,
                                const std::function<DancePack(const DancePack&)>& prepare = {});
// The same with a video the caller made (`source`, in `home`).
HostLibrary libraryWithVideo(const QString& home, const QString& source, const QString& title,
                             const std::function<DancePack(const DancePack&)>& prepare = {});

// The pack as the index file holds it now, read directly: the program replaces the file whole on
// every write, so a read never sees half of one. Nothing when the file or the pack is not there.
std::optional<DancePack> packInIndex(const QString& root, const QString& packId);

}  // namespace vantelo::test
