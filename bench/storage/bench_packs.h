/*
 * Builds deterministic packs in memory, so that runs of the benchmarks work on the same content.
 * One function fills a single pack from its index, and the other collects packs 0 to count - 1
 * into a list; neither touches the disk, and the paths are only text.
 */
#pragma once

// A realistic pack for the index benchmarks: 5 slots, 20 annotations, 10 beat segments, 3 angles.

#include "features/media_library/domain/entities/dance_pack.h"

namespace vantelo::bench {

// Only the pack's id, title, paths and times depend on i; slot, angle and annotation ids repeat
// from pack to pack.
inline DancePack benchPack(int i) {
  const QString id = QStringLiteral("pack_%1").arg(1717171717171LL + i);
  const QString videos = QStringLiteral("/home/dancer/Documents/vantelo/pack_videos/");
  DancePack p;
  p.id = id;
  p.title = QStringLiteral("练习舞段 %1").arg(i);
  p.videoPath = videos + id + QStringLiteral(".mp4");
  p.createdAt = DateTime::fromMicros(1717171717171000LL + i * 1000LL);
  p.updatedAt = DateTime::fromMicros(1717171717171000LL + i * 1000LL + 123456);
  for (int s = 0; s < 5; ++s) {
    PracticeSlot slot;
    slot.id = QStringLiteral("slot_%1").arg(1717171717171LL + s);
    slot.name = QStringLiteral("第%1段").arg(s + 1);
    slot.aMs = s * 8000;
    slot.bMs = s * 8000 + 7500;
    // Slots 0, 2 and 4 set a speed and the others keep the default, so both forms occur in the
    // data.
    if (s % 2 == 0) slot.speed = 0.75;
    p.slots.append(slot);
  }
  p.lastSpeed = 0.8;
  p.lastPositionMs = 12345;
  p.lastLoopMode = QStringLiteral("ab");
  p.muted = false;
  p.coverPath = QStringLiteral("/home/dancer/Documents/vantelo/pack_covers/") + id + QStringLiteral(".jpg");
  p.tags = QStringList{QStringLiteral("本地")};
  p.beats.bpm = 118.5;
  p.beats.count1Ms = 480;
  p.beats.method = QStringLiteral("local.energy_bpm");
  // Segments join end to end: the last, b = 9, runs from 112.5 to 125 and alone has its final flag
  // true.
  for (int b = 0; b < 10; ++b) p.beats.segments.append(BeatSegment{b, b * 12.5, b * 12.5 + 12.5, b == 9});
  for (int a = 0; a < 3; ++a) {
    const QString angleId = QStringLiteral("angle_%1").arg(1717171717200LL + a);
    p.angles.append(PackAngle{angleId, QStringLiteral("机位 %1").arg(a + 1), videos + id + u'_' + angleId + ".mp4"});
  }
  // The kinds cycle through seven entries, so n = 19 takes entry 5.
  for (int n = 0; n < 20; ++n) {
    p.annotations.append(PracticeAnnotation(QStringLiteral("ann_%1").arg(1717171717300LL + n),
                                            kAllAnnotationKinds[n % 7], n * 3000, n * 3000 + 2500,
                                            QStringLiteral("注释 %1").arg(n)));
  }
  return p;
}

inline QList<DancePack> benchPacks(int count) {
  QList<DancePack> packs;
  for (int i = 0; i < count; ++i) packs.append(benchPack(i));
  return packs;
}

}  // namespace vantelo::bench
