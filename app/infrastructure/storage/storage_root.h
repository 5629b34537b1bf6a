#pragma once

#include <QString>

namespace vantelo {

// The default storage root: the user's documents folder + "vantelo", absolute and normalised.
// Fails with a StorageRootError ("no_home") when no home folder is known (HOME unset, empty or
// not absolute: the documents folder would otherwise be placed at the file system's root), and
// with a FileSystemError when the platform reports no documents folder.
QString defaultStorageRoot();

// `override` when it is not empty (made absolute), else defaultStorageRoot(); in both cases
// with every symbolic link on the way resolved, so that the paths stored in the indexes, the
// backup and the restore all name the same real folder. Fails with a StorageRootError
// ("linked_media_folder") when one of the library's media folders is itself a symbolic link.
QString storageRootOr(const QString& override);

}  // namespace vantelo
