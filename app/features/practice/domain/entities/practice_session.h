#pragma once

// The practice session: what the practice workspace is doing with the open pack. An immutable
// value; every change builds a new one with copyWith.

#include <QString>
#include <QtGlobal>
#include <optional>

namespace vantelo {

// What the workspace is doing (declaration order matters: it is the order of the mode tabs).
enum class PracticeMode { solo, compare, follow };

// How the loop range is used. The name is what the pack stores in `lastLoopMode`.
enum class PracticeLoopMode { none, ab, eightCount };

QString practiceLoopModeName(PracticeLoopMode mode);
// "none", "ab", "eightCount"; anything else answers nothing.
std::optional<PracticeLoopMode> practiceLoopModeFromName(const QString& name);

// A loop range A..B in milliseconds of the reference video, compared by value.
struct LoopRange {
  qint64 startMs = 0;
  qint64 endMs = 0;
  friend bool operator==(const LoopRange&, const LoopRange&) = default;
};

// Optional arguments of PracticeSession::copyWith. An absent member keeps the field; a set clear
// flag makes the field absent and wins over a value given for the same field.
struct PracticeSessionChange {
  std::optional<PracticeMode> mode;
  std::optional<PracticeLoopMode> loopMode;
  std::optional<qint64> startMs;
  std::optional<qint64> endMs;
  std::optional<QString> slotId;
  std::optional<bool> mirrored;
  std::optional<qint64> positionMs;
  std::optional<double> speed;
  bool clearStart = false;
  bool clearEnd = false;
  bool clearSlot = false;
};

struct PracticeSession {
  PracticeMode mode = PracticeMode::solo;
  PracticeLoopMode loopMode = PracticeLoopMode::none;
  std::optional<qint64> startMs;
  std::optional<qint64> endMs;
  std::optional<QString> slotId;
  bool mirrored = false;
  qint64 positionMs = 0;
  double speed = 1.0;

  PracticeSession copyWith(const PracticeSessionChange& change) const;

  // The active loop range: loop mode not `none`, both marks present and 0 <= A < B.
  std::optional<LoopRange> activeLoopRange() const;

  friend bool operator==(const PracticeSession&, const PracticeSession&) = default;
};

}  // namespace vantelo
