#include "features/practice/presentation/screens/practice_screen.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/async/run_detached.h"
#include "core/channel/channel_registry.h"
#include "core/logging.h"
#include "core/ports/media_player_controller.h"
#include "core/time/clock.h"
#include "features/practice/presentation/screens/practice_app_bar.h"
#include "features/practice/presentation/screens/practice_layout_view.h"
#include "features/practice/presentation/screens/practice_slots.h"
#include "features/practice/presentation/screens/practice_training.h"

namespace vantelo {

namespace {

constexpr int kNoticeMs = 3000;
constexpr int kPersistMs = 1000;
const char* const kKeysChannelName = "vantelo/keys";

// The players outlive the screen until their release has finished: the release may wait for the
// platform player, and the controller must not be destroyed under it.
QCoro::Task<void> releaseAndDrop(std::unique_ptr<MediaPlayerController> player) {
  try {
    co_await player->release();
  } catch (...) {
    // The screen is gone; a player that fails to release has nobody left to tell.
    logCaught(lcPractice, "releasing a player");
  }
  // Deleted from the event loop: operations the screen issued before it went away may still
  // resume inside the player once, after its release.
  player.release()->deleteLater();
}

// A write nobody waits for (the final write at disposal).
QCoro::Task<void> upsertDetached(std::function<QCoro::Task<void>(DancePack)> upsert, DancePack pack) {
  try {
    co_await upsert(std::move(pack));
  } catch (...) {
    // Not shown: the screen is gone, and the last periodic write already holds nearly all of it.
    logCaught(lcPractice, "the final write of the pack");
  }
}

QCoro::Task<void> invokeDetached(ChannelRegistry* channels, QString method, QVariant arguments) {
  try {
    co_await channels->invoke(QString::fromLatin1(kKeysChannelName), std::move(method), std::move(arguments));
  } catch (...) {
    // No key monitor in this process (tests, other hosts): the in-app key path still works.
    logCaught(lcPractice, "calling the host key monitor", QtDebugMsg);
  }
}

// The loading and error bodies under the screen's app bar (the practice layout places its own,
// as it drops it in fullscreen).
QWidget* underAppBar(PracticeScreen* screen, QWidget* content) {
  auto* framed = new QWidget(screen);
  auto* column = new QVBoxLayout(framed);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildPracticeAppBar(screen, framed));
  column->addWidget(content, 1);
  return framed;
}

}  // namespace

PracticeScreen::PracticeScreen(PracticeScreenConfig config, PracticeServices services, QWidget* parent)
    : QWidget(parent), _config(std::move(config)), _services(std::move(services)) {
  setObjectName(QStringLiteral("practice_screen"));
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  _persistTimer.setSingleShot(true);
  _persistTimer.setInterval(kPersistMs);
  connect(&_persistTimer, &QTimer::timeout, this, [this] {
    // A failing periodic write is not shown; the next one carries the same values again.
    runDetached(_persistProgress());
  });
  _noticeTimer.setSingleShot(true);
  connect(&_noticeTimer, &QTimer::timeout, this, [this] {
    _notice.reset();
    bumpUiTick();
  });

  // Lifecycle observer: losing the foreground pauses everything.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, &PracticeScreen::didChangeAppLifecycleState);
  // The primary player and its tick.
  if (_config.primaryPlayerFactory) _primary = _config.primaryPlayerFactory();
  if (_primary) connect(_primary.get(), &MediaPlayerController::changed, this, &PracticeScreen::_onPrimaryTick);
  // The in-app keyboard path sees key presses before the focused widget.
  qApp->installEventFilter(this);
  // The host key path.
  if (_services.channels) {
    _services.channels->setApplicationHandler(
        QString::fromLatin1(kKeysChannelName),
        [self = QPointer<PracticeScreen>(this)](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
          if (!self) return nativeKeyIgnored();
          return self->_onNativeKey(std::move(method), std::move(arguments));
        });
  }
  makeSlotsAndTraining();
  rebuildBody();
}

void PracticeScreen::makeSlotsAndTraining() {
  // Both parts are children of the screen: their flows check that they still exist after every
  // wait, so they end quietly with the screen.
  auto pack = [this] { return _pack; };
  auto setPack = [this](const DancePack& p) { _pack = p; };
  auto primary = [this] { return _primary.get(); };
  auto flash = [this](const QString& text) { _flashAb(text); };
  auto persist = [this](bool force) { return _persistProgress(force); };
  PracticeSlotsContext slotCtx;
  slotCtx.vm = &_vm;
  slotCtx.primary = primary;
  slotCtx.pack = pack;
  slotCtx.setPack = setPack;
  slotCtx.upsertPack = _services.upsertPack;
  slotCtx.recordingActive = [this] { return recordingActive(); };
  slotCtx.cancelPreparation = [this] { _cancelPreparation(); };
  slotCtx.cancelTraining = [this] { _cancelTraining(); };
  slotCtx.setSpeed = [this](double speed) { return _setSpeed(speed); };
  slotCtx.persistProgress = persist;
  slotCtx.flash = flash;
  slotCtx.rebuild = [this] { rebuild(); };
  slotCtx.dialogContext = this;
  _slotsPart = new PracticeSlots(std::move(slotCtx), this);

  PracticeTrainingContext training;
  training.vm = &_vm;
  training.primary = primary;
  training.pack = pack;
  training.setPack = setPack;
  training.packById = _services.packById;
  training.upsertPack = _services.upsertPack;
  training.recordingActive = [this] { return recordingActive(); };
  training.transportBusy = [this] { return _transportBusy; };
  training.loopReturning = [this] { return _loopReturning; };
  training.cancelPreparation = [this] { _cancelPreparation(); };
  training.setSpeed = [this](double speed, bool keepTraining) { return _setSpeed(speed, keepTraining); };
  training.togglePlay = [this] { return _togglePlay(); };
  training.persistProgress = persist;
  training.flash = flash;
  training.bumpUiTick = [this] { bumpUiTick(); };
  training.dialogContext = this;
  _trainingPart = new PracticeTraining(std::move(training), this);
}

void PracticeScreen::_cancelTraining() {
  if (_trainingPart) _trainingPart->_cancelTraining();
}

PracticeScreen::~PracticeScreen() {
  // Nothing running may continue: every token moves on.
  ++_playToken;
  ++_loopToken;
  ++_prepToken;
  _disposed = true;
  // The host stops sending keys; the handlers go.
  sendKeysEnabled(false);
  if (_services.channels) _services.channels->setApplicationHandler(QString::fromLatin1(kKeysChannelName), {});
  qApp->removeEventFilter(this);
  // Timers.
  _persistTimer.stop();
  _noticeTimer.stop();
  // The final write, from the in-memory pack, without waiting.
  if (_ready && _pack && _services.upsertPack && _primary && _primary->isInitialized()) {
    upsertDetached(_services.upsertPack, progressPack(*_pack));
  }
  // The primary tick is unsubscribed and the players released.
  if (_primary) {
    disconnect(_primary.get(), nullptr, this, nullptr);
    releaseAndDrop(std::move(_primary));
  }
  disconnect(qApp, nullptr, this, nullptr);
}

void PracticeScreen::runDetached(QCoro::Task<void> task) {
  vantelo::runDetached(std::move(task), lcPractice, "practice screen task");
}

QCoro::Task<QVariant> PracticeScreen::nativeKeyIgnored() { co_return QVariant(); }

void PracticeScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_firstFrameDone) return;
  _firstFrameDone = true;
  setFocus();
  // After the first frame: enable the host's key monitor, then open the pack.
  QTimer::singleShot(0, this, [this] { showFirstFrameWork(); });
}

void PracticeScreen::showFirstFrameWork() {
  sendKeysEnabled(true);
  runDetached(_bootstrap());
}

void PracticeScreen::sendKeysEnabled(bool enabled) {
  if (!_services.channels) return;
  invokeDetached(_services.channels, QStringLiteral("setEnabled"), QVariant(enabled));
}

void PracticeScreen::bumpUiTick() {
  if (!mounted()) return;
  ++_uiTick;
  emit uiTicked();
}

void PracticeScreen::rebuild() {
  if (!mounted()) return;
  rebuildBody();
  emit rebuildRequested();
}

void PracticeScreen::rebuildBody() {
  enum class Body { error, opening, ready };
  const Body want = _openError ? Body::error : (!_ready ? Body::opening : Body::ready);
  const QString name = want == Body::error ? QStringLiteral("practice_error")
                       : want == Body::opening ? QStringLiteral("practice_loading")
                                               : QStringLiteral("practice_layout");
  if (_bodyWidget && _bodyWidget->objectName() == name && want != Body::error) {
    if (_layout) _layout->rebuild();
    else refreshPracticeAppBarTitle(this, _bodyWidget);
    return;
  }
  if (_bodyWidget) {
    if (_layout) _layout->detachPlayerViews();
    _bodyWidget->hide();
    _bodyWidget->deleteLater();
    _bodyWidget = nullptr;
    _layout = nullptr;
  }
  QWidget* body = nullptr;
  if (want == Body::error) {
    body = underAppBar(this, _practiceError());
  } else if (want == Body::opening) {
    auto* loading = new QWidget(this);
    body = underAppBar(this, loading);
    auto* column = new QVBoxLayout(loading);
    column->addStretch();
    auto* spinner = new QProgressBar(loading);
    spinner->setRange(0, 0);  // indeterminate
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(160);
    spinner->setAccessibleName(QStringLiteral("正在打开"));
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addStretch();
  } else {
    _layout = new PracticeLayoutView(this);
    body = _layout;
  }
  body->setObjectName(name);
  static_cast<QVBoxLayout*>(layout())->addWidget(body);
  _bodyWidget = body;
}

bool PracticeScreen::mayPop() const {
  // Closing is always the screen's own decision: leave fullscreen first, else leave properly.
  QTimer::singleShot(0, const_cast<PracticeScreen*>(this), [self = QPointer<PracticeScreen>(
                                                                  const_cast<PracticeScreen*>(this))] {
    if (self) self->handleBackRequest();
  });
  return false;
}

void PracticeScreen::handleBackRequest() {
  if (!mounted()) return;
  if (_fullscreen) {
    _fullscreen = false;
    _chromeHidden = false;
    rebuild();
    return;
  }
  runDetached(_leavePractice());
}

void PracticeScreen::_flashAb(const QString& text) {
  _noticeTimer.stop();
  _notice = text;
  bumpUiTick();
  _noticeTimer.start(kNoticeMs);
}

void PracticeScreen::_cancelPreparation() {
  ++_prepToken;
  if (_prepRemaining != 0) {
    _prepRemaining = 0;
    bumpUiTick();
  }
}

QCoro::Task<void> PracticeScreen::_leavePractice() {
  QPointer<PracticeScreen> self(this);
  // Every running start, scrub and loop return stops at its next check.
  ++_playToken;
  ++_loopToken;
  _loopArmed = false;
  // The training run and the countdown end.
  _cancelTraining();
  _cancelPreparation();
  // Stopping a follow recording belongs here too once this workspace offers one.
  // A transport change still running is settled with a pause before the screen goes.
  if (_transportBusy && _primary) {
    co_await _coordinator.setPlaying(_ghost, mode(), false, _primary.get(), _secondary);
    if (!self) co_return;  // the screen went away while pausing
  }
  _persistTimer.stop();
  try {
    co_await _persistProgress(true);
  } catch (...) {
    // The forced write failed: the screen stays open so that nothing is lost.
    logCaught(lcPractice, "the write before leaving the practice");
    co_return;
  }
  if (!self) co_return;  // gone while writing
  emit leftPractice();
  if (Navigator* navigator = Navigator::of(this)) navigator->remove(this);
}

void PracticeScreen::didChangeAppLifecycleState(Qt::ApplicationState state) {
  if (state != Qt::ApplicationInactive && state != Qt::ApplicationHidden && state != Qt::ApplicationSuspended) return;
  if (!mounted()) return;
  // Every running start, scrub and loop return stops at its next check.
  ++_playToken;
  ++_loopToken;
  _loopArmed = false;
  _resumeAfterScrub = false;
  _transportBusy = false;
  _scrubPreview.reset();
  // Both players pause; a failure is shown on the screen.
  auto pauseAll = [](QPointer<PracticeScreen> self) -> QCoro::Task<void> {
    try {
      co_await self->_pausePlayers();
    } catch (...) {
      logCaught(lcPractice, "pausing the practice");
      if (self) self->_flashAb(QStringLiteral("练习暂停未完成，请返回后重试"));
    }
  };
  pauseAll(QPointer<PracticeScreen>(this));
  // The countdown and the training run end.
  _cancelPreparation();
  _cancelTraining();
  bumpUiTick();
}

bool PracticeScreen::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() && isVisible()) {
    if (_onHardwareKey(*static_cast<QKeyEvent*>(event))) return true;
  }
  return QWidget::eventFilter(watched, event);
}

qint64 PracticeScreen::primaryPositionMs() const {
  return _primary ? std::chrono::duration_cast<std::chrono::milliseconds>(_primary->position()).count() : 0;
}

qint64 PracticeScreen::primaryDurationMs() const {
  return _primary ? std::chrono::duration_cast<std::chrono::milliseconds>(_primary->duration()).count() : 0;
}

ContinuationCheck PracticeScreen::tokenCheck(int token) {
  QPointer<PracticeScreen> self(this);
  return [self, token] { return self && self->mounted() && self->_playToken == token; };
}

}  // namespace vantelo
