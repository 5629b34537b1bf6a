#pragma once

// The view an adapter hands to the stage: an error panel, a loading panel, or the player's own
// video view fitted into the available space with the picture's aspect ratio.

#include <QPointer>
#include <QWidget>

class QLabel;

namespace vantelo {

class VideoStageView : public QWidget {
  Q_OBJECT

 public:
  enum class State { loading, error, video };

  explicit VideoStageView(QWidget* parent = nullptr);

  void showLoading();
  void showError(const QString& text);
  // `aspectRatio` ≤ 0: 16:9 until the frame size is known.
  void showVideo(QWidget* video, double aspectRatio);

  State state() const { return _state; }
  QString message() const;
  QWidget* video() const { return _video; }
  // Where the video view is placed inside this view.
  QRect videoRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _layoutVideo();

  State _state = State::loading;
  QLabel* _label;
  QPointer<QWidget> _video;
  double _aspectRatio = 0.0;
};

}  // namespace vantelo
