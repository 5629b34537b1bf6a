/*
 * Converts index rows between the library's file paths and the logical paths a backup carries, and
 * checks rows on the way. For export, mapRowPaths checks a row's media fields first and then sends
 * each path through mapMediaPath, which returns a member of the allowed set or fails. validateRows
 * applies the same field check to a whole array, together with ids and record decoding. The
 * mapping functions work on a copy and leave the caller's row unchanged.
 */
#include "features/library_backup/row_mapping.h"

#include <algorithm>
#include <exception>

#include "core/fs/library_bounds.h"
#include "core/fs/paths.h"
#include "features/library_backup/backup_constants.h"
#include "features/library_backup/backup_failure.h"
#include "features/library_backup/backup_messages.h"
#include "features/library_backup/fs_probe.h"
#include "features/library_backup/logical_path.h"
#include "features/library_backup/row_codecs.h"

namespace vantelo::backup {

// Tries the cheapest and surest match first: a value that is already logical, then a path under
// root, then a lookup by media folder name. Each result must be in `allowed`, so a well-formed
// path alone is not enough.
QString mapMediaPath(const QString& value, const QSet<QString>& allowed, const QString& root) {
  if (isLogicalPath(value) && allowed.contains(value)) return value;

  const QString absolute = path::normalize(path::absolute(value));
  if (path::isWithin(root, absolute)) {
    // Cuts root and its separator: with root /home/a/lib, /home/a/lib/F/x.mp4 loses 12 characters
    // and leaves F/x.mp4. A root that already ends in a slash has no extra separator to skip.
    const QString relative = absolute.mid(root.endsWith(u'/') ? root.size() : root.size() + 1);
    if (isLogicalPath(relative) && allowed.contains(relative)) return relative;
  }

  // The backup never packs a file from outside the library.
  if (entryExists(value)) {
    // Comes before the search by folder name, which could otherwise swap an existing outside file
    // for a library file of the same name.
    fail("external_media", QStringLiteral("索引引用库外素材，请先导入练习库再备份"));
  }

  // The file is gone, for instance because the library folder moved: find the library's own
  // file of the same name by the media folder in the old path.
  QString slashed = value;
  slashed.replace(u'\\', u'/');
  for (const QString& folder : mediaFolders()) {
    // The last occurrence wins: for a media folder F, /F/old/F/x.mp4 gives F/x.mp4, not
    // F/old/F/x.mp4.
    const int at = slashed.lastIndexOf(u'/' + folder + u'/');
    if (at < 0) continue;
    const QString candidate = slashed.mid(at + 1);
    if (isLogicalPath(candidate) && allowed.contains(candidate)) return candidate;
  }
  fail("missing_media", QStringLiteral("素材缺失，未生成不完整备份：") + value);
}

namespace {

bool absentPath(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() || it->is_null() || (it->is_string() && it->get_ref<const std::string&>().empty());
}

// Missing, null and empty values stay as they are. Any other value must be a string, which
// checkRowMediaFields has ensured before mapRowPaths calls this.
void mapKey(Json& object, const char* key, const QSet<QString>& allowed, const QString& root) {
  if (absentPath(object, key)) return;
  Json& value = object[key];
  value = jsonString(mapMediaPath(qstr(value.get_ref<const std::string&>()), allowed, root));
}

}  // namespace

void checkRowMediaFields(const Json& row, RowKind kind) {
  const auto checkKey = [&](const char* key, bool required) {
    if (absentPath(row, key)) {
      if (required) failInvalidBackup(QStringLiteral("索引缺少必需素材路径"));
      return;
    }
    if (!row[key].is_string()) failInvalidBackup(QStringLiteral("索引素材路径无效"));
  };
  if (kind == RowKind::Take) {
    for (const MediaPathKey& k : kTakeMediaKeys) checkKey(k.key, k.required);
    return;
  }
  for (const MediaPathKey& k : kPackMediaKeys) checkKey(k.key, k.required);
  auto angles = row.find("angles");
  if (angles == row.end() || !angles->is_array()) return;
  for (const Json& angle : *angles) {
    if (!angle.is_object()) failInvalidBackup(kAngleIndexInvalid);
    auto video = angle.find(kAngleMediaKey);
    if (video == angle.end() || !video->is_string() || video->get_ref<const std::string&>().empty()) {
      failInvalidBackup(kAngleIndexInvalid);
    }
  }
}

Json mapRowPaths(const Json& row, RowKind kind, const QSet<QString>& allowed, const QString& root) {
  // The same rules inspection and restore apply to an archive's rows: a row the export refuses
  // never enters a library.
  checkRowMediaFields(row, kind);
  Json copy = row;
  if (kind == RowKind::Take) {
    for (const MediaPathKey& k : kTakeMediaKeys) mapKey(copy, k.key, allowed, root);
    return copy;
  }
  for (const MediaPathKey& k : kPackMediaKeys) mapKey(copy, k.key, allowed, root);
  auto angles = copy.find("angles");
  if (angles != copy.end() && angles->is_array()) {
    for (Json& angle : *angles) {
      // The check above proved that each angle is an object with a non-empty text here, so this
      // lookup inserts no key.
      Json& video = angle[kAngleMediaKey];
      video = jsonString(mapMediaPath(qstr(video.get_ref<const std::string&>()), allowed, root));
    }
  }
  return copy;
}

// Works in three passes over the array, so a bad id in the last row is reported before a bad media
// path in the first, and decoding starts only when both checks have passed for all rows.
void validateRows(const Json& rows, RowKind kind) {
  QSet<QString> ids;
  for (const Json& row : rows) {
    auto id = row.find("id");
    if (id == row.end() || !id->is_string()) failInvalidBackup(kIndexBadIds);
    const QString text = qstr(id->get_ref<const std::string&>());
    // Ids name files (covers, videos, recordings): one that could leave a folder is refused.
    if (!isSafeRecordId(text) || ids.contains(text)) failInvalidBackup(kIndexBadIds);
    ids.insert(text);
  }
  for (const Json& row : rows) checkRowMediaFields(row, kind);
  for (const Json& row : rows) {
    try {
      if (kind == RowKind::Pack) {
        decodePackRow(row);
      } else {
        decodeTakeRow(row);
      }
    } catch (const std::exception&) {
      failInvalidBackup(QStringLiteral("备份索引内容无效"));
    }
  }
}

// Example: capture 5000, sample 5200 and display 4900 become 1, 201 and 1, as display would be -99
// and is raised to 1. A row whose alignment is missing or not an object is returned unchanged.
Json withRelativeClock(const Json& takeRow) {
  Json copy = takeRow;
  auto alignment = copy.find("alignment");
  if (alignment == copy.end() || !alignment->is_object()) return copy;
  const qint64 capture = json::reqInt(*alignment, "captureHostUs");
  const qint64 sample = json::reqInt(*alignment, "sampleHostUs");
  const qint64 display = json::reqInt(*alignment, "displayHostUs");
  (*alignment)["captureHostUs"] = 1;
  (*alignment)["sampleHostUs"] = sample - capture + 1;
  (*alignment)["displayHostUs"] = std::max<qint64>(display - capture + 1, 1);
  return copy;
}

Json withAbsolutePaths(const Json& row, RowKind kind, const QString& root) {
  Json copy = row;
  forEachMediaPath(copy, kind, [&](Json& value) {
    value = jsonString(joinLogical(root, qstr(value.get_ref<const std::string&>())));
  });
  return copy;
}

}  // namespace vantelo::backup
