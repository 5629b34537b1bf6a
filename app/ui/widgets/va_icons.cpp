/*
 * Draws icons as vector shapes and packs each into a QIcon with a normal and a double-density
 * picture. vaIcon() looks for each picture in the pixmap cache and, on a miss, paints it on a
 * transparent pixmap, scaling the painter so that paintIcon() can use the same grid coordinates at
 * every size. Colour is part of the picture and of its cache key, so another colour means another
 * picture.
 */
#include "ui/widgets/va_icons.h"

#include <QPainter>
#include <QPixmapCache>
#include <QPainterPath>
#include <QPixmap>

namespace vantelo {

namespace {

// Paints one icon on a 24 × 24 design grid.
void paintIcon(QPainter& p, VaIcon icon, const QColor& color) {
  // The width is in grid units and scales with the icon: at size 18 the stroke is 2.0 * 18 / 24 =
  // 1.5 logical pixels wide.
  QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (icon) {
    case VaIcon::plus:
      p.drawLine(QPointF(12, 5), QPointF(12, 19));
      p.drawLine(QPointF(5, 12), QPointF(19, 12));
      break;
    case VaIcon::play: {
      QPainterPath path;
      path.moveTo(8, 5);
      path.lineTo(19, 12);
      path.lineTo(8, 19);
      path.closeSubpath();
      // The pen still strokes the edge of a filled shape, so the triangle reaches about one grid
      // unit beyond its path.
      p.setBrush(color);
      p.drawPath(path);
      break;
    }
    case VaIcon::folderOpen:
      p.drawPolyline(QPolygonF({{3, 18}, {3, 6}, {9, 6}, {11, 8}, {19, 8}, {19, 11}}));
      p.drawPolygon(QPolygonF({{3, 18}, {6, 11}, {22, 11}, {19, 18}}));
      break;
    case VaIcon::settings:
      p.drawEllipse(QPointF(12, 12), 3, 3);
      // Eight spokes, 45 degrees apart. The line points up from the centre; at i = 2 it is turned
      // 90 degrees clockwise and points right. save() and restore() keep the turns from adding up.
      for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(12, 12);
        p.rotate(45.0 * i);
        p.drawLine(QPointF(0, -6.5), QPointF(0, -9));
        p.restore();
      }
      p.drawEllipse(QPointF(12, 12), 6.5, 6.5);
      break;
    case VaIcon::help:
      p.drawEllipse(QPointF(12, 12), 9, 9);
      // drawArc() takes sixteenths of a degree, counted counter-clockwise from three o'clock. This
      // arc starts at the left and runs 270 degrees clockwise over the top to the bottom, (12,
      // 12.5), where the stem begins.
      p.drawArc(QRectF(9, 6.5, 6, 6), 180 * 16, -270 * 16);
      p.drawLine(QPointF(12, 12.5), QPointF(12, 14));
      // With a round-capped pen a point comes out as a dot as wide as the pen.
      p.drawPoint(QPointF(12, 17.5));
      break;
    case VaIcon::film:
      p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
      p.drawLine(QPointF(8, 4), QPointF(8, 20));
      p.drawLine(QPointF(16, 4), QPointF(16, 20));
      p.drawLine(QPointF(4, 12), QPointF(20, 12));
      break;
    case VaIcon::more:
      p.setBrush(color);
      for (int y : {6, 12, 18}) p.drawEllipse(QPointF(12, y), 1.3, 1.3);
      break;
    case VaIcon::check:
      p.drawPolyline(QPolygonF({{5, 12.5}, {10, 17}, {19, 7}}));
      break;
    case VaIcon::close:
      p.drawLine(QPointF(6, 6), QPointF(18, 18));
      p.drawLine(QPointF(18, 6), QPointF(6, 18));
      break;
    case VaIcon::back:
      p.drawLine(QPointF(5, 12), QPointF(19, 12));
      p.drawPolyline(QPolygonF({{11, 6}, {5, 12}, {11, 18}}));
      break;
    case VaIcon::copy:
      p.drawRoundedRect(QRectF(8, 8, 11, 12), 2, 2);
      p.drawPolyline(QPolygonF({{5, 16}, {5, 4}, {15, 4}}));
      break;
    case VaIcon::book:
      p.drawPolyline(QPolygonF({{12, 6}, {12, 19}}));
      p.drawPolygon(
          QPolygonF({{3, 5}, {9, 5}, {12, 7}, {15, 5}, {21, 5}, {21, 18}, {15, 18}, {12, 20}, {9, 18}, {3, 18}}));
      break;
    case VaIcon::backup:
      // The left half of a circle, from its top down to (8, 18), where the base line starts.
      p.drawArc(QRectF(3, 8, 10, 10), 90 * 16, 180 * 16);
      p.drawArc(QRectF(7, 4, 12, 12), 20 * 16, 160 * 16);
      p.drawLine(QPointF(8, 18), QPointF(18, 18));
      p.drawLine(QPointF(12, 16), QPointF(12, 10));
      p.drawPolyline(QPolygonF({{9.5, 12.5}, {12, 10}, {14.5, 12.5}}));
      break;
    case VaIcon::restore:
      // Runs clockwise from 120 degrees to the left side at 180, leaving a 60 degree gap at the
      // upper left for the arrow head.
      p.drawArc(QRectF(4, 4, 16, 16), 120 * 16, -300 * 16);
      p.drawPolyline(QPolygonF({{4, 7}, {6, 10}, {9, 8}}));
      p.drawPolyline(QPolygonF({{12, 8}, {12, 12}, {15, 14}}));
      break;
    case VaIcon::save:
      p.drawPolygon(QPolygonF({{4, 4}, {17, 4}, {20, 7}, {20, 20}, {4, 20}}));
      p.drawRect(QRectF(8, 4, 7, 5));
      p.drawRect(QRectF(7, 13, 10, 7));
      break;
    case VaIcon::remove:
      p.drawLine(QPointF(4, 7), QPointF(20, 7));
      p.drawPolyline(QPolygonF({{9, 7}, {9, 4}, {15, 4}, {15, 7}}));
      p.drawPolygon(QPolygonF({{6, 7}, {7, 20}, {17, 20}, {18, 7}}));
      break;
    case VaIcon::rename:
      p.drawLine(QPointF(5, 19), QPointF(19, 5));
      p.drawLine(QPointF(16, 5), QPointF(19, 8));
      p.drawLine(QPointF(4, 20), QPointF(8, 20));
      break;
    case VaIcon::findInPage:
      p.drawPolyline(QPolygonF({{18, 20}, {5, 20}, {5, 3}, {14, 3}, {19, 8}, {19, 11}}));
      p.drawEllipse(QPointF(13, 14), 3, 3);
      p.drawLine(QPointF(15.2, 16.2), QPointF(19, 20));
      break;
    case VaIcon::chevronRight:
      p.drawPolyline(QPolygonF({{9, 6}, {15, 12}, {9, 18}}));
      break;
    case VaIcon::videoFile:
      p.drawPolyline(QPolygonF({{5, 3}, {14, 3}, {19, 8}, {19, 21}, {5, 21}, {5, 3}}));
      p.setBrush(color);
      p.drawPolygon(QPolygonF({{10, 10}, {15, 13.5}, {10, 17}}));
      break;
    case VaIcon::document:
      p.drawPolyline(QPolygonF({{5, 3}, {14, 3}, {19, 8}, {19, 21}, {5, 21}, {5, 3}}));
      p.drawLine(QPointF(8, 12), QPointF(16, 12));
      p.drawLine(QPointF(8, 16), QPointF(16, 16));
      break;
    case VaIcon::bookmarkAdd:
      // The outline is left open between (13, 4) and (17, 11) to make room for the plus sign at
      // the upper right.
      p.drawPolyline(QPolygonF({{13, 4}, {6, 4}, {6, 20}, {11.5, 16}, {17, 20}, {17, 11}}));
      p.drawLine(QPointF(18, 3), QPointF(18, 9));
      p.drawLine(QPointF(15, 6), QPointF(21, 6));
      break;
    case VaIcon::playlist:
      p.drawLine(QPointF(4, 6), QPointF(16, 6));
      p.drawLine(QPointF(4, 11), QPointF(16, 11));
      p.drawLine(QPointF(4, 16), QPointF(10, 16));
      p.setBrush(color);
      p.drawPolygon(QPolygonF({{14, 14}, {20, 17}, {14, 20}}));
      break;
  }
}

}  // namespace

QIcon vaIcon(VaIcon icon, QColor color, int size) {
  QIcon result;
  // Size 20 gives pictures of 20 and 40 pixels, from which QIcon picks by the screen's pixel
  // ratio.
  for (int scale : {1, 2}) {
    // Every card and bar asks for the same few icons: each picture is painted once and then
    // taken from the toolkit's pixmap cache.
    const QString key = QStringLiteral("vaIcon/%1/%2/%3/%4").arg(int(icon)).arg(color.rgba()).arg(size).arg(scale);
    QPixmap pixmap;
    // The cache may drop an entry at any time, so a picture painted before can miss again and is
    // then repainted.
    if (!QPixmapCache::find(key, &pixmap)) {
      pixmap = QPixmap(size * scale, size * scale);
      // A new pixmap's pixels are undefined until filled.
      pixmap.fill(Qt::transparent);
      QPainter p(&pixmap);
      p.setRenderHint(QPainter::Antialiasing);
      // For size 18 at scale 2 the factor is 36 / 24 = 1.5, so grid point (12, 12) lands on pixel
      // (18, 18), the centre.
      p.scale(size * scale / 24.0, size * scale / 24.0);
      paintIcon(p, icon, color);
      p.end();
      // Set after painting: a painter opened on a pixmap with ratio 2 already works in logical
      // units, and the scale above would then double the drawing.
      pixmap.setDevicePixelRatio(scale);
      QPixmapCache::insert(key, pixmap);
    }
    result.addPixmap(pixmap);
  }
  return result;
}

}  // namespace vantelo
