#pragma once

// The tap pad's arithmetic: the dancer taps along with the beat, and the tempo is the median of
// the steady intervals among the last sixteen taps. A pause of more than 2.5 s starts a new
// series; too few steady intervals, or a median outside 250 … 1200 ms, leave the tempo shown so
// far alone and say why.

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace vantelo {

class TapTempo {
 public:
  static constexpr qint64 kRestartAfterMs = 2500;
  static constexpr int kMaxTaps = 16;
  static constexpr int kMinTaps = 4;

  // One tap at a monotonic time in milliseconds. True when it found a tempo (the number field
  // then takes it).
  bool tap(qint64 nowMs);
  // "重测点拍": the series and the tempo go.
  void reset();

  const QList<qint64>& taps() const { return _taps; }
  std::optional<double> shownTempo() const { return _shownTempo; }
  // The analysis filled in a tempo.
  void showTempo(double bpm) { _shownTempo = bpm; }
  const std::optional<QString>& hint() const { return _hint; }
  void setHint(QString hint) { _hint = std::move(hint); }

 private:
  QList<qint64> _taps;
  std::optional<double> _shownTempo;
  std::optional<QString> _hint;
};

}  // namespace vantelo
