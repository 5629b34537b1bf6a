#pragma once

// Holds the current practice session. Every operation except updatePlayback replaces the session
// and emits changed(); updatePlayback replaces it silently, because it runs on every player tick.

#include <QObject>
#include <optional>

#include "features/practice/domain/entities/practice_session.h"

namespace vantelo {

struct DancePack;

// The session a pack opens with (resume: continue at the stored position and speed).
PracticeSession sessionFromPack(const DancePack& pack, bool resume);

class PracticeViewModel : public QObject {
  Q_OBJECT

 public:
  explicit PracticeViewModel(QObject* parent = nullptr) : QObject(parent) {}

  const PracticeSession& session() const { return _session; }

  void restore(const PracticeSession& session);
  void restoreFromPack(const DancePack& pack, bool resume);
  void setMode(PracticeMode mode);
  void setMirror(bool mirrored);
  // Enabled: the loop mode becomes `mode`. Disabled: it becomes `none` only when it is `mode`.
  void setLoop(PracticeLoopMode mode, bool enabled);
  void setStart(std::optional<qint64> ms);
  void setEnd(std::optional<qint64> ms);
  void setSlot(std::optional<QString> slotId);
  // A = ms; keeps B (and loops A-B) only while A < B. A negative time is an ArgumentError.
  void markStart(qint64 ms);
  // B = ms and loop A-B; requires A before it ("B must follow A").
  void markEnd(qint64 ms);
  void clearLoop();
  void enableEightCount(qint64 startMs, qint64 endMs);
  // The loop start to jump to: when mayWrap, a range is active and positionMs >= its end.
  std::optional<qint64> loopSeekTarget(qint64 positionMs, bool mayWrap) const;
  void updatePlayback(qint64 positionMs, double speed);

 Q_SIGNALS:
  void changed();

 private:
  void replace(const PracticeSession& next);

  PracticeSession _session;
};

}  // namespace vantelo
