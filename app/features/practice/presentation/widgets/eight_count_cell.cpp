/*
 * Paints a button by hand as a blend of two looks, driven by one number, _level. setHighlighted()
 * chooses the target and starts the fade, each animation step stores a new _level and asks for a
 * repaint, and paintEvent() derives fill, border and text from it.
 */
#include "features/practice/presentation/widgets/eight_count_cell.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/theme/vantelo_colors.h"

namespace vantelo {

namespace {

// Blends each channel, alpha included: 100 towards 200 at t = 0.25 gives 125. t has to stay within
// 0 to 1, or a channel could leave the range QColor accepts.
QColor mix(QColor from, QColor to, double t) {
  auto lerp = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
  return QColor(lerp(from.red(), to.red()), lerp(from.green(), to.green()), lerp(from.blue(), to.blue()),
                lerp(from.alpha(), to.alpha()));
}

}  // namespace

EightCountCell::EightCountCell(Kind kind, const QString& text, QWidget* parent)
    : QPushButton(text, parent), _kind(kind) {
  setCursor(Qt::PointingHandCursor);
  _fade.setDuration(kHighlightMs);
  // This curve does not overshoot, so _level stays between 0 and 1 as mix() and setAlphaF need.
  _fade.setEasingCurve(QEasingCurve::OutCubic);
  connect(&_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _level = value.toDouble();
    update();
  });
}

void EightCountCell::setHighlighted(bool on) {
  if (on == _on) return;
  _on = on;
  _fade.stop();
  // From wherever the look is now, so a count that comes back mid-fade does not jump.
  _fade.setStartValue(_level);
  _fade.setEndValue(on ? 1.0 : 0.0);
  if (!isVisible()) {
    // Nothing to watch: the look is there at once (and no animation runs for a hidden strip).
    _level = on ? 1.0 : 0.0;
    update();
    return;
  }
  _fade.start();
}

void EightCountCell::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor accent = QColor::fromRgba(colors::accent);
  const double border = 1.0 + _level;  // 1 px plain, 2 px highlighted
  // A pen is centred on its path, so the box is inset by half the border; at 2 px that is 1 px,
  // and the stroke stays inside the widget.
  const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
  QPainterPath shape;
  shape.addRoundedRect(box, 8, 8);
  QColor fill = accent;
  fill.setAlphaF(float(_level));
  painter.fillPath(shape, fill);
  painter.setPen(QPen(mix(QColor::fromRgba(colors::outlineFine), accent, _level), border));
  painter.drawPath(shape);
  if (hasFocus()) {
    QPen focus(accent, 1, Qt::DotLine);
    painter.setPen(focus);
    painter.drawRoundedRect(box.adjusted(3, 3, -3, -3), 6, 6);
  }
  const bool beat = _kind == Kind::beat;
  QFont font = this->font();
  // Size and weight switch at the halfway point instead of blending: a beat goes from 14 to 16 px,
  // a half from 11 to 12.
  font.setPixelSize(_level >= 0.5 ? (beat ? 16 : 12) : (beat ? 14 : 11));
  font.setWeight(_level >= 0.5 ? QFont::Bold : QFont::DemiBold);
  painter.setFont(font);
  const QColor ink = QColor::fromRgba(beat ? colors::ink : colors::inkSecondary);
  painter.setPen(mix(ink, QColor::fromRgba(colors::white), _level));
  painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace vantelo
