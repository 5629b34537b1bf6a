#pragma once

// What a feature part of the practice workspace may use of it, and what every part offers back.
//
// The controller implements PracticeWorkspace and owns the parts; a part is given the workspace
// once, at construction, and reaches the player, the session, the pack and the transport only
// through it. The controller in turn calls the part's hooks below at fixed points of its flows
// (the primary tick, a stop of the players, leaving, a practice key, the followers of a start,
// the progress write, building the published state), so a new part needs a new class and one
// line where the controller makes its parts, but no new plumbing.

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "features/media_library/domain/entities/dance_pack.h"
#include "features/practice/application/services/playback_coordinator.h"
#include "features/practice/domain/entities/practice_session.h"

class QWidget;

namespace vantelo {

class MediaPlayerController;
class PracticeClock;
class PracticeViewModel;
class TakeRepository;
struct PracticeState;

// The players that follow the reference, as the parts that own them describe them: each with
// the mapping of a primary position to its own and the speed its take was recorded at.
struct PracticeFollowers {
  MediaPlayerController* secondary = nullptr;
  FollowerPositionMapping secondaryPosition;
  std::optional<double> secondaryReferenceSpeed;
  MediaPlayerController* ghost = nullptr;
  FollowerPositionMapping ghostPosition;
  std::optional<double> ghostReferenceSpeed;
};

class PracticeWorkspace {
 public:
  virtual ~PracticeWorkspace() = default;

  // --- The reference player and the session ---
  virtual MediaPlayerController* primary() const = 0;
  // The primary's position and duration in whole milliseconds (0 without a player).
  virtual qint64 primaryPositionMs() const = 0;
  virtual qint64 primaryDurationMs() const = 0;
  virtual PracticeViewModel& viewModel() = 0;
  virtual const PracticeSession& session() const = 0;
  virtual std::optional<LoopRange> activeLoopRange() const = 0;

  // --- Transport ---
  // Play/pause as the play button does (with the preparation countdown before a start).
  virtual QCoro::Task<void> togglePlay() = 0;
  // Stops every player of the mode.
  virtual QCoro::Task<void> pausePlayers() = 0;
  virtual QCoro::Task<void> seekReference(qint64 positionMs) = 0;
  // The speed of every player; `keepTraining` keeps a running training run going.
  virtual QCoro::Task<void> setSpeed(double speed, bool keepTraining = false) = 0;
  virtual bool transportBusy() const = 0;
  virtual bool loopReturning() const = 0;
  virtual bool recordingActive() const = 0;
  // A part's own transport request (a speed or offset change): the play token moves on, the
  // transport shows busy, and the answer is the request's token. Ending it clears the busy state
  // only while the request is still the current one.
  virtual int beginTransportRequest() = 0;
  virtual bool transportRequestCurrent(int token) const = 0;
  virtual void endTransportRequest(int token) = 0;
  virtual void cancelPreparation() = 0;
  virtual void cancelTraining() = 0;
  virtual PracticeFollowers followers() const = 0;
  virtual const PlaybackCoordinator& coordinator() const = 0;
  // A new player for a video that follows the reference (a take, a second video, the ghost);
  // null when the workspace was given no factory for them.
  virtual std::unique_ptr<MediaPlayerController> makeFollowerPlayer() = 0;

  // --- The pack ---
  // The workspace's copy of the pack, replaced by every write it makes.
  virtual const std::optional<DancePack>& pack() const = 0;
  virtual void replacePack(const DancePack& pack) = 0;
  // The pack as the repository holds it now (else the copy).
  virtual std::optional<DancePack> storedPack() const = 0;
  virtual bool canWritePack() const = 0;
  // A durable write of the pack; fails on a write error and leaves the copy alone.
  virtual QCoro::Task<void> writePack(DancePack pack) = 0;
  virtual QCoro::Task<void> persistProgress(bool force = false) = 0;

  // --- Notices, repaint, time, dialogs ---
  virtual void flash(const QString& text) = 0;
  virtual void snack(const QString& text) = 0;
  // The transport areas repaint (published as `ticked`).
  virtual void requestRepaint() = 0;
  // Structural change: the controls are built again (published as `changed`).
  virtual void requestRebuild() = 0;
  virtual PracticeClock& clock() const = 0;
  // Where dialogs and sheets are shown; may be null (then none is shown).
  virtual QWidget* dialogParent() const = 0;

  // --- Modes and the comparison's settings (the compare part works with these) ---
  // Which side is heard in comparison ("left", "right", "mute"; the solo sound switch uses
  // "left" / "mute") and the second video's offset in seconds; both go into the progress write.
  virtual const QString& compareListen() const {
    static const QString left = QStringLiteral("left");
    return left;
  }
  virtual void setCompareListen(const QString& listen) { Q_UNUSED(listen); }
  virtual double compareOffsetSec() const { return 0.0; }
  virtual void setCompareOffsetSec(double seconds) { Q_UNUSED(seconds); }
  // A mode change as a transport request: a drag in progress and a running return to A are
  // abandoned and the play token moves on (the answer). With `holdTransport` the transport shows
  // busy and the loop is disarmed until endTransportRequest.
  virtual int beginModeChange(bool holdTransport) {
    Q_UNUSED(holdTransport);
    return 0;
  }
  // Starts every player of the mode again for the request `token` (its own notice on failure).
  virtual QCoro::Task<void> resumePlayers(int token) {
    Q_UNUSED(token);
    co_return;
  }
  // The progress write within the next second (one pending at a time).
  virtual void schedulePersist() {}
  // --- The reference video (camera angles, annotations) ---
  // The file the primary shows.
  virtual QString currentReferencePath() const { return {}; }
  // The primary now shows `path` (another camera angle of the pack): the workspace takes it as
  // its reference and every part hears of it (referenceChanged).
  virtual void referenceSwitched(const QString& path) { Q_UNUSED(path); }
  // --- Used by the beats part ---
  // The position a timeline drag shows while the dancer drags (absent otherwise).
  virtual std::optional<qint64> scrubPreviewMs() const { return std::nullopt; }
  // A notice that stays for `duration` instead of the usual time.
  virtual void flashFor(const QString& text, std::chrono::milliseconds duration) {
    Q_UNUSED(duration);
    flash(text);
  }
  // The session's loop range and speed into the active slot, stored (nothing without one).
  virtual QCoro::Task<void> storeActiveSlotBounds() { co_return; }
  // --- Takes against the reference (the compare part) ---
  // The take repository; null when the workspace was given none.
  virtual TakeRepository* takeRepository() const { return nullptr; }
  // The relocation dialog for the pack's missing main video with `message`; true when the pack
  // now has a video that exists.
  virtual QCoro::Task<bool> relocateReference(QString message) {
    Q_UNUSED(message);
    co_return false;
  }
  // The stage's mirror set to `mirrored` (the picture follows at once).
  virtual void setStageMirror(bool mirrored) { Q_UNUSED(mirrored); }
};

class PracticePart : public QObject {
  Q_OBJECT

 public:
  PracticePart(PracticeWorkspace& workspace, QObject* parent = nullptr) : QObject(parent), _workspace(workspace) {}

  // The primary ticked; the session holds the new position. Runs before the loop check.
  virtual void primaryTicked() {}
  // The transport paused or stopped the players.
  virtual void playbackInterrupted() {}
  // A part's own transport request began (a speed or offset change is being applied).
  virtual void transportRequested() {}
  // A count-in before a start (or, with `loopPass`, before a loop pass starts again at A): the
  // real-time length of one of its four counts, or nothing when the part wants none. The
  // transport runs it like the preparation countdown (a press during it cancels it) and calls
  // leadInCount with 5, 6, 7 and 8 a little ahead of their beats, with the real-time delay from
  // the call to the beat, so that the click can be placed on the beat exactly.
  virtual std::optional<std::chrono::microseconds> leadInBeat(bool loopPass) const {
    Q_UNUSED(loopPass);
    return std::nullopt;
  }
  virtual void leadInCount(int count, double delayMs) {
    Q_UNUSED(count);
    Q_UNUSED(delayMs);
  }
  // After "8", as far ahead of the start's beat as the counts were: the real-time delay from the
  // call to the beat on which playback starts.
  virtual void leadInStart(double delayMs) { Q_UNUSED(delayMs); }
  // A start from the paused state with no count-in: playback is asked to start right after, or
  // as much later as the longest wait a part answers (a few milliseconds, so that a click due
  // with the start can be handed over in time).
  virtual std::chrono::milliseconds startingWithoutLeadIn() { return std::chrono::milliseconds{0}; }
  // The dancer leaves the screen or the program loses the foreground: what runs stops.
  virtual void stopActivities() {}
  // A practice key other than space ("comma", "period"); true when the part used it.
  virtual bool handleKey(const QString& name) {
    Q_UNUSED(name);
    return false;
  }
  // While true the loop does not return to A at B: the part ends the stretch itself.
  virtual bool holdsLoop() const { return false; }
  virtual bool recordingActive() const { return false; }
  virtual void addFollowers(PracticeFollowers& followers) const { Q_UNUSED(followers); }
  // The part's fields of the progress write (merged over the stored pack with the workspace's).
  virtual void addProgress(DancePackChange& change) const { Q_UNUSED(change); }
  // The part's section of the published state.
  virtual void describe(PracticeState& state) const { Q_UNUSED(state); }
  // The primary shows another video of the pack now (an angle switch). A part holding something
  // tied to the old video lets go of it here: a take compared against the old reference no
  // longer applies and is dropped.
  virtual void referenceChanged() {}
  // True while the part puts another video into the primary (an angle switch): a player error
  // meanwhile is the part's to handle (it goes back to the video shown before), not a reason
  // for the workspace's error page.
  virtual bool opensReference() const { return false; }

 protected:
  PracticeWorkspace& workspace() const { return _workspace; }

 private:
  PracticeWorkspace& _workspace;
};

}  // namespace vantelo
