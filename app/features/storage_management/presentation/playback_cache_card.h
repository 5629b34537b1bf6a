#pragma once

// The settings card about the practice playback cache: its title, what the cache is, and that
// this platform has no cache management. It reads nothing and calls no channel.

#include <QFrame>

#include "features/storage_management/playback_cache_service.h"

namespace vantelo {

class PlaybackCacheCard : public QFrame {
  Q_OBJECT

 public:
  explicit PlaybackCacheCard(QWidget* parent = nullptr);
  // The lines shown, top to bottom.
  QStringList lines() const;

 private:
  PlaybackCacheService _service;
};

}  // namespace vantelo
