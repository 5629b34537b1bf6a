/*
 * Two timers drive the spinner: a single-shot delay that sets _appeared once, and a repeating one
 * that turns the angle while the widget is shown; painting stays empty until _appeared is set.
 */
#include "ui/widgets/busy_indicator.h"

#include <QPainter>
#include <QTimer>

#include "ui/theme/vantelo_colors.h"

namespace vantelo {

BusyIndicator::BusyIndicator(QWidget* parent, int diameter, std::chrono::milliseconds appearAfter)
    : QWidget(parent), _diameter(diameter), _appeared(appearAfter.count() <= 0) {
  setFixedSize(diameter, diameter);
  setAccessibleName(QStringLiteral("progress"));
  setAccessibleDescription(QStringLiteral("busy"));
  _timer = new QTimer(this);
  _timer->setInterval(16);
  connect(_timer, &QTimer::timeout, this, [this] {
    // A full turn takes 60 steps of 6 degrees at 16 ms, about one second.
    _angle = (_angle + 6) % 360;
    update();
  });
  if (!_appeared) {
    _delay = new QTimer(this);
    _delay->setSingleShot(true);
    _delay->setInterval(appearAfter);
    connect(_delay, &QTimer::timeout, this, [this] {
      _appeared = true;
      if (isVisible()) _timer->start();
      update();
    });
  }
}

void BusyIndicator::paintEvent(QPaintEvent*) {
  if (!_appeared) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal stroke = std::max(3.0, _diameter / 10.0);
  // The pen is centred on the outline, so half its width is taken off to keep it inside the
  // widget.
  const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
  p.setPen(QPen(QColor::fromRgba(colors::outlineFine), stroke));
  p.drawEllipse(box);
  p.setPen(QPen(QColor::fromRgba(colors::accent), stroke, Qt::SolidLine, Qt::RoundCap));
  // Angles count in sixteenths of a degree, and the negative start makes the arc turn clockwise.
  p.drawArc(box, -_angle * 16, 100 * 16);
}

void BusyIndicator::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The delay counts from the first time it is shown.
  if (_appeared) _timer->start();
  else if (!_delay->isActive()) _delay->start();
}

void BusyIndicator::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  _timer->stop();
}

}  // namespace vantelo
