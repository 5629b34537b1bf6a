/*
 * Draws a dimmed cover with a draining ring during a countdown, a spinner while recording starts,
 * and a badge while it runs. setState() is the one entry for status and seconds: it notes when a
 * count began, switches the child widgets and runs or stops the repaint timer. Each timer tick
 * leads to paintEvent(), which asks ringFraction() for the time left on the clock. The children
 * have no common layout, so relayout() places them around ringRect(), the same rectangle the ring
 * is painted in.
 */
#include "features/recording/presentation/widgets/recording_countdown_overlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/theme/vantelo_colors.h"
#include "ui/widgets/busy_indicator.h"

namespace vantelo {

RecordingCountdownOverlay::RecordingCountdownOverlay(RecordingClock* clock, std::function<void()> onCancel,
                                                     QWidget* parent)
    : QWidget(parent), _clock(clock), _onCancel(std::move(onCancel)) {
  setObjectName(QStringLiteral("recordingCountdownOverlay"));
  _veil = new QWidget(this);
  _title = new QLabel(QStringLiteral("准备录制"), _veil);
  QFont titleFont = _title->font();
  titleFont.setPointSize(18);
  titleFont.setWeight(QFont::DemiBold);
  _title->setFont(titleFont);
  _title->setStyleSheet(QStringLiteral("color: white;"));
  _title->setAlignment(Qt::AlignCenter);
  _seconds = new QLabel(_veil);
  _seconds->setAlignment(Qt::AlignCenter);
  _seconds->setStyleSheet(QStringLiteral("color: white;"));
  _line = new QLabel(_veil);
  _line->setAlignment(Qt::AlignCenter);
  _line->setStyleSheet(QStringLiteral("color: white;"));
  _cancel = new QPushButton(QStringLiteral("取消录制"), _veil);
  _cancel->setMinimumSize(112, 44);
  connect(_cancel, &QPushButton::clicked, this, [this] {
    if (_onCancel) _onCancel();
  });
  _spinner = new BusyIndicator(_veil, 30);
  _badge = new QWidget(this);
  _badge->setObjectName(QStringLiteral("recordingBadge"));
  _badge->setAttribute(Qt::WA_TransparentForMouseEvents);
  _badge->setAccessibleName(QStringLiteral("录制中"));
  _badge->setStyleSheet(
      QStringLiteral("#recordingBadge { background: %1; border-radius: 12px; }").arg(colors::css(colors::error)));
  auto* badgeRow = new QHBoxLayout(_badge);
  badgeRow->setContentsMargins(10, 4, 12, 4);
  auto* dot = new QLabel(QStringLiteral("●"), _badge);
  dot->setStyleSheet(QStringLiteral("color: white;"));
  auto* text = new QLabel(QStringLiteral("录制中"), _badge);
  QFont badgeFont = text->font();
  badgeFont.setWeight(QFont::DemiBold);
  text->setFont(badgeFont);
  text->setStyleSheet(QStringLiteral("color: white;"));
  badgeRow->addWidget(dot);
  badgeRow->addWidget(text);
  // Repaints about 60 times a second. It just triggers painting; the ring's length comes from the
  // clock, so late or lost ticks don't slow the count.
  _frame = new QTimer(this);
  _frame->setInterval(16);
  connect(_frame, &QTimer::timeout, this, [this] { update(); });
  // Only the veil takes pointer input; the badge and an empty overlay let it through.
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  // Comes last because setState() uses all the children and the timer. Its arguments equal the
  // initial field values, so the clock isn't read here.
  setState(RecordingStatus::idle, 0);
}

void RecordingCountdownOverlay::setState(RecordingStatus status, int seconds) {
  // Compared before the fields are overwritten. Repeating the same status and seconds lets the
  // ring drain on, while going from 3 to 2 starts a new one.
  if (status != _status || seconds != _secondsLeft) _countStartedUs = _clock->steadyMicros();
  _status = status;
  _secondsLeft = seconds;
  setAttribute(Qt::WA_TransparentForMouseEvents, !showsVeil());
  _veil->setVisible(showsVeil());
  _badge->setVisible(showsBadge());
  // Cancel depends on the status alone, the number also on seconds being at least 1. A countdown
  // at 0 therefore still offers cancel but shows the spinner in place of the number.
  _cancel->setVisible(status == RecordingStatus::countdown);
  _spinner->setVisible(showsVeil() && !countingDown());
  _seconds->setVisible(countingDown());
  _seconds->setText(QString::number(seconds));
  _line->setText(line());
  _veil->setAccessibleName(label());
  if (countingDown() && _animate) {
    _frame->start();
  } else {
    _frame->stop();
  }
  relayout();
  update();
}

double RecordingCountdownOverlay::ringFraction() const {
  if (!countingDown() || !_animate) return 1.0;
  const double elapsed = double(_clock->steadyMicros() - _countStartedUs) / 1e6;
  // 0.25 s into a count gives 0.75. The clamp keeps the ring empty if the next count comes later
  // than a second.
  return std::clamp(1.0 - elapsed, 0.0, 1.0);
}

QString RecordingCountdownOverlay::label() const {
  if (!showsVeil()) return showsBadge() ? QStringLiteral("录制中") : QString();
  return countingDown() ? QStringLiteral("准备录制，") + QString::number(_secondsLeft) : QStringLiteral("正在准备录制");
}

QString RecordingCountdownOverlay::line() const {
  if (_status == RecordingStatus::countdown) return QStringLiteral("倒数结束后，音乐与录制一起开始");
  return QStringLiteral("正在启动录制…");
}

QRect RecordingCountdownOverlay::ringRect() const {
  // The ring takes 43% of the height up to 140 and sits 10 above the middle, leaving room for the
  // text and button below. A height of 400 gives size 140 and top 120; a height of 250 gives size
  // 107 and top 61.
  const int size = std::min(140, int(0.43 * height()));
  const int top = std::max(0, (height() - size) / 2 - 10);
  return QRect((width() - size) / 2, top, size, size);
}

void RecordingCountdownOverlay::relayout() {
  _veil->setGeometry(rect());
  const QRect ring = ringRect();
  _title->setGeometry(0, std::max(0, ring.top() - 40), width(), 32);
  QFont secondsFont = _seconds->font();
  // Qt needs a pixel size above 0, which the floor of 8 ensures even for a widget without height.
  secondsFont.setPixelSize(std::max(8, int(0.57 * ring.height())));
  _seconds->setFont(secondsFont);
  _seconds->setGeometry(ring);
  // 15 is half the spinner's size of 30, which centres it on the ring.
  _spinner->move(ring.center() - QPoint(15, 15));
  _line->setGeometry(0, ring.bottom() + 8, width(), 22);
  _cancel->setGeometry((width() - 112) / 2, ring.bottom() + 36, 112, 44);
  _badge->adjustSize();
  _badge->move(12, 12);
}

void RecordingCountdownOverlay::resizeEvent(QResizeEvent*) { relayout(); }

void RecordingCountdownOverlay::paintEvent(QPaintEvent*) {
  if (!showsVeil()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), QColor(0, 0, 0, int(0.65 * 255)));
  // The inset of 4 keeps the pen of width 6, which reaches 3 beyond the path, inside the ring's
  // rectangle.
  const QRectF ring = QRectF(ringRect()).adjusted(4, 4, -4, -4);
  painter.setPen(QPen(QColor(255, 255, 255, 60), 6));
  painter.drawEllipse(ring);
  painter.setPen(QPen(QColor(255, 255, 255), 6, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. 90 * 16 starts at
  // the top, and a fraction of 0.5 spans 2880 units, the left half of the circle.
  painter.drawArc(ring, 90 * 16, int(360 * 16 * ringFraction()));
}

}  // namespace vantelo
