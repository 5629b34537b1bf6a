#pragma once

// The video's sound drawn under the practice timeline's slider, with a thin mark at each
// eight-count's "1" and the playhead. The sound and the marks are drawn once into a picture,
// made again only when the widget's size or the data change; a playhead move repaints just the
// two narrow strips where the line was and where it is now, so playback never redraws the
// waveform.

#include <QImage>
#include <QList>
#include <QWidget>
#include <memory>

#include "features/practice/domain/entities/audio_envelope.h"

namespace vantelo {

class TimelineWaveform : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 32;

  explicit TimelineWaveform(QWidget* parent = nullptr);

  // `durationMs`: the length the slider spans (the envelope's own when 0). Same data: nothing
  // is redrawn.
  void setData(std::shared_ptr<const AudioEnvelope> envelope, QList<qint64> countOneMs, qint64 durationMs);
  // The playhead at a fraction 0..1 of the slider.
  void setPlayhead(double fraction);

  bool hasEnvelope() const { return bool(_envelope); }
  double playhead() const { return _playhead; }
  // The marks' places as fractions of the slider, as drawn.
  QList<double> markFractions() const;
  // How often the picture was made (a playhead move must not make it again).
  int pictureBuilds() const { return _builds; }
  const QImage& picture() const { return _picture; }

  QSize sizeHint() const override { return {240, kHeight}; }
  QSize minimumSizeHint() const override { return {60, kHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  QSize pictureSize() const;
  int playheadX(double fraction) const;
  QRect playheadStrip(double fraction) const;
  qint64 spanMs() const;

  std::shared_ptr<const AudioEnvelope> _envelope;
  QList<qint64> _marks;
  qint64 _durationMs = 0;
  double _playhead = 0.0;
  QImage _picture;
  bool _stale = true;
  int _builds = 0;
};

}  // namespace vantelo
