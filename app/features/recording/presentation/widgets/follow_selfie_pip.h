#pragma once

// The live selfie picture beside the reference: opens the default camera (through the
// registered camera factory), shows its newest frame cropped to fill the box (mirrored when
// asked), hands the recorder a camera handle once the camera is up, and turns camera errors
// into the dancer's message. A new picture-in-picture means a new camera: the old one is
// stopped and destroyed when this widget goes (not awaited).

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/ports/camera_component.h"
#include "core/ports/follow_cam_handle.h"

class QLabel;

namespace vantelo {

class BusyIndicator;

class FollowSelfiePip : public QWidget {
  Q_OBJECT

 public:
  struct Callbacks {
    std::function<void(QString message)> onFatalError;
    std::function<void(std::shared_ptr<FollowCamHandle>)> onReady;
    // The handle given to onReady no longer works (this widget goes).
    std::function<void()> onWithdrawn;
  };

  FollowSelfiePip(CameraComponentFactory* factory, Callbacks callbacks, QWidget* parent = nullptr);
  ~FollowSelfiePip() override;

  void setMirrored(bool mirrored);
  void setRecording(bool recording);

  bool ready() const { return _ready; }
  const std::optional<QString>& errorText() const { return _error; }
  QString badgeText() const;
  // The centred message shown while the camera has failed, else empty.
  QString centredMessage() const { return _shownError; }
  CameraComponent* camera() const { return _camera.get(); }
  BusyIndicator* spinner() const { return _spinner; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCoro::Task<void> _open();
  void _fail(QString message);
  void _refresh();

  CameraComponentFactory* _factory;
  Callbacks _callbacks;
  std::unique_ptr<CameraComponent> _camera;
  bool _ready = false;
  bool _mirrored = true;
  bool _recording = false;
  std::optional<QString> _error;
  QString _shownError;
  QLabel* _badge;
  QLabel* _message;
  BusyIndicator* _spinner;
};

}  // namespace vantelo
