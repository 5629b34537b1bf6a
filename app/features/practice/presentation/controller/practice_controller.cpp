/*
 * Runs one practice workspace: it owns the primary player, the open pack and an ordered list of
 * parts, and turns their combined condition into one PracticeState snapshot. State changes go
 * through bumpUiTick() or rebuild(), which publish a new snapshot before they signal, so listeners
 * read fresh data. Overlapping asynchronous work is sorted out by counters: a flow keeps the
 * number it started with and gives up once the counter has moved on. Call start() once after
 * construction to open the pack; leavePractice() writes the progress before it reports leaving,
 * and the destructor makes a last write without waiting.
 */
#include "features/practice/presentation/controller/practice_controller.h"

#include <QGuiApplication>

#include "core/errors.h"
#include "core/ports/media_player_controller.h"
#include "features/practice/presentation/controller/practice_beats.h"
#include "features/practice/presentation/controller/practice_clock.h"
#include "features/practice/presentation/controller/practice_compare.h"
#include "features/practice/presentation/controller/practice_slots.h"
#include "features/practice/presentation/controller/practice_speed.h"
#include "core/async/run_detached.h"
#include "core/logging.h"
#include "features/practice/presentation/controller/practice_training.h"
#include "features/practice/presentation/controller/practice_angles.h"
#include "features/practice/presentation/controller/practice_annotations_part.h"
#include "features/practice/presentation/controller/practice_progress.h"
#include "features/practice/presentation/controller/practice_ghost.h"
#include "features/practice/presentation/controller/practice_waveform.h"
#include "ui/widgets/navigator.h"

namespace vantelo {

namespace {

// How long a notice from flash() stays up; flashFor() takes its own duration instead.
constexpr std::chrono::milliseconds kNoticeDuration{3000};
constexpr std::chrono::milliseconds kPersistDelay{1000};

// The players outlive the controller until their release has finished: the release may wait for
// the platform player, and the player must not be destroyed under it.
QCoro::Task<void> releaseAndDrop(std::unique_ptr<MediaPlayerController> player) {
  try {
    // The coroutine owns the player through its by-value parameter, so the player stays alive
    // across this wait even though the controller that held it is already destroyed.
    co_await player->release();
  } catch (...) {
    // The workspace is gone; a player that fails to release has nobody left to tell.
    logCaught(lcPractice, "releasing the player");
  }
  // Deleted from the event loop: operations issued before the workspace went away may still
  // resume inside the player once, after its release.
  player.release()->deleteLater();
}

// A write nobody waits for (the final write at disposal).
QCoro::Task<void> upsertDetached(std::function<QCoro::Task<void>(DancePack)> upsert, DancePack pack) {
  // Both the function and the pack are held by value in the coroutine, because the controller they
  // came from is gone by the time the write finishes.
  try {
    co_await upsert(std::move(pack));
  } catch (...) {
    // Not shown: the workspace is gone, and the last periodic write already holds nearly all of it.
    logCaught(lcPractice, "the final progress write");
  }
}

}  // namespace

// Nothing is opened here; start() does that. The order matters: the primary player comes first so
// that parts can already find it through primary(), and publish() comes last because it asks the
// parts to describe themselves.
PracticeController::PracticeController(PracticeScreenConfig config, PracticeServices services, PracticeClock& clock,
                                       QObject* parent)
    : QObject(parent), _config(std::move(config)), _services(std::move(services)), _clock(clock) {
  // Losing the foreground pauses everything.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, &PracticeController::didChangeAppLifecycleState);
  // The primary player and its tick.
  if (_config.primaryPlayerFactory) _primary = _config.primaryPlayerFactory();
  if (_primary) connect(_primary.get(), &MediaPlayerController::changed, this, &PracticeController::_onPrimaryTick);
  makeParts();
  publish();
}

// The order of creation is the order in which the hooks run and in which publish() lets the parts
// fill the state, so moving a block can change which part acts first. Each raw pointer is taken
// before ownership moves into the list; it stays valid because only the unique_ptr moves, not the
// part itself.
void PracticeController::makeParts() {
  auto speed = std::make_unique<PracticeSpeed>(*this);
  _speedPart = speed.get();
  addPart(std::move(speed));
  auto slotStrip = std::make_unique<PracticeSlots>(*this);
  _slotsPart = slotStrip.get();
  addPart(std::move(slotStrip));
  auto training = std::make_unique<PracticeTraining>(*this);
  _trainingPart = training.get();
  addPart(std::move(training));
  auto compare = std::make_unique<PracticeCompare>(
      *this,
      PracticeCompareServices{_services.pickPracticeVideo, _services.attachCompareVideo, _services.clearCompareVideo});
  _comparePart = compare.get();
  addPart(std::move(compare));
  // Camera angles, progress marks and annotations.
  auto angles = std::make_unique<PracticeAngles>(
      *this, PracticeAngleServices{_services.pickPracticeVideo, _services.attachAngle});
  _anglesPart = angles.get();
  addPart(std::move(angles));
  auto progress = std::make_unique<PracticeProgress>(*this);
  _progressPart = progress.get();
  addPart(std::move(progress));
  auto annotations = std::make_unique<PracticeAnnotations>(*this, _services.saveFile);
  _annotationsPart = annotations.get();
  addPart(std::move(annotations));
  auto beats = std::make_unique<PracticeBeats>(*this, _services.channels, _services.beats);
  _beatsPart = beats.get();
  addPart(std::move(beats));
  // The ghost overlay.
  auto ghost = std::make_unique<PracticeGhost>(*this);
  _ghostPart = ghost.get();
  addPart(std::move(ghost));
  // The timeline's waveform.
  auto waveform = std::make_unique<PracticeWaveform>(*this, _services.waveform);
  _waveformPart = waveform.get();
  addPart(std::move(waveform));
  makeFollowPart();
}

// The path is stored before the hooks run, so a part that asks currentReferencePath() from its
// hook gets the new video. No repaint is requested here.
void PracticeController::referenceSwitched(const QString& path) {
  _referencePath = path;
  for (const auto& part : parts()) part->referenceChanged();
}

// A null part is ignored, so the loops over the parts need no null check. Don't call this from
// inside a part hook: growing the vector would invalidate the loop that is running the hook.
void PracticeController::addPart(std::unique_ptr<PracticePart> part) {
  if (part) _parts.push_back(std::move(part));
}

// Each call asks the factory for a player and hands ownership to the caller. Without a factory the
// result is null, which callers must expect.
std::unique_ptr<MediaPlayerController> PracticeController::makeFollowerPlayer() {
  return _config.comparePlayerFactory ? _config.comparePlayerFactory() : nullptr;
}

PracticeController::~PracticeController() {
  // Nothing running may continue: every token moves on.
  ++_playToken;
  ++_loopToken;
  ++_prepToken;
  ++_noticeToken;
  ++_persistToken;
  _disposed = true;
  // The final write, from the in-memory pack, without waiting.
  if (_ready && _pack && _services.upsertPack && _primary && _primary->isInitialized()) {
    // Skipped unless the pack is open and the player initialized, so a workspace that never got
    // ready can't overwrite stored progress. It has to come before the player is moved away below.
    upsertDetached(_services.upsertPack, progressPack(*_pack));
  }
  // The parts go first: their flows check that they still exist after every wait.
  _speedPart = nullptr;
  _slotsPart = nullptr;
  _trainingPart = nullptr;
  _comparePart = nullptr;
  _anglesPart = nullptr;
  _progressPart = nullptr;
  _annotationsPart = nullptr;
  _beatsPart = nullptr;
  _followPart = nullptr;
  // With the typed pointer already null, a part that calls cancelTraining() while it is being
  // destroyed gets a no-op instead of a half-destroyed part.
  _parts.clear();
  // The primary tick is unsubscribed and the player released.
  if (_primary) {
    // Disconnected before the release, so that changes the player signals while shutting down no
    // longer reach _onPrimaryTick().
    disconnect(_primary.get(), nullptr, this, nullptr);
    releaseAndDrop(std::move(_primary));
  }
  disconnect(qApp, nullptr, this, nullptr);
}

// _started is never reset here, so repeated calls open the pack only once, even when the first
// opening failed.
void PracticeController::start() {
  if (_started || !mounted()) return;
  _started = true;
  runDetached(bootstrap(), lcPractice, "opening the practice");
}

void PracticeController::publish() {
  PracticeState s;
  // An open error wins over readiness, and anything that is neither failed nor ready counts as
  // opening.
  s.body = _openError ? PracticeState::Body::error
                      : (_ready ? PracticeState::Body::ready : PracticeState::Body::opening);
  s.opening = _opening;
  s.openError = _openError;
  s.hasPack = _pack.has_value();
  s.title = _pack ? _pack->title : QStringLiteral("练习");
  s.session = _vm.session();
  s.activeLoopRange = activeLoopRange();
  s.scrubPreview = _scrubPreview;
  // While the dancer drags, the preview replaces the player's position: with a preview of 42000
  // and the player at 10000, the timeline shows 42000.
  s.positionMs = _scrubPreview.value_or(primaryPositionMs());
  s.durationMs = primaryDurationMs();
  if (_primary) {
    s.sourceAspectRatio = _primary->sourceAspectRatio();
    s.playing = _primary->isPlaying();
    s.muted = _primary->isMuted();
  }
  s.transportBusy = _transportBusy;
  s.loopReturning = _loopReturning;
  s.prepRemaining = _prepRemaining;
  s.preparationSeconds = _pack ? _pack->preparationSeconds : 0;
  s.recordingActive = recordingActive();
  s.notice = _notice;
  s.mirrorView = _mirrorView;
  s.chromeHidden = _chromeHidden;
  s.fullscreen = _fullscreen;
  s.fullscreenInEffect = fullscreenInEffect();
  s.referenceFocus = referenceFocus();
  s.uiTick = _uiTick;
  // The parts come after the controller's own fields, so they can build on or replace them. The
  // snapshot is assigned only when they are done, and state() returns the previous one until then.
  for (const auto& part : parts()) part->describe(s);
  _state = std::move(s);
}

void PracticeController::bumpUiTick() {
  if (!mounted()) return;
  ++_uiTick;
  publish();
  Q_EMIT ticked();
}

void PracticeController::rebuild() {
  if (!mounted()) return;
  publish();
  Q_EMIT changed();
}

// The first back request in fullscreen only restores the normal layout, including hidden controls;
// it takes another one to leave the practice.
void PracticeController::handleBackRequest() {
  if (!mounted()) return;
  if (_fullscreen) {
    _fullscreen = false;
    _chromeHidden = false;
    rebuild();
    return;
  }
  runDetached(leavePractice(), lcPractice, "leaving the practice");
}

void PracticeController::flash(const QString& text) { flashFor(text, kNoticeDuration); }

// Each notice takes a new token, so an older timer can't remove a newer text. With 3 s each,
// notice 1 at 0 s and notice 2 at 2 s: the first timer wakes at 3 s, finds token 2 instead of 1
// and stops; the second clears the line at 5 s.
void PracticeController::flashFor(const QString& text, std::chrono::milliseconds duration) {
  _notice = text;
  const int token = ++_noticeToken;
  bumpUiTick();
  runDetached(_noticeExpiry(token, duration), lcPractice, "notice");
}

QCoro::Task<void> PracticeController::_noticeExpiry(int token, std::chrono::milliseconds duration) {
  QPointer<PracticeController> self(this);
  // A newer notice takes the line and gets the full time of its own.
  co_await _clock.sleepFor(duration);
  // The pointer is tested first, because the controller may have been destroyed during the sleep
  // and its token could then not be read.
  if (!self || self->_noticeToken != token) co_return;
  _notice.reset();
  bumpUiTick();
}

void PracticeController::snack(const QString& text) {
  if (_dialogParent) showSnackBar(_dialogParent.data(), text, 4000);
}

// Moving the token outdates a running countdown. The repaint happens only if a number was showing,
// so calling this with nothing to cancel costs nothing.
void PracticeController::cancelPreparation() {
  ++_prepToken;
  _leadInRunning = false;
  if (_prepRemaining != 0) {
    _prepRemaining = 0;
    bumpUiTick();
  }
}

void PracticeController::cancelTraining() {
  if (_trainingPart) _trainingPart->cancelTraining();
}

bool PracticeController::recordingActive() const {
  for (const auto& part : parts())
    if (part->recordingActive()) return true;
  return false;
}

// Collected anew on every call, so a follower player that a part has opened or dropped since the
// last call is taken into account.
PracticeFollowers PracticeController::followers() const {
  PracticeFollowers out;
  for (const auto& part : parts()) part->addFollowers(out);
  return out;
}

QCoro::Task<void> PracticeController::setSpeed(double speed, bool keepTraining) {
  QCoro::Task<void> change = _speedPart->setSpeed(speed, keepTraining);
  co_await std::move(change);
}

// The parts are told before the token is taken, so a hook that itself moves _playToken on doesn't
// outdate the token returned here. The caller passes it to transportRequestCurrent() after each
// wait and finally to endTransportRequest().
int PracticeController::beginTransportRequest() {
  for (const auto& part : parts()) part->transportRequested();
  const int token = ++_playToken;
  _transportBusy = true;
  bumpUiTick();
  return token;
}

bool PracticeController::transportRequestCurrent(int token) const { return mounted() && _playToken == token; }

// Only the newest request may clear the busy flag. If request 5 started while 4 was running,
// ending 4 leaves the transport busy and ending 5 frees it.
void PracticeController::endTransportRequest(int token) {
  if (_playToken == token) _transportBusy = false;
  bumpUiTick();
}

// Outdates running play requests and loop returns, and drops a scrub with its planned resume. With
// holdTransport the busy flag stays set after the return, so the caller must hand the token to
// endTransportRequest() when the change is done, also when it failed.
int PracticeController::beginModeChange(bool holdTransport) {
  _scrubPreview.reset();
  _resumeAfterScrub = false;
  const int token = ++_playToken;
  ++_loopToken;
  if (holdTransport) {
    _transportBusy = true;
    _loopArmed = false;
  }
  bumpUiTick();
  return token;
}

void PracticeController::interruptPlayback() {
  for (const auto& part : parts()) part->playbackInterrupted();
}

// Prefers the repository's copy, which may hold changes that the in-memory pack lacks. The
// in-memory pack is the fallback when there is no lookup or the lookup doesn't find the id; the
// result is empty only while no pack is open.
std::optional<DancePack> PracticeController::storedPack() const {
  if (!_pack) return std::nullopt;
  return _services.packById ? _services.packById(_pack->id).value_or(*_pack) : *_pack;
}

// Without a write service this finishes as if it had succeeded, so callers that need to know ask
// canWritePack() first. An exception from the write reaches the caller.
QCoro::Task<void> PracticeController::writePack(DancePack pack) {
  if (!_services.upsertPack) co_return;
  QCoro::Task<void> write = _services.upsertPack(std::move(pack));
  co_await std::move(write);
}

QCoro::Task<void> PracticeController::storeActiveSlotBounds() {
  QCoro::Task<void> update = updateActiveSlotBounds(false);
  co_await std::move(update);
}

QCoro::Task<void> PracticeController::leavePractice() {
  QPointer<PracticeController> self(this);
  if (followBlocksLeaving()) {
    flash(QStringLiteral("请先重试保存录像，再离开练习"));
    co_return;
  }
  // Every running start, scrub and loop return stops at its next check.
  ++_playToken;
  ++_loopToken;
  _loopArmed = false;
  for (const auto& part : parts()) part->stopActivities();
  cancelPreparation();
  // Moving the tokens on doesn't stop players that a request in flight has already set going, so
  // they are paused explicitly, followers together with the primary.
  if (_transportBusy && _primary) {
    const PracticeFollowers f = followers();
    QCoro::Task<void> pause = _coordinator.setPlaying(f.ghost, mode(), false, _primary.get(), f.secondary);
    co_await std::move(pause);
    if (!self) co_return;  // the workspace went away while pausing
  }
  // The forced write below replaces any delayed one, so the pending write is outdated first and
  // can't run a second time behind it.
  ++_persistToken;
  _persistPending = false;
  try {
    QCoro::Task<void> write = persistProgress(true);
    co_await std::move(write);
  } catch (...) {
    // The forced write failed: the screen stays open so that nothing is lost.
    logCaught(lcPractice, "the progress write on leaving");
    co_return;
  }
  if (!self) co_return;  // gone while writing
  // Reached only when the write didn't throw, so whoever closes the screen on this signal can rely
  // on the write having been completed.
  Q_EMIT leftPractice();
}

void PracticeController::didChangeAppLifecycleState(Qt::ApplicationState state) {
  if (state != Qt::ApplicationInactive && state != Qt::ApplicationHidden && state != Qt::ApplicationSuspended) return;
  if (!mounted()) return;
  // The tokens move before the pausing starts; otherwise a start that is still waiting could pass
  // its check and set the players going again afterwards.
  ++_playToken;
  ++_loopToken;
  _loopArmed = false;
  _resumeAfterScrub = false;
  _transportBusy = false;
  _scrubPreview.reset();
  // The lambda captures nothing on purpose: captures would live in the lambda object, which is
  // gone when this function returns, while the coroutine may still be waiting. The parameter is
  // copied into the coroutine and survives.
  auto pauseAll = [](QPointer<PracticeController> self) -> QCoro::Task<void> {
    try {
      co_await self->pausePlayers();
    } catch (...) {
      if (self) self->flash(QStringLiteral("练习暂停未完成，请返回后重试"));
    }
  };
  // Not awaited, since a signal handler can't wait. The coroutine starts at once and continues by
  // itself after its returned task is dropped.
  pauseAll(QPointer<PracticeController>(this));
  cancelPreparation();
  for (const auto& part : parts()) part->stopActivities();
  bumpUiTick();
}

// Answers 0 without a player, so callers need no null check. The conversion cuts off fractions:
// 1234.9 ms becomes 1234.
qint64 PracticeController::primaryPositionMs() const {
  return _primary ? std::chrono::duration_cast<std::chrono::milliseconds>(_primary->position()).count() : 0;
}

qint64 PracticeController::primaryDurationMs() const {
  return _primary ? std::chrono::duration_cast<std::chrono::milliseconds>(_primary->duration()).count() : 0;
}

// The returned check may outlive the controller: it holds a QPointer and answers false once the
// controller is gone, disposed or a newer play request has started.
ContinuationCheck PracticeController::tokenCheck(int token) {
  QPointer<PracticeController> self(this);
  return [self, token] { return self && self->mounted() && self->_playToken == token; };
}

// --- Takes against the reference ---

QCoro::Task<bool> PracticeController::relocateReference(QString message) {
  return _relocateMissingPackVideo(std::move(message));
}

QCoro::Task<void> PracticeController::takeDeleted(QString takeId) {
  QPointer<PracticeController> self(this);
  // The ghost lets go before the first wait; the comparison may need time, so only its part is
  // awaited.
  if (_ghostPart) _ghostPart->takeDeleted(takeId);
  if (!_comparePart) co_return;
  QCoro::Task<void> drop = _comparePart->takeDeleted(takeId);
  co_await std::move(drop);
}

void PracticeController::setStageMirror(bool mirrored) {
  _vm.setMirror(mirrored);
  // Read back from the session rather than taken from the argument, so the view shows what the
  // view model actually holds.
  _mirrorView = session().mirrored;
  bumpUiTick();
}

}  // namespace vantelo
