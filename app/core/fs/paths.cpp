/*
 * Handles slash-separated paths purely as text; no path is looked up on disk and no link is
 * followed. normalize rebuilds a path from its components, and equals and isWithin compare
 * normalised absolute forms, so their answers for relative paths depend on the process's current
 * directory.
 */
#include "core/fs/paths.h"

#include <QDir>
#include <QStringList>

namespace vantelo::path {

QString join(const QString& a, const QString& b) {
  if (a.isEmpty()) return b;
  // An absolute b replaces a altogether, so joining does not confine the result to a.
  if (b.startsWith(u'/')) return b;
  return a.endsWith(u'/') ? a + b : a + u'/' + b;
}

QString join(const QString& a, const QString& b, const QString& c) { return join(join(a, b), c); }

QString basename(const QString& p) {
  QString s = p;
  while (s.size() > 1 && s.endsWith(u'/')) s.chop(1);
  const int i = s.lastIndexOf(u'/');
  if (s == QStringLiteral("/")) return {};
  return i < 0 ? s : s.mid(i + 1);
}

QString extension(const QString& p) {
  const QString name = basename(p);
  const int dot = name.lastIndexOf(u'.');
  // a.tar.gz gives .gz, while .profile, with its dot at index 0, gives nothing.
  if (dot <= 0) return {};
  return name.mid(dot);
}

QString basenameWithoutExtension(const QString& p) {
  const QString name = basename(p);
  const QString ext = extension(p);
  return name.left(name.size() - ext.size());
}

QString dirname(const QString& p) {
  QString s = p;
  while (s.size() > 1 && s.endsWith(u'/')) s.chop(1);
  const int i = s.lastIndexOf(u'/');
  if (i < 0) return QStringLiteral(".");
  if (i == 0) return QStringLiteral("/");
  return s.left(i);
}

QString normalize(const QString& p) {
  if (p.isEmpty()) return QStringLiteral(".");
  const bool abs = p.startsWith(u'/');
  QStringList out;
  for (const QString& part : p.split(u'/', Qt::SkipEmptyParts)) {
    if (part == QStringLiteral(".")) continue;
    if (part == QStringLiteral("..")) {
      // A leading .. survives only in a relative path: a/../../b becomes ../b, but /../b becomes
      // /b.
      if (!out.isEmpty() && out.last() != QStringLiteral("..")) {
        out.removeLast();
      } else if (!abs) {
        out.append(part);
      }
      continue;
    }
    out.append(part);
  }
  QString joined = out.join(u'/');
  if (abs) return u'/' + joined;
  return joined.isEmpty() ? QStringLiteral(".") : joined;
}

bool equals(const QString& a, const QString& b) { return normalize(absolute(a)) == normalize(absolute(b)); }

bool isWithin(const QString& parent, const QString& child) {
  const QString p = normalize(absolute(parent));
  const QString c = normalize(absolute(child));
  if (p == c) return false;
  // The closing slash keeps /lib2 from counting as inside /lib; the root / already ends with one.
  const QString prefix = p.endsWith(u'/') ? p : p + u'/';
  return c.startsWith(prefix);
}

QString absolute(const QString& p) {
  if (p.startsWith(u'/')) return p;
  return join(QDir::currentPath(), p);
}

}  // namespace vantelo::path
