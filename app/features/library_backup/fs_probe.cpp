/*
 * Wraps the POSIX calls for looking at, measuring, moving and deleting entries, and turns their
 * errors into exceptions. Type checks go through lstat, so a link is handled as an entry of its
 * own and the recursive functions never descend through one. Entries that are already gone are
 * tolerated where the goal is deletion or measuring, since other processes may work in the same
 * tree.
 */
#include "features/library_backup/fs_probe.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/errors.h"
#include "core/fs/durable_file.h"
#include "core/fs/paths.h"
#include "features/library_backup/backup_failure.h"
#include "features/library_backup/backup_messages.h"

namespace vantelo::backup {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Closes the listing on each way out, including the throws; the null test covers a failed opendir.
struct DirCloser {
  DIR* dir;
  ~DirCloser() {
    if (dir) ::closedir(dir);
  }
};

}  // namespace

QStringList listEntryNames(const QString& dir) {
  DirCloser d{::opendir(native(dir).constData())};
  if (d.dir == nullptr) throwErrno(QStringLiteral("Directory listing failed"), dir);
  QStringList names;
  for (;;) {
    // readdir returns null both at the end and on an error; only errno tells them apart, so it
    // must be cleared before each call.
    errno = 0;
    dirent* e = ::readdir(d.dir);
    if (e == nullptr) {
      if (errno != 0) throwErrno(QStringLiteral("Directory listing failed"), dir);
      break;
    }
    const char* name = e->d_name;
    // Matches exactly "." and ".."; other hidden names such as ".x" or "..x" are kept.
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    names.append(QFile::decodeName(name));
  }
  return names;
}

EntryKind entryKind(const QString& path) {
  struct stat st {};
  if (path.isEmpty()) return EntryKind::Missing;
  if (::lstat(native(path).constData(), &st) != 0) {
    // ENOTDIR means a parent element is not a folder, as in /a/file/x, so nothing can exist at the
    // path.
    if (errno == ENOENT || errno == ENOTDIR) return EntryKind::Missing;
    throwErrno(QStringLiteral("Cannot read file status"), path);
  }
  if (S_ISLNK(st.st_mode)) return EntryKind::Link;
  if (S_ISDIR(st.st_mode)) return EntryKind::Directory;
  if (S_ISREG(st.st_mode)) return EntryKind::RegularFile;
  return EntryKind::Other;
}

void requireDirectoryOrMissing(const QString& path) {
  const EntryKind kind = entryKind(path);
  if (kind != EntryKind::Missing && kind != EntryKind::Directory) {
    failInvalidBackup(kNotAPlainFolder);
  }
}

void removeTree(const QString& path) {
  const EntryKind kind = entryKind(path);
  if (kind == EntryKind::Missing) return;
  if (kind == EntryKind::Directory) {
    // The names are collected and the listing closed before the first deletion, so removing
    // entries cannot disturb a running readdir and deep trees do not pile up open descriptors.
    for (const QString& name : listEntryNames(path)) removeTree(path::join(path, name));
    // ENOENT here means someone else removed the folder first, which is the wanted result. A
    // folder that gained an entry since the listing makes rmdir fail, and that is thrown.
    if (::rmdir(native(path).constData()) != 0 && errno != ENOENT) {
      throwErrno(QStringLiteral("Cannot delete directory"), path);
    }
    return;
  }
  if (::unlink(native(path).constData()) != 0 && errno != ENOENT)
    throwErrno(QStringLiteral("Cannot delete file"), path);
}

qint64 regularFileBytesBelow(const QString& path) {
  struct stat st {};
  if (::lstat(native(path).constData(), &st) != 0) {
    if (errno == ENOENT) return 0;
    throwErrno(QStringLiteral("Cannot read file status"), path);
  }
  // A path that is itself a regular file counts with its own size; links and special files add 0.
  // The sum is of apparent sizes, not of disk blocks used.
  if (S_ISREG(st.st_mode)) return st.st_size;
  if (!S_ISDIR(st.st_mode)) return 0;
  qint64 total = 0;
  for (const QString& name : listEntryNames(path)) total += regularFileBytesBelow(path::join(path, name));
  return total;
}

QString realPath(const QString& path) {
  char buffer[PATH_MAX];
  if (::realpath(native(path).constData(), buffer) == nullptr) throwErrno(QStringLiteral("Cannot resolve path"), path);
  return QFile::decodeName(buffer);
}

void moveDurably(const QString& from, const QString& to) { fs::renameDurably(from, to); }

void removeFileDurably(const QString& path) {
  if (::unlink(native(path).constData()) != 0) {
    if (errno == ENOENT) return;
    throwErrno(QStringLiteral("Cannot delete file"), path);
  }
  // The removal is an entry change in the parent folder, so the parent is what has to be flushed.
  fs::syncDirectory(path::dirname(path));
}

}  // namespace vantelo::backup
