/*
 * Keeps zoom views in a list searched by key, so that insertion order survives. The changing
 * methods work on a copy and leave the original as it was, and JSON is written and read in list
 * order.
 */
#include "features/media_library/domain/entities/video_focus_map.h"

namespace vantelo {

// A linear scan giving the first match, or -1, which the callers test before indexing.
qsizetype VideoFocusMap::indexOf(const QString& key) const {
  for (qsizetype i = 0; i < _entries.size(); ++i) {
    if (_entries[i].key == key) return i;
  }
  return -1;
}

std::optional<VideoFocus> VideoFocusMap::value(const QString& key) const {
  const qsizetype i = indexOf(key);
  if (i < 0) return std::nullopt;
  return _entries[i].focus;
}

VideoFocusMap VideoFocusMap::inserted(const QString& key, const VideoFocus& focus) const {
  VideoFocusMap next = *this;
  // The index found in this map also holds for next, which is still an identical copy.
  const qsizetype i = indexOf(key);
  if (i >= 0) {
    next._entries[i].focus = focus;
  } else {
    next._entries.append(Entry{key, focus});
  }
  return next;
}

VideoFocusMap VideoFocusMap::removed(const QString& key) const {
  VideoFocusMap next = *this;
  const qsizetype i = indexOf(key);
  if (i >= 0) next._entries.removeAt(i);
  return next;
}

Json VideoFocusMap::toJson() const {
  Json j = Json::object();
  for (const Entry& e : _entries) j[e.key.toStdString()] = e.focus.toJson();
  return j;
}

VideoFocusMap VideoFocusMap::fromJson(const Json& object) {
  json::requireObject(object, "videoFocus");
  VideoFocusMap map;
  for (auto it = object.begin(); it != object.end(); ++it) {
    const Json& v = it.value();
    json::requireObject(v, "videoFocus");
    // Appended without a lookup, relying on the keys of one JSON object being distinct.
    map._entries.append(Entry{qstr(it.key()), VideoFocus::fromJson(v)});
  }
  return map;
}

}  // namespace vantelo
