#pragma once

// The practice workspace for one dance pack: opens the pack's reference video, restores where
// the dancer left off, and offers play/pause with a preparation countdown, A–B loops, scrubbing,
// speed, mirroring, zoom, fullscreen and the keyboard shortcuts. Progress (position, speed, loop,
// slot, mirror) is written back to the pack about once a second while playing and when leaving.
//
// The screen is one class whose operations live in one source file per feature:
//   practice_screen.cpp            construction, lifecycle, disposal, notice line, repaint counters
//   practice_screen_open.cpp       opening, relocation of a missing video, the error page
//   practice_screen_persist.cpp    progress write-back
//   practice_screen_transport.cpp  play/pause, preparation countdown, resume, frame step
//   practice_screen_loop.cpp       the primary tick, returns to A, marks, loop range sheet, scrubbing
//   practice_screen_speed.cpp      speed changes
//   practice_screen_keys.cpp       in-app and host key paths
//   practice_screen_layout.cpp     the practice layout, mirror/sound/loop/preparation controls, zoom
//
// Every asynchronous operation takes QPointer<PracticeScreen> before its first suspension and
// returns when the screen is gone after each co_await; the generation counters (_playToken,
// _loopToken, _prepToken) decide which of several overlapping requests still counts.

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/ports/media_player_factory.h"
#include "features/comparison/video_focus.h"
#include "features/media_library/domain/entities/dance_pack.h"
#include "features/practice/application/services/playback_coordinator.h"
#include "features/practice/domain/entities/practice_session.h"
#include "features/practice/presentation/view_models/practice_view_model.h"
#include "ui/widgets/navigator.h"

class QStackedLayout;
class QKeyEvent;

namespace vantelo {

class ChannelRegistry;
class MediaPlayerController;
class PracticeLayoutView;
class PracticeSlots;
class PracticeTraining;

// What the opening screen hands over (the library: resume when the pack was started; the import
// screen: no resume).
struct PracticeScreenConfig {
  QString packId;
  bool resume = false;
  MediaPlayerControllerFactory primaryPlayerFactory;
  MediaPlayerControllerFactory comparePlayerFactory;
};

// The services the screen works with, given by whoever opens it.
struct PracticeServices {
  // The pack repository: the stored pack (synchronously from its index), a durable write that
  // fails on a write error, and the attachment of a new main video.
  std::function<std::optional<DancePack>(const QString& packId)> packById;
  std::function<QCoro::Task<void>(DancePack pack)> upsertPack;
  std::function<QCoro::Task<DancePack>(QString packId, QString path)> relocateMainVideo;
  // The file-open dialog for one practice video; none when cancelled.
  std::function<QCoro::Task<std::optional<QString>>(QWidget* context)> pickPracticeVideo;
  // Named channels (the host's key monitor); may be null.
  ChannelRegistry* channels = nullptr;
};

class PracticeScreen : public QWidget, public PopGuard {
  Q_OBJECT

 public:
  PracticeScreen(PracticeScreenConfig config, PracticeServices services, QWidget* parent = nullptr);
  ~PracticeScreen() override;

  // --- State, read by the layout pieces and by tests ---
  const PracticeScreenConfig& config() const { return _config; }
  const PracticeSession& session() const { return _vm.session(); }
  PracticeViewModel& viewModel() { return _vm; }
  MediaPlayerController* primary() const { return _primary.get(); }
  const std::optional<DancePack>& pack() const { return _pack; }
  const QString& referencePath() const { return _referencePath; }
  bool opening() const { return _opening; }
  bool ready() const { return _ready; }
  const std::optional<QString>& openError() const { return _openError; }
  const std::optional<QString>& notice() const { return _notice; }
  bool transportBusy() const { return _transportBusy; }
  bool loopReturning() const { return _loopReturning; }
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
  bool recordingActive() const { return false; }  // follow recording is not part of this screen yet
  PracticeMode mode() const { return _vm.session().mode; }
  std::optional<LoopRange> activeLoopRange() const { return _vm.session().activeLoopRange(); }
  // The layout currently shown (null while opening or on the error page).
  PracticeLayoutView* layoutView() const { return _layout; }
  // The slots strip and its flows, and the training runner (practice_slots.cpp, practice_training.cpp).
  PracticeSlots* slotsPart() const { return _slotsPart; }
  PracticeTraining* trainingPart() const { return _trainingPart; }

  // PopGuard: the route is never closed directly; a back request leaves fullscreen first, else
  // runs _leavePractice.
  bool mayPop() const override;

  // --- Opening (practice_screen_open.cpp) ---
  QCoro::Task<void> _bootstrap(bool chooseFile = false);
  QCoro::Task<bool> _relocateMissingPackVideo(QString message);

  // --- Lifecycle, notice, leaving (practice_screen.cpp) ---
  void _flashAb(const QString& text);
  void _cancelPreparation();
  QCoro::Task<void> _leavePractice();
  void handleBackRequest();
  void didChangeAppLifecycleState(Qt::ApplicationState state);

  // --- Progress (practice_screen_persist.cpp) ---
  void _schedulePersist();
  QCoro::Task<void> _persistProgress(bool force = false);
  bool persistPending() const { return _persistTimer.isActive(); }

  // --- Transport (practice_screen_transport.cpp) ---
  QCoro::Task<void> _togglePlay();
  QCoro::Task<void> _pausePlayers();
  QCoro::Task<void> _resumePlayers(int token);
  QCoro::Task<void> _stepFrame(int direction);
  QCoro::Task<void> _seekReference(qint64 positionMs);

  // --- Loops and scrubbing (practice_screen_loop.cpp) ---
  void _onPrimaryTick();
  QCoro::Task<void> _returnToLoopStart(qint64 targetMs);
  QCoro::Task<void> _markA();
  QCoro::Task<void> _markB();
  QCoro::Task<void> _clearAb();
  QCoro::Task<void> _editLoopRange();
  void _beginScrub();
  void _previewScrub(qint64 positionMs);
  QCoro::Task<void> _endScrub(qint64 positionMs);

  // --- Speed (practice_screen_speed.cpp) ---
  QCoro::Task<void> _setSpeed(double speed, bool keepTraining = false);

  // --- Keys (practice_screen_keys.cpp) ---
  bool _dispatchPracticeKey(const QString& name);
  bool _onHardwareKey(const QKeyEvent& event);
  QCoro::Task<QVariant> _onNativeKey(QString method, QVariant arguments);
  static QString _keyName(int key);
  static bool _isEditingText();

  // --- Layout controls (practice_screen_layout.cpp) ---
  void _toggleChrome();
  void _toggleFullscreen();
  void _toggleMirror();
  QCoro::Task<void> _toggleSound();
  QCoro::Task<void> _setLoopSwitch(bool on);
  QCoro::Task<void> _setPreparationSeconds(int seconds);
  std::optional<VideoFocus> _referenceFocus() const;
  QCoro::Task<void> _saveVideoFocus(std::optional<VideoFocus> focus);

  // Runs a task nobody awaits; its failure is dropped (each such task reports its own errors).
  static void runDetached(QCoro::Task<void> task);

  // Positions of the primary in whole milliseconds.
  qint64 primaryPositionMs() const;
  qint64 primaryDurationMs() const;

 signals:
  // The transport, timeline, notice, preparation overlay and control areas repaint on it.
  void uiTicked();
  // Structural change (state of the body, mode, pack, layout switches): the whole body rebuilds.
  void rebuildRequested();
  // The screen asked its navigator to close it.
  void leftPractice();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  friend class PracticeLayoutView;

  bool mounted() const { return !_disposed; }
  static QCoro::Task<QVariant> nativeKeyIgnored();
  static QCoro::Task<void> pauseThenNotice(QPointer<PracticeScreen> self, QString notice);
  static QCoro::Task<void> loopReturnFailed(QPointer<PracticeScreen> self);
  // Writes the session's marks into the active slot (or removes them with `clear`).
  QCoro::Task<void> updateActiveSlotBounds(bool clear);
  void bumpUiTick();
  void rebuild();
  void rebuildBody();
  QCoro::Task<void> _openPractice(bool chooseFile);
  QWidget* _practiceError();
  // The pack with the progress fields of this screen written onto `base`.
  DancePack progressPack(const DancePack& base) const;
  // The continuation check of a play request with `token`.
  ContinuationCheck tokenCheck(int token);
  // Follower mappings (no followers in the solo workspace: the same position).
  FollowerPositionMapping comparisonMapping() const { return {}; }
  FollowerPositionMapping ghostMapping() const { return {}; }
  MediaPlayerController* ghostIfOn() const { return nullptr; }
  void _suspendBeatCues() {}
  void _cancelTraining();
  void makeSlotsAndTraining();
  void _nudgeEightWindow(int) {}
  void sendKeysEnabled(bool enabled);
  void showFirstFrameWork();

  PracticeScreenConfig _config;
  PracticeServices _services;
  PlaybackCoordinator _coordinator;

  // Core and lifecycle
  std::unique_ptr<MediaPlayerController> _primary;
  PracticeViewModel _vm;
  std::optional<DancePack> _pack;
  QString _referencePath;
  bool _opening = false;
  bool _ready = false;
  std::optional<QString> _openError;
  QTimer _persistTimer;
  std::optional<QString> _notice;
  QTimer _noticeTimer;
  int _uiTick = 0;
  std::optional<qint64> _lastUiTickAt;  // steady microseconds
  std::optional<std::pair<bool, bool>> _lastPlaybackStatus;
  bool _disposed = false;
  bool _firstFrameDone = false;

  // Transport and preparation
  bool _transportBusy = false;
  int _playToken = 0;
  int _prepToken = 0;
  int _prepRemaining = 0;

  // Scrubbing and loops
  std::optional<qint64> _scrubPreview;
  bool _resumeAfterScrub = false;
  int _scrubToken = 0;
  // The pausing started when the drag began; empty counts as already completed.
  std::optional<QCoro::Task<void>> _scrubPause;
  bool _loopReturning = false;
  bool _loopArmed = false;
  int _loopToken = 0;

  // Layout
  bool _mirrorView = false;
  std::optional<qint64> _lastMirrorTapAt;  // steady microseconds
  bool _chromeHidden = false;
  bool _fullscreen = false;

  // Audio choice ("left", "right", "mute") and offset of the comparison; the solo workspace's
  // sound switch uses "left" / "mute".
  QString _compareListen = QStringLiteral("left");
  double _compareOffsetSec = 0.0;

  // The other players of the workspace (comparison and ghost) belong to later modes.
  MediaPlayerController* _secondary = nullptr;
  MediaPlayerController* _ghost = nullptr;

  QStackedLayout* _body = nullptr;
  QPointer<QWidget> _bodyWidget;
  PracticeLayoutView* _layout = nullptr;
  PracticeSlots* _slotsPart = nullptr;
  PracticeTraining* _trainingPart = nullptr;
};

}  // namespace vantelo
