#pragma once

// The practice workspace for one dance pack, without any widget: it opens the pack's reference
// video, restores where the dancer left off, and runs play/pause with a preparation countdown,
// A–B loops, scrubbing, mirroring, zoom focus, fullscreen and the keyboard shortcuts. Progress
// (position, speed, loop, slot, mirror) is written back to the pack about once a second while
// playing and when leaving.
//
// The controller owns the state, the generation counters and the flows, and publishes one
// PracticeState: `changed` when the controls have to be built again, `ticked` when the transport
// areas repaint. The practice view draws that state and reports intents; the screen widget wires
// the two in one place. Features beyond the transport are parts (PracticePart) that the
// controller owns and that see it only as a PracticeWorkspace.
//
// The operations live in one source file per concern:
//   practice_controller.cpp            construction, lifecycle, disposal, notices, state, parts
//   practice_controller_open.cpp       opening, relocation of a missing video
//   practice_controller_persist.cpp    progress write-back
//   practice_controller_transport.cpp  play/pause, preparation countdown, resume, frame step
//   practice_controller_loop.cpp       the primary tick, returns to A, marks, loop range, scrubbing
//   practice_controller_controls.cpp   keys, chrome, fullscreen, mirror, sound, loop switch,
//                                      preparation time, zoom focus
//
// Every asynchronous operation takes QPointer<PracticeController> before its first suspension
// and returns when the controller is gone after each co_await; the generation counters
// (_playToken, _loopToken, _prepToken, _noticeToken) decide which of several overlapping
// requests still counts.

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "core/ports/media_player_factory.h"
#include "features/comparison/video_focus.h"
#include "features/media_library/domain/entities/dance_pack.h"
#include "features/practice/application/services/playback_coordinator.h"
#include "features/practice/domain/entities/practice_session.h"
#include "features/practice/presentation/controller/practice_beats_services.h"
#include "features/practice/presentation/controller/practice_state.h"
#include "features/practice/presentation/controller/practice_workspace.h"
#include "features/practice/presentation/view_models/practice_view_model.h"

class QWidget;

namespace vantelo {

class ChannelRegistry;
class MediaPlayerController;
class PracticeBeats;
class PracticeClock;
class PracticeCompare;
class PracticeFollow;
class TakeRepository;
class PracticeSlots;
class PracticeSpeed;
class PracticeTraining;
class PracticeAngles;
class PracticeProgress;
class PracticeAnnotations;
class PracticeGhost;
class PracticeWaveform;

// What the opening screen hands over (the library: resume when the pack was started; the import
// screen: no resume).
struct PracticeScreenConfig {
  QString packId;
  bool resume = false;
  MediaPlayerControllerFactory primaryPlayerFactory;
  MediaPlayerControllerFactory comparePlayerFactory;
};

// The services the workspace works with, given by whoever opens it.
struct PracticeServices {
  // The pack repository: the stored pack (synchronously from its index), a durable write that
  // fails on a write error, and the attachment of a new main video.
  std::function<std::optional<DancePack>(const QString& packId)> packById;
  std::function<QCoro::Task<void>(DancePack pack)> upsertPack;
  std::function<QCoro::Task<DancePack>(QString packId, QString path)> relocateMainVideo;
  // The file-open dialog for one practice video; none when cancelled.
  std::function<QCoro::Task<std::optional<QString>>(QWidget* context)> pickPracticeVideo;
  // Named channels (the host's key monitor, which the screen listens to); may be null.
  ChannelRegistry* channels = nullptr;
  // The second video of a comparison: copied in and checked, or cleared (the compare part).
  std::function<QCoro::Task<DancePack>(QString packId, QString path, std::function<QCoro::Task<void>(QString)> validate)>
      attachCompareVideo;
  std::function<QCoro::Task<DancePack>(QString packId)> clearCompareVideo;
  // Camera angles and annotations: the repository's attachment of an extra angle (answers the
  // pack with it appended), and the file-save dialog writing bytes under a suggested name and
  // type (the written path; none when cancelled).
  std::function<QCoro::Task<DancePack>(QString label, QString packId, QString path)> attachAngle;
  std::function<QCoro::Task<std::optional<QString>>(QString name, QString type, QByteArray bytes)> saveFile;
  // The beats part's tempo analysis and beat-file dialog.
  PracticeBeatsServices beats;
  // Takes against the reference: the take repository (may be null).
  TakeRepository* takeRepository = nullptr;
  // Follow mode's take store; none: the workspace has no follow mode.
  std::shared_ptr<TakeRepository> takes;
  // The take history's storage figure ("12.3 MB"); none: plain bytes.
  std::function<QString(qint64 bytes)> formatBytes;
  // The timeline's sound envelope of a video (the waveform part); none: no waveform.
  std::function<QCoro::Task<AudioEnvelope>(QString videoPath)> waveform;
};

class PracticeController : public QObject, public PracticeWorkspace {
  Q_OBJECT

 public:
  // `clock` must outlive the controller (PracticeClock::system() in the program).
  PracticeController(PracticeScreenConfig config, PracticeServices services, PracticeClock& clock,
                     QObject* parent = nullptr);
  ~PracticeController() override;

  // --- The published state ---
  const PracticeState& state() const { return _state; }

  // --- Reading the workspace (tests and the shell) ---
  const PracticeScreenConfig& config() const { return _config; }
  const QString& referencePath() const { return _referencePath; }
  bool opening() const { return _opening; }
  bool ready() const { return _ready; }
  const std::optional<QString>& openError() const { return _openError; }
  const std::optional<QString>& notice() const { return _notice; }
  bool loopArmed() const { return _loopArmed; }
  int prepRemaining() const { return _prepRemaining; }
  std::optional<qint64> scrubPreview() const { return _scrubPreview; }
  bool resumeAfterScrub() const { return _resumeAfterScrub; }
  int playToken() const { return _playToken; }
  int loopToken() const { return _loopToken; }
  bool mirrorView() const { return _mirrorView; }
  bool chromeHidden() const { return _chromeHidden; }
  bool fullscreen() const { return _fullscreen; }
  bool fullscreenInEffect() const { return _fullscreen && _ready && !_openError; }
  int uiTickCount() const { return _uiTick; }
  const QString& compareListen() const { return _compareListen; }
  PracticeMode mode() const { return _vm.session().mode; }
  bool persistPending() const { return _persistPending; }
  PracticeSpeed* speedPart() const { return _speedPart; }
  PracticeSlots* slotsPart() const { return _slotsPart; }
  PracticeTraining* trainingPart() const { return _trainingPart; }
  PracticeCompare* comparePart() const { return _comparePart; }
  PracticeFollow* followPart() const { return _followPart; }
  // The mode tabs' switch: the comparison part's mode change with follow mode's camera entered
  // and left around it; refused while a take waits for its save to be retried.
  QCoro::Task<void> chooseMode(PracticeMode next);
  // A take of the history or the review on the right of the comparison (leaving follow mode).
  QCoro::Task<void> compareTake(QString takeId);
  PracticeAngles* anglesPart() const { return _anglesPart; }
  PracticeProgress* progressPart() const { return _progressPart; }
  PracticeAnnotations* annotationsPart() const { return _annotationsPart; }
  PracticeGhost* ghostPart() const { return _ghostPart; }
  PracticeWaveform* waveformPart() const { return _waveformPart; }

  // Takes a part made on this workspace; its hooks run after those of the parts made before it.
  // The controller makes its own parts so; features built elsewhere (and tests) add theirs.
  void addPart(std::unique_ptr<PracticePart> part);

  // Dialogs, sheets and snack bars are shown over this widget (the screen); none without it.
  void setDialogParent(QWidget* parent) { _dialogParent = parent; }

  // --- Lifecycle ---
  // After the first frame: the pack opens (once).
  void start();
  QCoro::Task<void> bootstrap(bool chooseFile = false);
  QCoro::Task<void> leavePractice();
  // A back request leaves fullscreen first, else leaves the practice.
  void handleBackRequest();
  // Hidden or suspended is the background (the screen reports a hidden or minimised window as
  // hidden); a window that merely lost the focus (inactive) is not, and is ignored.
  void didChangeAppLifecycleState(Qt::ApplicationState state);
  // Whether the last lifecycle report was the background.
  bool inBackground() const { return _inBackground; }

  // --- Transport, loops, scrubbing ---
  QCoro::Task<void> stepFrame(int direction);
  QCoro::Task<void> markA();
  QCoro::Task<void> markB();
  QCoro::Task<void> clearAb();
  QCoro::Task<void> editLoopRange();
  void beginScrub();
  void previewScrub(qint64 positionMs);
  QCoro::Task<void> endScrub(qint64 positionMs);

  // --- Layout controls and keys ---
  void toggleChrome();
  void toggleFullscreen();
  void toggleMirror();
  QCoro::Task<void> toggleSound();
  QCoro::Task<void> setLoopSwitch(bool on);
  QCoro::Task<void> setPreparationSeconds(int seconds);
  std::optional<VideoFocus> referenceFocus() const;
  QCoro::Task<void> saveVideoFocus(std::optional<VideoFocus> focus);
  // "space", "comma" or "period": true when something used the key.
  bool dispatchPracticeKey(const QString& name);
  void schedulePersist();

  // --- PracticeWorkspace ---
  MediaPlayerController* primary() const override { return _primary.get(); }
  qint64 primaryPositionMs() const override;
  qint64 primaryDurationMs() const override;
  PracticeViewModel& viewModel() override { return _vm; }
  const PracticeSession& session() const override { return _vm.session(); }
  std::optional<LoopRange> activeLoopRange() const override { return _vm.session().activeLoopRange(); }
  QCoro::Task<void> togglePlay() override;
  QCoro::Task<void> pausePlayers() override;
  QCoro::Task<void> seekReference(qint64 positionMs) override;
  QCoro::Task<void> setSpeed(double speed, bool keepTraining = false) override;
  bool transportBusy() const override { return _transportBusy; }
  bool loopReturning() const override { return _loopReturning; }
  bool recordingActive() const override;
  int beginTransportRequest() override;
  bool transportRequestCurrent(int token) const override;
  void endTransportRequest(int token) override;
  void cancelPreparation() override;
  void cancelTraining() override;
  PracticeFollowers followers() const override;
  const PlaybackCoordinator& coordinator() const override { return _coordinator; }
  std::unique_ptr<MediaPlayerController> makeFollowerPlayer() override;
  const std::optional<DancePack>& pack() const override { return _pack; }
  void replacePack(const DancePack& pack) override { _pack = pack; }
  std::optional<DancePack> storedPack() const override;
  bool canWritePack() const override { return bool(_services.upsertPack); }
  QCoro::Task<void> writePack(DancePack pack) override;
  // Takes against the reference.
  // The comparison's take store: the one given for it, else follow mode's.
  TakeRepository* takeRepository() const override {
    return _services.takeRepository ? _services.takeRepository : _services.takes.get();
  }
  QCoro::Task<bool> relocateReference(QString message) override;
  void setStageMirror(bool mirrored) override;
  // The review and history sheets deleted a take: the comparison and the ghost let go of it.
  QCoro::Task<void> takeDeleted(QString takeId);
  QCoro::Task<void> persistProgress(bool force = false) override;
  void flash(const QString& text) override;
  void snack(const QString& text) override;
  void requestRepaint() override { bumpUiTick(); }
  void requestRebuild() override { rebuild(); }
  PracticeClock& clock() const override { return _clock; }
  QWidget* dialogParent() const override { return _dialogParent.data(); }
  // Modes and the comparison's settings (the compare part).
  void setCompareListen(const QString& listen) override { _compareListen = listen; }
  double compareOffsetSec() const override { return _compareOffsetSec; }
  void setCompareOffsetSec(double seconds) override { _compareOffsetSec = seconds; }
  int beginModeChange(bool holdTransport) override;
  QCoro::Task<void> resumePlayers(int token) override { return _resumePlayers(token); }
  QString currentReferencePath() const override { return _referencePath; }
  void referenceSwitched(const QString& path) override;
  std::optional<qint64> scrubPreviewMs() const override { return _scrubPreview; }
  void flashFor(const QString& text, std::chrono::milliseconds duration) override;
  QCoro::Task<void> storeActiveSlotBounds() override;
  PracticeBeats* beatsPart() const { return _beatsPart; }

 Q_SIGNALS:
  // Structural change (body, mode, pack, layout switches): the controls are built again.
  void changed();
  // The transport, timeline, notice, preparation overlay and control areas repaint.
  void ticked();
  // The practice was left properly (progress written); the screen closes.
  void leftPractice();

 private:
  bool mounted() const { return !_disposed; }
  void makeParts();
  // Follow mode's part, when the workspace has a take store.
  void makeFollowPart();
  // A follow take whose save failed keeps the dancer on the screen and in follow mode.
  bool followBlocksLeaving() const;
  // The take history opens, is shown or deletes a take.
  bool followHistoryBusy() const;
  // The pack is open: its takes are loaded, and a session left in follow mode gets its camera.
  void startFollowOnOpen();
  const std::vector<std::unique_ptr<PracticePart>>& parts() const { return _parts; }
  void publish();
  void bumpUiTick();
  void rebuild();
  QCoro::Task<void> _noticeExpiry(int token, std::chrono::milliseconds duration);
  QCoro::Task<void> _persistLater(int token);

  QCoro::Task<void> _openPractice(bool chooseFile);
  QCoro::Task<bool> _relocateMissingPackVideo(QString message);

  void _onPrimaryTick();
  // Hands the loop to the primary while it plays alone (it returns from B to A by itself).
  void _syncSeamlessLoop(std::optional<LoopRange> range);
  // The position the tick's return compares with B: B itself once the loop's last frame shows.
  qint64 _loopWrapPositionMs(qint64 positionMs, const std::optional<LoopRange>& range) const;
  QCoro::Task<void> _returnToLoopStart(qint64 targetMs);
  static QCoro::Task<void> loopReturnFailed(QPointer<PracticeController> self);
  QCoro::Task<void> _resumePlayers(int token);
  // The parts' count-ins before a start (or a loop pass); false when one was cancelled, the
  // workspace closed or `stillWanted` (when given) says no more.
  QCoro::Task<bool> _runLeadIns(bool loopPass, ContinuationCheck stillWanted = {});
  static QCoro::Task<void> pauseThenNotice(QPointer<PracticeController> self, QString notice);
  // The parts learn that the players were stopped or paused.
  void interruptPlayback();
  // Writes the session's marks into the active slot (or removes them with `clear`).
  QCoro::Task<void> updateActiveSlotBounds(bool clear);
  // The pack with the progress fields of this workspace written onto `base`.
  DancePack progressPack(const DancePack& base) const;
  // The continuation check of a play request with `token`.
  ContinuationCheck tokenCheck(int token);

  PracticeScreenConfig _config;
  PracticeServices _services;
  PracticeClock& _clock;
  PlaybackCoordinator _coordinator;
  QPointer<QWidget> _dialogParent;
  PracticeState _state;

  // Core and lifecycle
  std::unique_ptr<MediaPlayerController> _primary;
  PracticeViewModel _vm;
  std::optional<DancePack> _pack;
  QString _referencePath;
  bool _opening = false;
  bool _ready = false;
  bool _inBackground = false;
  std::optional<QString> _openError;
  bool _persistPending = false;
  int _persistToken = 0;
  std::optional<QString> _notice;
  int _noticeToken = 0;
  int _uiTick = 0;
  std::optional<qint64> _lastUiTickAt;  // steady microseconds
  std::optional<std::pair<bool, bool>> _lastPlaybackStatus;
  bool _disposed = false;
  bool _started = false;

  // Transport and preparation
  bool _transportBusy = false;
  int _playToken = 0;
  int _prepToken = 0;
  int _prepRemaining = 0;
  // A count-in runs (also in its lead before "5" shows): a press cancels it.
  bool _leadInRunning = false;

  // Scrubbing and loops
  std::optional<qint64> _scrubPreview;
  bool _resumeAfterScrub = false;
  int _scrubToken = 0;
  // The pausing started when the drag began; empty counts as already completed.
  std::optional<QCoro::Task<void>> _scrubPause;
  bool _loopReturning = false;
  bool _loopArmed = false;
  int _loopToken = 0;
  // The loop last handed to the primary to keep by itself.
  std::optional<SeamlessLoop> _seamlessLoop;

  // Layout
  bool _mirrorView = false;
  std::optional<qint64> _lastMirrorTapAt;  // steady microseconds
  bool _chromeHidden = false;
  bool _fullscreen = false;

  // Audio choice ("left", "right", "mute") and offset of the comparison; the solo workspace's
  // sound switch uses "left" / "mute".
  QString _compareListen = QStringLiteral("left");
  double _compareOffsetSec = 0.0;

  // The parts, in the order their hooks run; the typed pointers name the ones the transport
  // itself works with. Last: they go before the state they work on.
  std::vector<std::unique_ptr<PracticePart>> _parts;
  PracticeSpeed* _speedPart = nullptr;
  PracticeSlots* _slotsPart = nullptr;
  PracticeTraining* _trainingPart = nullptr;
  PracticeCompare* _comparePart = nullptr;
  PracticeFollow* _followPart = nullptr;
  PracticeAngles* _anglesPart = nullptr;
  PracticeProgress* _progressPart = nullptr;
  PracticeAnnotations* _annotationsPart = nullptr;
  PracticeBeats* _beatsPart = nullptr;
  PracticeGhost* _ghostPart = nullptr;
  PracticeWaveform* _waveformPart = nullptr;
};

}  // namespace vantelo
