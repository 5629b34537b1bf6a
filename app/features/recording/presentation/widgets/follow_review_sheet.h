#pragma once

// Plays one recording right after it was saved (or later, from "回看"), muted, and offers to
// compare it with the reference. The player is a component of the platform's player factory,
// used directly; it is disposed when the sheet closes.

#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/ports/media_player_factory.h"

class QLabel;
class QPushButton;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace vantelo {

class BusyIndicator;

class FollowReviewBody : public QWidget {
  Q_OBJECT

 public:
  FollowReviewBody(VideoPlayerComponentFactory* factory, QString path, bool canCompare, QWidget* parent = nullptr);
  ~FollowReviewBody() override;

  const std::optional<QString>& errorText() const { return _error; }
  VideoPlayerComponent* player() const { return _player.get(); }
  QPushButton* compareButton() const { return _compare; }
  QToolButton* soundButton() const { return _sound; }
  QToolButton* playButton() const { return _play; }

 Q_SIGNALS:
  void compareChosen();
  void closeRequested();

 private:
  QCoro::Task<void> _open();
  void _refresh();

  VideoPlayerComponentFactory* _factory;
  QString _path;
  std::unique_ptr<VideoPlayerComponent> _player;
  std::optional<QString> _error;
  QVBoxLayout* _videoArea;
  QLabel* _errorLabel;
  BusyIndicator* _spinner;
  QWidget* _controls;
  QToolButton* _play;
  QSlider* _progress;
  QToolButton* _sound;
  QPushButton* _compare = nullptr;
};

// Shows the review of `path`; true when the dancer chose "与参考对照".
QCoro::Task<bool> showFollowReviewSheet(QWidget* context, QString path, bool canCompare);

}  // namespace vantelo
