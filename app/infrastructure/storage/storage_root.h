#pragma once

#include <QString>

namespace vantelo {

// The default storage root: the user's documents folder + "vantelo", absolute and normalised.
// Fails with a FileSystemError when the platform reports no documents folder.
QString defaultStorageRoot();

// `override` when it is not empty (made absolute and normalised), else defaultStorageRoot().
QString storageRootOr(const QString& override);

}  // namespace vantelo
