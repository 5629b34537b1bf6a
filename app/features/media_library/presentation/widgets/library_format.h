#pragma once

// Texts of the library cards: positions, sizes, speeds and the status line of a pack.

#include <QString>

namespace vantelo {

struct DancePack;

// Whole minutes and the seconds within the minute, each two digits: 83 500 → "01:23",
// 3 725 000 → "62:05" (minutes do not wrap).
QString formatPositionMs(qint64 ms);
// "512 B", "1.5 KB", "12.3 MB".
QString formatBytes(qint64 bytes);
// A speed in its shortest exact decimal form, always with a decimal point: 1.0, 0.75, 1.25.
QString formatSpeed(double speed);

enum class PackCardState { missingVideo, fresh, started };

// Started: a saved position of at least 1 ms or a saved slot.
bool isStarted(const DancePack& pack);
// The state of a card; `videoExists` is looked up by the caller on the file system.
PackCardState cardState(const DancePack& pack, bool videoExists);
QString statusText(const DancePack& pack, PackCardState state);
QString actionWord(PackCardState state);
// The placeholder text of a card without a cover: its first two tags, or "暂无封面".
QString coverPlaceholderText(const DancePack& pack);

}  // namespace vantelo
