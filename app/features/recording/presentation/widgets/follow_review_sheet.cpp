/*
 * Builds the panel that plays back one saved recording and answers whether the user asked for a
 * comparison. The body creates its widgets first and then starts _open() detached; that coroutine
 * readies a player as its own local and hands it to _player once playback was requested. From then
 * on valueChanged leads to _refresh(), which derives what is visible from _player, _error and the
 * sound button's "muted" property. showFollowReviewSheet() puts the body into a panel and turns
 * its two signals into the panel's answer.
 */
#include "features/recording/presentation/widgets/follow_review_sheet.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/async/run_detached.h"
#include "core/errors.h"
#include "core/logging.h"
#include "ui/widgets/busy_indicator.h"
#include "ui/widgets/modal_route.h"
#include "ui/widgets/va_panel.h"

namespace vantelo {

namespace {

// Takes the player by value so that the coroutine's frame owns it: the object outlives the widget
// that gave it up and is freed after dispose() has finished.
QCoro::Task<void> disposePlayer(std::unique_ptr<VideoPlayerComponent> player) { co_await player->dispose(); }

}  // namespace

FollowReviewBody::FollowReviewBody(VideoPlayerComponentFactory* factory, QString path, bool canCompare, QWidget* parent)
    : QWidget(parent), _factory(factory), _path(std::move(path)) {
  setObjectName(QStringLiteral("followReviewBody"));
  auto* layout = new QVBoxLayout(this);
  auto* header = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("跟拍回看"), this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  header->addWidget(title, 1);
  auto* close = new QToolButton(this);
  close->setText(QStringLiteral("✕"));
  close->setToolTip(QStringLiteral("关闭"));
  connect(close, &QToolButton::clicked, this, &FollowReviewBody::closeRequested);
  header->addWidget(close);
  layout->addLayout(header);
  layout->addWidget(new QLabel(QStringLiteral("仅本机保存 · 默认静音回看"), this));
  auto* video = new QWidget(this);
  video->setObjectName(QStringLiteral("followReviewVideo"));
  video->setStyleSheet(QStringLiteral("#followReviewVideo { background: #111; border-radius: 8px; }"));
  video->setMinimumHeight(200);
  _videoArea = new QVBoxLayout(video);
  _errorLabel = new QLabel(video);
  _errorLabel->setAlignment(Qt::AlignCenter);
  _errorLabel->setWordWrap(true);
  _errorLabel->setStyleSheet(QStringLiteral("color: #ff8a8a;"));
  _spinner = new BusyIndicator(video, 36);
  _videoArea->addWidget(_errorLabel);
  _videoArea->addWidget(_spinner, 0, Qt::AlignCenter);
  layout->addWidget(video, 1);
  if (canCompare) {
    _compare = new QPushButton(QStringLiteral("与参考对照"), this);
    _compare->setProperty("kind", "filled");
    connect(_compare, &QPushButton::clicked, this, &FollowReviewBody::compareChosen);
    layout->addWidget(_compare);
  }
  _controls = new QWidget(this);
  auto* row = new QHBoxLayout(_controls);
  _play = new QToolButton(_controls);
  _progress = new QSlider(Qt::Horizontal, _controls);
  _sound = new QToolButton(_controls);
  row->addWidget(_play);
  row->addWidget(_progress, 1);
  row->addWidget(_sound);
  layout->addWidget(_controls);
  connect(_play, &QToolButton::clicked, this, [this] {
    if (!_player) return;
    if (_player->value().isPlaying) {
      runDetached(_player->pause(), lcPractice, "pausing the review");
    } else {
      runDetached(_player->play(), lcPractice, "playing the review");
    }
  });
  // sliderMoved comes from a drag by the user and not from setValue(), so the position updates in
  // _refresh() don't trigger seeks of their own.
  connect(_progress, &QSlider::sliderMoved, this, [this](int ms) {
    if (_player) runDetached(_player->seekTo(std::chrono::milliseconds(ms)), lcPractice, "seeking the review");
  });
  connect(_sound, &QToolButton::clicked, this, [this] {
    if (!_player) return;
    // The button's "muted" property holds the sound state. It starts as true to match the volume
    // of 0.0 that _open() sets, so the first click reads true, stores false and asks for volume
    // 1.0.
    const bool silent = _sound->property("muted").toBool();
    _sound->setProperty("muted", !silent);
    runDetached(_player->setVolume(silent ? 1.0 : 0.0), lcPractice, "changing the review's volume");
    _refresh();
  });
  _sound->setProperty("muted", true);
  // Must come after all widgets exist, since _refresh() touches them. It shows the spinner and
  // hides the controls; _open() then runs at once up to its first suspension, so a file that isn't
  // there is already reported when the constructor returns.
  _refresh();
  runDetached(_open(), lcPractice, "opening the review");
}

FollowReviewBody::~FollowReviewBody() {
  if (_player) runDetached(disposePlayer(std::move(_player)), lcPractice, "closing the review's player");
}

QCoro::Task<void> FollowReviewBody::_open() {
  QPointer<FollowReviewBody> self(this);
  const QString path = _path;
  auto exists = [path] { return QFileInfo(path).isFile(); };
  if (!exists()) {
    _error = QStringLiteral("找不到录像文件：") + path;
    _refresh();
    co_return;
  }
  // The player stays local while it opens. The awaits below then work on an object that a closing
  // widget cannot destroy, and each way out of this coroutine has to hand it over or dispose of
  // it.
  std::unique_ptr<VideoPlayerComponent> player;
  try {
    if (!_factory) throw StateError(QStringLiteral("没有可用的视频播放组件"));
    VideoPlayerComponentFactory* factory = _factory;
    co_await factory->prepare();
    if (!self) co_return;  // closed while the player code loaded
    player = factory->create(path, VideoViewType::platformView);
    VideoPlayerComponent* raw = player.get();
    co_await raw->initialize();
    // A player may report a failed start in its value instead of throwing. Throwing here sends
    // both kinds of failure through the one handler below.
    if (raw->value().errorDescription) throw StateError(*raw->value().errorDescription);
    co_await raw->setVolume(0.0);
    co_await raw->seekTo(std::chrono::microseconds(0));
    co_await raw->play();
  } catch (const std::exception& error) {
    // A handler cannot co_await, so the disposal runs detached. The player is null when the
    // factory was absent or prepare() threw, and then there is nothing to dispose of.
    if (player) runDetached(disposePlayer(std::move(player)), lcPractice, "closing a review that failed");
    if (!self) co_return;  // closed meanwhile
    _error = QStringLiteral("无法播放录像：") + vantelo::errorText(error);
    _refresh();
    co_return;
  }
  if (!self) {
    // Closed while the player opened: it goes with nobody to show it.
    runDetached(disposePlayer(std::move(player)), lcPractice, "closing a review nobody shows");
    co_return;
  }
  // Ownership passes to the widget here, and from now on its destructor disposes of the player.
  // Values that changed during opening were not connected yet, which is why a _refresh() follows.
  _player = std::move(player);
  connect(_player.get(), &VideoPlayerComponent::valueChanged, this, [this] { _refresh(); });
  _videoArea->addWidget(_player->view(), 1);
  _refresh();
}

void FollowReviewBody::_refresh() {
  const bool initialised = _player && _player->value().isInitialized;
  _errorLabel->setText(_error.value_or(QString()));
  _errorLabel->setVisible(_error.has_value());
  _spinner->setVisible(!_error && !initialised);
  if (_compare) _compare->setEnabled(_player != nullptr && !_error);
  _controls->setVisible(initialised);
  if (initialised) {
    const VideoPlayerValue& value = _player->value();
    _play->setText(value.isPlaying ? QStringLiteral("⏸") : QStringLiteral("▶"));
    _progress->setRange(0, int(std::chrono::duration_cast<std::chrono::milliseconds>(value.duration).count()));
    // While the user holds the handle the playback position must not pull it away. Range and value
    // are both in milliseconds, the unit the seek handler expects: a position of 2.5 s becomes
    // 2500.
    if (!_progress->isSliderDown()) {
      _progress->setValue(int(std::chrono::duration_cast<std::chrono::milliseconds>(value.position).count()));
    }
  }
  const bool muted = _sound->property("muted").toBool();
  _sound->setText(muted ? QStringLiteral("🔇") : QStringLiteral("🔊"));
  _sound->setToolTip(muted ? QStringLiteral("打开声音") : QStringLiteral("静音"));
}

QCoro::Task<bool> showFollowReviewSheet(QWidget* context, QString path, bool canCompare) {
  qCDebug(lcPractice).noquote() << "follow review of" << path;
  VideoPlayerComponentFactory* factory = videoPlayerComponentFactory();
  auto builder = [factory, path, canCompare]() -> QWidget* {
    auto* body = new FollowReviewBody(factory, path, canCompare);
    // The route is looked up at the click, because the body has no parent yet when the builder
    // creates it.
    QObject::connect(body, &FollowReviewBody::compareChosen, body, [body] {
      if (ModalRoute* route = ModalRoute::of(body)) route->closeWith(true);
    });
    QObject::connect(body, &FollowReviewBody::closeRequested, body, [body] {
      if (ModalRoute* route = ModalRoute::of(body)) route->closeWith();
    });
    return body;
  };
  VaPanelOptions options;
  options.isScrollControlled = true;
  options.topCornerRadius = 12;
  options.maxHeightFactor = 0.72;
  const QVariant answer = co_await showVaPanel(builder, context, options);
  // Choosing the comparison closes with true. An invalid QVariant converts to false, so closing
  // without an answer counts as not comparing.
  co_return answer.toBool();
}

}  // namespace vantelo
