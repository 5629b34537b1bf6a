/*
 * Decides whether a path stays inside the library by where it really leads, not by how it is
 * spelled. resolvedPath walks a path component by component and follows links; the boundary checks
 * resolve both root and path with it, then compare the results as text. An empty result means the
 * destination is unknown, and the checks answer false for it. Record ids are judged by their
 * characters alone, without touching the disk.
 */
#include "core/fs/library_bounds.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <optional>

#include "core/errors.h"
#include "core/fs/paths.h"

namespace vantelo {

namespace {

// Enough for any sane tree of links; more means a loop, which the kernel refuses too (ELOOP).
constexpr int kMaxLinkHops = 40;

std::optional<QString> readLink(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  QByteArray target(4096, Qt::Uninitialized);
  const ssize_t n = ::readlink(native.constData(), target.data(), static_cast<size_t>(target.size()));
  // readlink cuts a long target short without an error, so a completely filled buffer counts as a
  // failure: 4095 bytes is the longest target accepted.
  if (n < 0 || n >= target.size()) return std::nullopt;
  target.truncate(static_cast<qsizetype>(n));
  return QFile::decodeName(target);
}

}  // namespace

const QStringList& libraryMediaFolders() {
  static const QStringList folders{QStringLiteral("pack_videos"), QStringLiteral("follow_recordings"),
                                   QStringLiteral("pack_covers")};
  return folders;
}

QString resolvedPath(const QString& input) {
  // Components still to walk, first at the end (taken with takeLast).
  QStringList pending = path::absolute(input).split(u'/', Qt::SkipEmptyParts);
  std::reverse(pending.begin(), pending.end());
  QString current = QStringLiteral("/");
  int hops = 0;
  while (!pending.isEmpty()) {
    const QString part = pending.takeLast();
    if (part == QStringLiteral(".")) continue;
    if (part == QStringLiteral("..")) {
      // The links in current are already followed, so this is the real parent: with /a/l leading
      // to /b/c, the path /a/l/../x gives /b/x, not /a/x.
      current = path::dirname(current);
      continue;
    }
    const QString next = path::join(current, part);
    struct stat st {};
    if (::lstat(QFile::encodeName(next).constData(), &st) != 0) {
      // Nothing there: the rest cannot hold a link, so it is applied as written.
      QStringList rest{part};
      while (!pending.isEmpty()) rest.append(pending.takeLast());
      return path::normalize(path::join(current, rest.join(u'/')));
    }
    if (!S_ISLNK(st.st_mode)) {
      current = next;
      continue;
    }
    const std::optional<QString> target = readLink(next);
    if (!target || ++hops > kMaxLinkHops) {
      // An unreadable link or a loop: where it leads is unknown, so it counts as leading out.
      return {};
    }
    QStringList parts = target->split(u'/', Qt::SkipEmptyParts);
    // The target's components go on top of what is left, first one last: for /a/l/x with l leading
    // to b/c, pending becomes x, c, b and the walk ends at /a/b/c/x.
    for (auto it = parts.crbegin(); it != parts.crend(); ++it) pending.append(*it);
    if (target->startsWith(u'/')) current = QStringLiteral("/");
  }
  return current;
}

bool liesInsideRoot(const QString& root, const QString& path) {
  // An empty string would otherwise resolve to the current directory.
  if (root.isEmpty() || path.isEmpty()) return false;
  const QString base = resolvedPath(root);
  const QString resolved = resolvedPath(path);
  return !base.isEmpty() && !resolved.isEmpty() && path::isWithin(base, resolved);
}

void requireInsideRoot(const QString& root, const QString& path) {
  if (!liesInsideRoot(root, path)) {
    throw FileSystemError(QStringLiteral("路径不在练习库内，未写入或删除：") + path, path);
  }
}

bool liesInMediaFolder(const QString& root, const QString& path) {
  if (root.isEmpty() || path.isEmpty()) return false;
  const QString resolved = resolvedPath(path);
  const QString base = resolvedPath(root);
  if (base.isEmpty() || resolved.isEmpty()) return false;
  for (const QString& folder : libraryMediaFolders()) {
    // The folder name is joined to the resolved root but not resolved itself, so a media folder
    // that is a link to elsewhere contains nothing by this test.
    if (path::isWithin(path::join(base, folder), resolved)) return true;
  }
  return false;
}

bool isSafeRecordId(const QString& id) {
  // The length counts UTF-16 units, so a character outside the basic plane uses two of the 128.
  if (id.isEmpty() || id.size() > kMaxRecordIdLength) return false;
  if (id == QStringLiteral(".") || id == QStringLiteral("..")) return false;
  for (const QChar c : id) {
    const char16_t u = c.unicode();
    if (u == u'/' || u == u'\\' || u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

QString requireSafeRecordId(const QString& id, const char* what) {
  if (!isSafeRecordId(id))
    throw FormatError(QStringLiteral("记录ID无效（") + QString::fromLatin1(what) + QStringLiteral("）"));
  return id;
}

}  // namespace vantelo
