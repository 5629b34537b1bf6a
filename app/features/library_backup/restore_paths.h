#pragma once

// Names of a restore's work files, all next to the library root R (in R's parent folder):
// prefix = ".vantelo-restore-" + the first 12 hex characters of SHA-256(base name of R).

#include <QString>

namespace vantelo::backup {

class RestorePaths {
 public:
  // `root` is absolute and normalised.
  explicit RestorePaths(const QString& root);

  const QString& root() const { return _root; }
  const QString& parent() const { return _parent; }
  const QString& rootName() const { return _base; }
  QString journal() const;
  QString journalPending() const;
  QString stage(const QString& token) const;
  QString previous(const QString& token) const;
  // The common start of every work file's name (a full path, without "-" and token).
  const QString& prefix() const { return _prefix; }

 private:
  QString _root;
  QString _parent;
  QString _base;
  QString _prefix;
};

}  // namespace vantelo::backup
