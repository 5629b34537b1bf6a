#pragma once

// The cover of a library card: the pack's picture shown whole on a near-black rounded box, or a
// film icon above a placeholder text. The cover is drawn by its card (a card is one widget, so
// a library of hundreds of packs stays light to show).
//
// Pictures are decoded on a worker at the size of the card's picture area (known once the card
// is placed; a resized card decodes its picture again), so drawing a card copies the picture
// instead of scaling it, and a card keeps only the picture it shows.

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <qcoro/qcorotask.h>

class QPainter;
class QRectF;

namespace vantelo {

class PackCover : public QObject {
  Q_OBJECT

 public:
  explicit PackCover(QObject* parent = nullptr);

  // Shows the picture at `coverPath` when it is set, exists and decodes; else the placeholder.
  void setCover(const QString& coverPath, const QString& placeholderText);
  // The size of the box the cover is drawn into, and the screen's pixel ratio.
  void setBox(const QSize& box, qreal devicePixelRatio);
  bool showsPicture() const { return !_picture.image.isNull(); }
  // The text under the film icon; empty while a picture is shown.
  QString placeholderText() const { return showsPicture() ? QString() : _placeholderText; }

  // Draws the picture or the placeholder into `box` (the box itself is the card's background).
  void paint(QPainter& painter, const QRect& box) const;
  // Draws the rounded box the picture sits on.
  static void paintBox(QPainter& painter, const QRectF& box);

 Q_SIGNALS:
  // The picture or the placeholder text changed: the card draws itself again.
  void pictureChanged();

 private:
  // A picture decoded at the size it is drawn at.
  struct Picture {
    QImage image;
    QSize original;  // the picture's own size (upright)
    QSize area;      // the picture area it was decoded for
    qreal ratio = 1;
  };
  void _start();
  QCoro::Task<void> _decode(QString path, int generation, QSize area, qreal ratio);

  QString _path;
  QDateTime _modified;
  int _generation = 0;
  bool _pending = false;  // a picture to decode once the box is known
  bool _decoding = false;
  QSize _box;
  qreal _ratio = 1;
  Picture _picture;
  QString _placeholderText;
};

}  // namespace vantelo
