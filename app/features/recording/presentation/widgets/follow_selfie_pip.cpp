/*
 * Opens a camera, paints its frames into a rounded box and reports readiness, failure and
 * withdrawal through callbacks. The constructor starts _open() detached; it stores the camera in
 * _camera before opening it, so the destructor can retire it at any stage. Frames reach
 * paintEvent() through update(), while errors from the signal and from exceptions meet in _fail().
 * _ready, _recording, _error and _shownError are the shared state from which _refresh() sets the
 * badge, message and spinner.
 */
#include "features/recording/presentation/widgets/follow_selfie_pip.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "core/async/run_detached.h"
#include "core/errors.h"
#include "core/logging.h"
#include "features/recording/presentation/widgets/camera_error_text.h"
#include "infrastructure/media/recording/camera_recorder.h"
#include "ui/theme/vantelo_colors.h"
#include "ui/widgets/busy_indicator.h"

namespace vantelo {

namespace {

// Stops a running recording, destroys the camera and only then lets it go: its calls finish on
// an object that still exists.
QCoro::Task<void> retireCamera(std::unique_ptr<CameraComponent> camera) {
  if (camera->isDestroyed()) co_return;
  if (camera->isRecording()) {
    // A failed stop is logged and swallowed so that destroy() below is still reached.
    try {
      co_await camera->stopRecording();
    } catch (...) {
      logCaught(lcPractice, "stopping the camera of a closed selfie picture");
    }
  }
  co_await camera->destroy();
}

}  // namespace

FollowSelfiePip::FollowSelfiePip(CameraComponentFactory* factory, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), _factory(factory), _callbacks(std::move(callbacks)) {
  setObjectName(QStringLiteral("followSelfiePip"));
  _badge = new QLabel(this);
  _badge->setObjectName(QStringLiteral("followPipBadge"));
  QFont badgeFont = _badge->font();
  badgeFont.setPointSize(10);
  _badge->setFont(badgeFont);
  _message = new QLabel(this);
  _message->setAlignment(Qt::AlignCenter);
  _message->setWordWrap(true);
  QFont messageFont = _message->font();
  messageFont.setPointSize(11);
  _message->setFont(messageFont);
  _message->setStyleSheet(QStringLiteral("color: %1;").arg(colors::css(colors::error)));
  _message->hide();
  _spinner = new BusyIndicator(this, 22);
  _refresh();
  runDetached(_open(), lcPractice, "opening the selfie camera");
}

FollowSelfiePip::~FollowSelfiePip() {
  // This runs before the camera is given up, so the holder of the handle can let go while the
  // camera still exists. It is also called when onReady never was, so the callback has to cope
  // with that.
  if (_callbacks.onWithdrawn) _callbacks.onWithdrawn();
  if (_camera) runDetached(retireCamera(std::move(_camera)), lcPractice, "closing the selfie camera");
}

QCoro::Task<void> FollowSelfiePip::_open() {
  QPointer<FollowSelfiePip> self(this);
  std::exception_ptr failure;
  try {
    if (!_factory) throw PlatformException(QString::fromLatin1(kCameraNoDevice), QStringLiteral("no camera component"));
    CameraComponentFactory* factory = _factory;
    co_await factory->prepare();
    if (!self) co_return;  // the picture went while the camera code loaded
    _camera = factory->create();
    CameraComponent* camera = _camera.get();
    // Both signals are connected before open(), so a failure reported during opening is shown too.
    // They stay connected afterwards and also cover a camera that fails later.
    connect(camera, &CameraComponent::previewFrameReady, this, [this] { update(); });
    connect(camera, &CameraComponent::failed, this,
            [this](const QString& code, const QString& message) { _fail(humanizeCameraError(code, message)); });
    co_await camera->open();
    if (!self) co_return;  // gone while the camera opened: its destructor retired the camera
    auto handle = std::make_shared<CameraFollowCamHandle>(camera);
    if (_callbacks.onReady) _callbacks.onReady(handle);
    if (!self) co_return;  // the callback closed the picture
    _ready = true;
    _error.reset();
    _refresh();
  } catch (...) {
    failure = std::current_exception();
  }
  // An exception that arrives after the widget has gone is dropped, as nobody is left to show it
  // to.
  if (failure && self) _fail(humanizeCameraError(failure));
}

void FollowSelfiePip::_fail(QString message) {
  // The centred text changes at once, but _error and the callback wait for the event loop. In
  // between, errorText() can still be empty while centredMessage() already has the text. The timer
  // is bound to this widget and doesn't fire once it is destroyed.
  _shownError = message;
  _ready = false;
  _refresh();
  // After the frame that shows it, and only while still shown.
  QTimer::singleShot(0, this, [this, message] {
    _error = message;
    _refresh();
    if (_callbacks.onFatalError) _callbacks.onFatalError(message);
  });
}

void FollowSelfiePip::setMirrored(bool mirrored) {
  _mirrored = mirrored;
  update();
}

void FollowSelfiePip::setRecording(bool recording) {
  _recording = recording;
  _refresh();
}

// The order sets the priority: a recording hides every other state, and the error text appears
// when the camera is not ready.
QString FollowSelfiePip::badgeText() const {
  if (_recording) return QStringLiteral("● 录制中");
  if (_ready) return QStringLiteral("自拍");
  if (_error) return *_error;
  return QStringLiteral("摄像头…");
}

void FollowSelfiePip::_refresh() {
  _badge->setText(badgeText());
  _badge->setStyleSheet(QStringLiteral("color: white; padding: 2px 6px; border-radius: 4px; background: %1;")
                            .arg(_recording ? colors::css(colors::error) : QStringLiteral("rgba(0,0,0,160)")));
  // No layout manages the badge, so it has to be resized by hand whenever its text changes.
  _badge->adjustSize();
  _badge->move(6, 6);
  _message->setText(_shownError);
  _message->setVisible(!_shownError.isEmpty());
  _spinner->setVisible(!_ready && _shownError.isEmpty());
  update();
}

void FollowSelfiePip::resizeEvent(QResizeEvent*) {
  _message->setGeometry(rect().adjusted(8, 8, -8, -8));
  // 22 is the spinner's size from the constructor: in a box 122 wide it starts at x = 50.
  _spinner->move((width() - 22) / 2, (height() - 22) / 2);
}

void FollowSelfiePip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  QPainterPath rounded;
  rounded.addRoundedRect(box, 8, 8);
  painter.fillPath(rounded, QColor(colors::coverBackground));
  const QImage frame = _camera ? _camera->previewFrame() : QImage();
  if (!frame.isNull()) {
    // Cropped to fill the box ("cover"), flipped left-right when mirrored.
    const double scale = std::max(box.width() / frame.width(), box.height() / frame.height());
    const QSizeF shown(box.width() / scale, box.height() / scale);
    const QRectF source((frame.width() - shown.width()) / 2, (frame.height() - shown.height()) / 2, shown.width(),
                        shown.height());
    painter.save();
    painter.setClipPath(rounded);
    if (_mirrored) {
      // Together the two steps map x to 2 × centre − x, which flips the picture in place: for a
      // box from 1 to 101 the left edge lands on 101.
      painter.translate(box.center().x() * 2, 0);
      painter.scale(-1, 1);
    }
    painter.drawImage(box, frame, source);
    painter.restore();
  }
  // Drawn after restore(), so the clip doesn't cut off the outer half of the line. The box was
  // inset by 1 to leave room for it.
  painter.setPen(QPen(QColor(_recording ? colors::error : colors::secondary), 1.5));
  painter.drawPath(rounded);
}

}  // namespace vantelo
