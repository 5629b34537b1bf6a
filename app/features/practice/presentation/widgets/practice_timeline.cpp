/*
 * Shows the playback position on a slider over the whole video and, while a loop is active, on a
 * second slider over that loop alone. Both are ScrubSliders, which know only fractions from 0 to
 * 1; PracticeTimeline turns these into milliseconds and reports drags to PracticeIntents.
 * refresh() stores the duration and loop range that the conversions use, then updates labels,
 * markers, waveform and sliders. A drag blocks position updates of its slider until the button is
 * released.
 */
#include "features/practice/presentation/widgets/practice_timeline.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/ports/media_player_controller.h"
#include "features/practice/presentation/screens/practice_format.h"
#include "features/practice/presentation/controller/practice_state.h"
#include "features/practice/presentation/screens/practice_intents.h"
#include "features/practice/presentation/widgets/timeline_waveform.h"
#include "ui/theme/vantelo_colors.h"

namespace vantelo {

namespace {
// About 12.4 days in milliseconds; an upper limit for the loop length in both directions of the
// conversion.
constexpr qint64 kMaxLength = qint64(1) << 30;
}

ScrubSlider::ScrubSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setRange(0, kSteps);
  setMinimumWidth(120);
  setCursor(Qt::PointingHandCursor);
}

void ScrubSlider::setFraction(double fraction) {
  if (_dragging) return;  // the user's drag wins over playback ticks
  setValue(int(std::lround(std::clamp(fraction, 0.0, 1.0) * kSteps)));
}

// refresh() passes the markers on each call, so an unchanged list returns early and saves a
// repaint.
void ScrubSlider::setMarkers(QList<double> fractions) {
  if (fractions == _markers) return;
  _markers = std::move(fractions);
  update();
}

// A drag may leave the widget, so positions outside it count as its ends; a width of 0 would
// otherwise divide by zero.
double ScrubSlider::fractionAt(double x) const { return width() > 0 ? std::clamp(x / double(width()), 0.0, 1.0) : 0.0; }

// The base class is not called, so a press anywhere jumps straight to that point instead of moving
// by a page. dragStarted goes out before the first dragMoved, so a listener knows of the drag
// before it gets a position.
void ScrubSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isEnabled()) return;
  _dragging = true;
  setValue(int(std::lround(fractionAt(event->position().x()) * kSteps)));
  Q_EMIT dragStarted();
  Q_EMIT dragMoved(fraction());
  event->accept();
}

void ScrubSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!_dragging) return;
  setValue(int(std::lround(fractionAt(event->position().x()) * kSteps)));
  Q_EMIT dragMoved(fraction());
}

void ScrubSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (!_dragging || event->button() != Qt::LeftButton) return;
  setValue(int(std::lround(fractionAt(event->position().x()) * kSteps)));
  // Cleared before the signal, so a setFraction() made in answer to dragEnded already takes
  // effect.
  _dragging = false;
  Q_EMIT dragEnded(fraction());
}

void ScrubSlider::paintEvent(QPaintEvent* event) {
  QSlider::paintEvent(event);
  if (_markers.isEmpty()) return;
  QPainter painter(this);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(colors::secondary));
  for (double f : _markers) {
    // Each marker is a bar 2 wide over the middle half of the height. At fraction 0.5 of a slider
    // 200 wide and 40 high, x is 99.5 and the bar spans 98.5 to 100.5, from 10 down to 30.
    const double x = std::clamp(f, 0.0, 1.0) * width() - 0.5;
    painter.drawRect(QRectF(x - 1.0, 10.0 * height() / 40.0, 2.0, height() - 20.0 * height() / 40.0));
  }
}

PracticeTimeline::PracticeTimeline(PracticeIntents* intents, bool compact, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("practice_timeline_block"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(compact ? 4 : 6);

  // The waveform sits in the slider's column, so its times line up with the slider's.
  auto* row = new QGridLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setVerticalSpacing(0);
  _position = new QLabel(this);
  _position->setObjectName(QStringLiteral("practice_position"));
  _timeline = new ScrubSlider(this);
  _timeline->setObjectName(QStringLiteral("practice_timeline"));
  _duration = new QLabel(this);
  _duration->setObjectName(QStringLiteral("practice_duration"));
  // The fullscreen chrome's compact timeline stays one slim row over the picture: no waveform.
  _compact = compact;
  _waveform = new TimelineWaveform(this);
  _waveform->hide();
  row->addWidget(_position, 0, 0);
  row->addWidget(_timeline, 0, 1);
  row->addWidget(_duration, 0, 2);
  row->addWidget(_waveform, 1, 1);
  row->setColumnStretch(1, 1);
  column->addLayout(row);

  _loopRow = new QWidget(this);
  auto* loop = new QHBoxLayout(_loopRow);
  loop->setContentsMargins(0, 0, 0, 0);
  _loopLabel = new QLabel(_loopRow);
  _loopLabel->setFixedWidth(44);
  _loopLabel->setStyleSheet(QStringLiteral("color:%1;").arg(colors::css(colors::secondary)));
  _loopA = new QLabel(_loopRow);
  _loop = new ScrubSlider(_loopRow);
  _loop->setObjectName(QStringLiteral("practice_loop_scrubber"));
  _loopB = new QLabel(_loopRow);
  loop->addWidget(_loopLabel);
  loop->addWidget(_loopA);
  loop->addWidget(_loop, 1);
  loop->addWidget(_loopB);
  column->addWidget(_loopRow);

  // Timeline: fraction of the whole video; loop scrubber: fraction of A..B.
  for (ScrubSlider* slider : {_timeline, _loop}) {
    // Captured by value, so each slider's handlers keep the right conversion. The conversion
    // itself runs when a signal arrives and so uses the duration and range of the latest
    // refresh().
    const bool whole = slider == _timeline;
    connect(slider, &ScrubSlider::dragStarted, intents, &PracticeIntents::scrubStarted);
    connect(slider, &ScrubSlider::dragMoved, intents,
            [this, intents, whole](double f) { Q_EMIT intents->scrubMoved(whole ? timelineMs(f) : loopMs(f)); });
    connect(slider, &ScrubSlider::dragEnded, intents,
            [this, intents, whole](double f) { Q_EMIT intents->scrubEnded(whole ? timelineMs(f) : loopMs(f)); });
  }
  _loopRow->hide();
}

qint64 PracticeTimeline::timelineMs(double f) const { return qint64(std::llround(double(_durationMs) * f)); }

qint64 PracticeTimeline::loopMs(double f) const {
  if (!_range) return 0;
  const qint64 length = std::clamp<qint64>(_range->second - _range->first, 1, kMaxLength);
  return _range->first + qint64(std::llround(double(length) * f));
}

void PracticeTimeline::refresh(const PracticeState& state) {
  const qint64 shown = state.positionMs;
  const qint64 duration = state.durationMs;
  _durationMs = duration;
  _position->setText(formatClock(shown));
  _duration->setText(formatClock(duration));
  // Before the duration is known it may be 0, and the slider then rests at the start.
  _timeline->setFraction(duration > 0 ? double(shown) / double(duration) : 0.0);
  QList<double> markers;
  const auto& s = state.session;
  // The markers come from the session's own marks, not from the active loop, so a single mark is
  // drawn as soon as it is set.
  if (duration > 0) {
    if (s.startMs) markers << double(*s.startMs) / double(duration);
    if (s.endMs) markers << double(*s.endMs) / double(duration);
  }
  _timeline->setMarkers(markers);
  // The sound under the slider once it is made; without it the timeline is as it always was.
  const auto& waveform = state.waveform;
  _waveform->setData(waveform.envelope, waveform.countOneMs, duration);
  // Read back from the slider, so the playhead agrees with the handle during a drag, when
  // setFraction() has ignored the playback position.
  _waveform->setPlayhead(_timeline->fraction());
  _waveform->setVisible(bool(waveform.envelope) && !_compact);

  const auto range = state.activeLoopRange;
  _range = range ? std::optional<std::pair<qint64, qint64>>({range->startMs, range->endMs}) : std::nullopt;
  _loopRow->setVisible(range.has_value());
  if (range) {
    _loopLabel->setText(s.loopMode == PracticeLoopMode::eightCount ? QStringLiteral("8拍内")
                                                                   : QStringLiteral("循环内"));
    _loopA->setText(formatClock(range->startMs));
    _loopB->setText(formatClock(range->endMs));
    // At least 1, so a loop whose ends coincide does not divide by zero below.
    const qint64 length = std::clamp<qint64>(range->endMs - range->startMs, 1, kMaxLength);
    // Playback may stand outside the loop; the handle then rests at the nearer end. For 2000 to
    // 6000, a position of 7000 is drawn as 6000, fraction 1. std::clamp needs the start not to lie
    // after the end.
    const qint64 p = std::clamp(shown, range->startMs, range->endMs);
    _loop->setFraction(double(p - range->startMs) / double(length));
  }
}

}  // namespace vantelo
