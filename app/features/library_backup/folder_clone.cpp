/*
 * Copies a folder tree entry by entry while other processes may be changing the source, then
 * offers one flush for the whole file system instead of one per file. An entry that vanishes
 * before its lstat, or a regular file that vanishes before its copy, is skipped; other failures
 * end the clone with an exception and leave the partial copy to the caller.
 */
#include "features/library_backup/folder_clone.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <cerrno>
#include <vector>

#include "core/errors.h"
#include "core/fs/durable_file.h"
#include "core/fs/file_copy.h"
#include "core/fs/paths.h"
#include "features/library_backup/fs_probe.h"

namespace vantelo::backup {

void cloneFolderContents(const QString& source, const QString& target) {
  for (const QString& name : listEntryNames(source)) {
    const QString from = path::join(source, name);
    const QString to = path::join(target, name);
    const QByteArray fromNative = QFile::encodeName(from);
    const QByteArray toNative = QFile::encodeName(to);
    struct stat st {};
    if (::lstat(fromNative.constData(), &st) != 0) {
      // Other processes write the library while it is cloned (their side files come and go);
      // what changed is caught by the index check under the lock before the commit.
      if (errno == ENOENT) continue;
      throwErrno(QStringLiteral("Cannot read file status"), from);
    }
    if (S_ISLNK(st.st_mode)) {
      // Some file systems report size 0 for a link, hence the fallback of 255. The extra byte
      // leaves room for the terminator that readlink does not write.
      std::vector<char> link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
      const ssize_t n = ::readlink(fromNative.constData(), link.data(), link.size());
      if (n < 0) throwErrno(QStringLiteral("Cannot read link"), from);
      // A completely filled buffer means the target may have been cut off, because the link was
      // replaced by a longer one after lstat.
      if (static_cast<size_t>(n) >= link.size())
        throw FileSystemError(QStringLiteral("Link changed while copying"), from);
      link[static_cast<size_t>(n)] = 0;
      if (::symlink(link.data(), toNative.constData()) != 0) throwErrno(QStringLiteral("Cannot create link"), to);
    } else if (S_ISDIR(st.st_mode)) {
      // The process umask still applies to the mode given here.
      if (::mkdir(toNative.constData(), st.st_mode & 07777) != 0) throwErrno(QStringLiteral("Creation failed"), to);
      cloneFolderContents(from, to);
    } else if (S_ISREG(st.st_mode)) {
      try {
        fs::copyFile(from, to, false);
      } catch (const FileSystemError& error) {
        // ENOENT alone could also concern the target side, so the error is swallowed only when the
        // source is really gone.
        if (error.osError() != ENOENT || QFile::exists(from)) throw;
        fs::removeFile(to);  // gone before it could be opened, as above
      }
    }
  }
}

void syncFileSystem(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throwErrno(QStringLiteral("Cannot open directory"), path);
  // syncfs takes any open descriptor on the file system, so the folder itself serves.
  const int rc = ::syncfs(fd);
  // Saved at once, because close may overwrite errno.
  const int err = errno;
  ::close(fd);
  if (rc != 0) throw FileSystemError(QStringLiteral("Cannot flush file system"), path, err);
}

}  // namespace vantelo::backup
