#include "infrastructure/storage/interrupted_leftovers.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <optional>
#include <vector>

#include "core/errors.h"
#include "core/fs/durable_file.h"
#include "core/fs/file_lock.h"
#include "core/fs/outside_write_note.h"
#include "core/fs/paths.h"
#include "core/json/json_io.h"

namespace vantelo {

namespace {

const QString kVideos = QStringLiteral("pack_videos");
const QString kCovers = QStringLiteral("pack_covers");
const QString kRecordings = QStringLiteral("follow_recordings");
const QString kPacksIndex = QStringLiteral("packs_index.json");
const QString kTakesIndex = QStringLiteral("takes_index.json");

QStringList fileNames(const QString& dir) {
  return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Name);
}

// Every string of every record, and its last path segment: the file names of every path an
// index mentions and the records' ids (more than the media paths, never less).
void collectNames(const Json& value, QSet<QString>& names) {
  if (value.is_string()) {
    const QString text = QString::fromStdString(value.get<std::string>());
    names.insert(text);
    names.insert(path::basename(text));
  } else if (value.is_array() || value.is_object()) {
    for (const Json& item : value) collectNames(item, names);
  }
}

// What an index mentions (collectNames). Absent when the index exists but cannot be read as a
// list, or when it is missing while its earlier copy says it was there.
std::optional<QSet<QString>> namesIn(const QString& root, const QString& index, QSet<QString> names) {
  const QString file = path::join(root, index);
  if (!fs::isFile(file)) {
    if (QFileInfo::exists(file) || QFileInfo::exists(file + QStringLiteral(".previous"))) return std::nullopt;
    return names;
  }
  try {
    const QByteArray text = fs::readFile(file);
    const Json rows = parseJson(std::string_view(text.constData(), static_cast<size_t>(text.size())));
    if (!rows.is_array()) return std::nullopt;
    collectNames(rows, names);
    return names;
  } catch (const std::exception& error) {
    qWarning("the index %s cannot be read, unindexed videos are kept: %s", qPrintable(file),
             qPrintable(errorText(error)));
    return std::nullopt;
  }
}

void removeIdlePartials(const QString& dir, QStringList& removed) {
  for (const QString& name : fileNames(dir)) {
    if (!name.endsWith(QStringLiteral(".partial"))) continue;
    const QString file = path::join(dir, name);
    if (fs::removeIfIdle(file)) removed << file;
  }
}

// Videos and covers of imports that never reached the index.
void removeUnindexedImports(const QString& root, QStringList& removed) {
  static const QRegularExpression videoName(QStringLiteral("^(pack_[0-9]+)(\\.[^.]+)?$"));
  static const QRegularExpression coverName(QStringLiteral("^(pack_[0-9]+)\\.jpg$"));
  const QString videos = path::join(root, kVideos);
  const QString covers = path::join(root, kCovers);

  // Locked first, read the indexes after: an import that finishes meanwhile has written its
  // index before it let its video go.
  struct Candidate {
    QString file;
    fs::LockedFile lock;
  };
  std::vector<Candidate> idle;
  QSet<QString> busyPacks;
  for (const QString& name : fileNames(videos)) {
    const QRegularExpressionMatch match = videoName.match(name);
    if (!match.hasMatch()) continue;
    const QString file = path::join(videos, name);
    fs::LockedFile lock = fs::lockIfIdle(file);
    if (!lock.held()) {
      busyPacks.insert(match.captured(1));
      continue;
    }
    idle.push_back(Candidate{file, std::move(lock)});
  }
  const QStringList coverNames = fileNames(covers);
  if (idle.empty() && coverNames.isEmpty()) return;

  std::optional<QSet<QString>> named = namesIn(root, kPacksIndex, {});
  if (named) named = namesIn(root, kTakesIndex, std::move(*named));
  if (!named) return;

  // A file whose pack has a record stays even when the record does not name it (a restore
  // brings every file of the archive, named or not).
  for (const Candidate& candidate : idle) {
    const QString name = path::basename(candidate.file);
    if (named->contains(name) || named->contains(videoName.match(name).captured(1))) continue;
    // Removed while its lock is held.
    fs::removeFile(candidate.file);
    removed << candidate.file;
  }
  for (const QString& name : coverNames) {
    const QRegularExpressionMatch match = coverName.match(name);
    if (!match.hasMatch() || named->contains(name) || named->contains(match.captured(1)) ||
        busyPacks.contains(match.captured(1))) {
      continue;
    }
    const QString file = path::join(covers, name);
    if (fs::removeIfIdle(file)) removed << file;
  }
}

}  // namespace

QStringList removeInterruptedLeftovers(const QString& root) {
  QStringList removed;
  if (!QFileInfo(root).isDir()) return removed;
  for (const QString& folder : {kVideos, kRecordings, kCovers}) removeIdlePartials(path::join(root, folder), removed);
  removeUnindexedImports(root, removed);
  removed << fs::removeAbandonedOutsideWrites(root);
  for (const QString& file : removed) qInfo("removed what interrupted work left: %s", qPrintable(file));
  return removed;
}

}  // namespace vantelo
