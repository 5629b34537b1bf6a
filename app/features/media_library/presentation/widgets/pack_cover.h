#pragma once

// The cover area of a library card: the pack's picture shown whole on a near-black rounded box,
// or a film icon above a placeholder text. Pictures are decoded on a worker.

#include <QFrame>
#include <QDateTime>
#include <QImage>
#include <qcoro/qcorotask.h>

class QLabel;

namespace vantelo {

class PackCover : public QFrame {
  Q_OBJECT

 public:
  explicit PackCover(QWidget* parent = nullptr);

  // Shows the picture at `coverPath` when it is set, exists and decodes; else the placeholder.
  void setCover(const QString& coverPath, const QString& placeholderText);
  bool showsPicture() const { return !_image.isNull(); }
  QString placeholderText() const;

 signals:
  void pictureChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QCoro::Task<void> _decode(QString path, int generation);

  QString _path;
  QDateTime _modified;
  int _generation = 0;
  QImage _image;
  QWidget* _placeholder;
  QLabel* _placeholderText;
};

}  // namespace vantelo
