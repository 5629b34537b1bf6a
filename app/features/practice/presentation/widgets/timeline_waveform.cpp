#include "features/practice/presentation/widgets/timeline_waveform.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ui/theme/vantelo_colors.h"

namespace vantelo {

namespace {
// Quieter tracks are scaled up to fill the height, but near-silence is not blown up into noise.
constexpr int kQuietestPeak = 1024;
// Marks closer than this many pixels go without their "1".
constexpr double kLabelledGap = 14.0;
}  // namespace

TimelineWaveform::TimelineWaveform(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("practice_timeline_waveform"));
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  // Clicks go to nothing here: the slider above is the scrubbing control.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TimelineWaveform::setData(std::shared_ptr<const AudioEnvelope> envelope, QList<qint64> countOneMs,
                               qint64 durationMs) {
  if (envelope == _envelope && countOneMs == _marks && durationMs == _durationMs) return;
  _envelope = std::move(envelope);
  _marks = std::move(countOneMs);
  _durationMs = durationMs;
  _stale = true;
  update();
}

void TimelineWaveform::setPlayhead(double fraction) {
  fraction = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
  if (playheadX(fraction) == playheadX(_playhead)) {
    _playhead = fraction;
    return;
  }
  update(playheadStrip(_playhead));
  _playhead = fraction;
  update(playheadStrip(_playhead));
}

qint64 TimelineWaveform::spanMs() const {
  if (_durationMs > 0) return _durationMs;
  return _envelope ? _envelope->durationMs : 0;
}

QList<double> TimelineWaveform::markFractions() const {
  QList<double> fractions;
  const qint64 span = spanMs();
  if (span <= 0) return fractions;
  for (qint64 ms : _marks) {
    if (ms >= 0 && ms <= span) fractions << double(ms) / double(span);
  }
  return fractions;
}

int TimelineWaveform::playheadX(double fraction) const { return int(std::lround(fraction * (width() - 1))); }

QRect TimelineWaveform::playheadStrip(double fraction) const { return QRect(playheadX(fraction) - 2, 0, 5, height()); }

QSize TimelineWaveform::pictureSize() const {
  const qreal dpr = devicePixelRatioF();
  return {std::max(1, int(std::ceil(width() * dpr))), std::max(1, int(std::ceil(height() * dpr)))};
}

// A resize event alone does not make the picture again (Qt also sends them when nothing
// changed, as on every grab of a hidden widget); the paint compares the sizes.
void TimelineWaveform::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void TimelineWaveform::rebuild() {
  _stale = false;
  ++_builds;
  const qreal dpr = devicePixelRatioF();
  const QSize pixels = pictureSize();
  _picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  _picture.setDevicePixelRatio(dpr);
  _picture.fill(Qt::transparent);
  if (!_envelope || _envelope->isEmpty() || width() <= 0) return;
  QPainter painter(&_picture);
  const AudioEnvelope& e = *_envelope;
  const int buckets = e.bucketCount();
  const qint64 span = spanMs();
  int loudest = kQuietestPeak;
  for (qint16 v : e.peaks) loudest = std::max(loudest, std::abs(int(v)));
  const double mid = height() / 2.0;
  const double scale = (height() / 2.0 - 1.0) / loudest;
  // Each column shows the lowest and highest sample of the stretch of time it covers; the sound
  // is placed by its own length and the slider's, so a track a little shorter than the video
  // ends where it ends.
  const double msPerColumn = double(span) / width();
  const double msPerBucket = double(e.durationMs) / buckets;
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(colors::inkSecondary).lighter(150));
  for (int x = 0; x < width(); ++x) {
    const int from = int(std::floor(x * msPerColumn / msPerBucket));
    const int to = std::min(buckets, std::max(from + 1, int(std::ceil((x + 1) * msPerColumn / msPerBucket))));
    if (from >= buckets) break;
    int lo = 0;
    int hi = 0;
    for (int b = from; b < to; ++b) {
      lo = std::min(lo, int(e.low(b)));
      hi = std::max(hi, int(e.high(b)));
    }
    const double top = mid - hi * scale;
    const double bottom = mid - lo * scale;
    painter.drawRect(QRectF(x, top, 1.0, std::max(1.0, bottom - top)));
  }
  // Each "1": a line over the whole height, and a small "1" beside it while the marks are far
  // enough apart for the figure to be read.
  const QList<double> marks = markFractions();
  painter.setBrush(QColor::fromRgba(colors::accent));
  for (double f : marks) painter.drawRect(QRectF(f * (width() - 1) - 0.5, 0.0, 1.5, height()));
  const bool labelled = marks.size() >= 1 && (marks.size() < 2 || (marks[1] - marks[0]) * width() >= kLabelledGap);
  if (!labelled) return;
  QFont font = painter.font();
  font.setPixelSize(9);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor::fromRgba(colors::accent));
  for (double f : marks) painter.drawText(QPointF(f * (width() - 1) + 2.0, 9.0), QStringLiteral("1"));
}

void TimelineWaveform::paintEvent(QPaintEvent* event) {
  if (_stale || _picture.size() != pictureSize() || _picture.devicePixelRatio() != devicePixelRatioF()) rebuild();
  QPainter painter(this);
  const QRect area = event->rect();
  const qreal dpr = _picture.devicePixelRatio();
  painter.drawImage(area, _picture, QRectF(area.x() * dpr, area.y() * dpr, area.width() * dpr, area.height() * dpr));
  if (!_envelope) return;
  const QRect line(playheadX(_playhead) - 1, 0, 2, height());
  if (line.intersects(area)) painter.fillRect(line, QColor::fromRgba(colors::ink));
}

}  // namespace vantelo
