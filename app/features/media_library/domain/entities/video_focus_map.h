#pragma once

// The saved zoom views of a pack, keyed by the video they belong to ("primary" for the main
// video, otherwise the angle id). Keeps insertion order, as the stored JSON object does.

#include <QList>
#include <QString>
#include <optional>

#include "features/comparison/video_focus.h"

namespace vantelo {

class VideoFocusMap {
 public:
  struct Entry {
    QString key;
    VideoFocus focus;
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  VideoFocusMap() = default;

  bool isEmpty() const { return _entries.isEmpty(); }
  qsizetype size() const { return _entries.size(); }
  bool contains(const QString& key) const { return indexOf(key) >= 0; }
  std::optional<VideoFocus> value(const QString& key) const;
  const QList<Entry>& entries() const { return _entries; }
  QList<Entry>::const_iterator begin() const { return _entries.begin(); }
  QList<Entry>::const_iterator end() const { return _entries.end(); }

  // A copy with key set to focus: an existing key keeps its place, a new key goes last.
  VideoFocusMap inserted(const QString& key, const VideoFocus& focus) const;
  // A copy without key.
  VideoFocusMap removed(const QString& key) const;

  // An object from key to VideoFocus::toJson, in order.
  Json toJson() const;
  // Every value must be an object read by VideoFocus::fromJson.
  static VideoFocusMap fromJson(const Json& object);

  friend bool operator==(const VideoFocusMap&, const VideoFocusMap&) = default;

 private:
  qsizetype indexOf(const QString& key) const;
  QList<Entry> _entries;
};

}  // namespace vantelo
