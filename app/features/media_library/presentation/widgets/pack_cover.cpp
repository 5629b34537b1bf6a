#include "features/media_library/presentation/widgets/pack_cover.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "core/async/worker.h"
#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/va_icons.h"

namespace vantelo {

PackCover::PackCover(QWidget* parent) : QFrame(parent) {
  setThemeKind(this, "cover");
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  _placeholder = new QWidget(this);
  auto* column = new QVBoxLayout(_placeholder);
  column->setSpacing(6);
  column->addStretch();
  auto* icon = new QLabel(_placeholder);
  icon->setPixmap(vaIcon(VaIcon::film, QColor(0xC8, 0xCE, 0xD8), 32).pixmap(32, 32));
  column->addWidget(icon, 0, Qt::AlignHCenter);
  _placeholderText = new QLabel(_placeholder);
  _placeholderText->setObjectName(QStringLiteral("coverPlaceholder"));
  column->addWidget(_placeholderText, 0, Qt::AlignHCenter);
  column->addStretch();
  layout->addWidget(_placeholder);
}

QString PackCover::placeholderText() const { return _image.isNull() ? _placeholderText->text() : QString(); }

void PackCover::setCover(const QString& coverPath, const QString& placeholderText) {
  _placeholderText->setText(placeholderText);
  // A cover regenerated under the same name counts as a new picture: compare the file's time.
  const QFileInfo info(coverPath);
  const bool exists = !coverPath.isEmpty() && info.isFile();
  const QDateTime modified = exists ? info.lastModified() : QDateTime();
  if (coverPath == _path && modified == _modified) return;
  _path = coverPath;
  _modified = modified;
  const int generation = ++_generation;
  if (!exists) {
    _image = QImage();
    _placeholder->show();
    update();
    emit pictureChanged();
    return;
  }
  _decode(coverPath, generation);
}

QCoro::Task<void> PackCover::_decode(QString path, int generation) {
  QPointer<PackCover> self(this);
  // Decoding (and the existence check) runs off the UI thread: a library holds hundreds of covers.
  auto decode = [path] {
    if (!QFileInfo(path).isFile()) return QImage();
    QImageReader reader(path);
    // Covers are small; refuse anything absurd rather than decode it.
    if (reader.size().width() > 8192 || reader.size().height() > 8192) return QImage();
    reader.setAutoTransform(true);
    return reader.read();
  };
  QImage image = co_await runOnWorker(std::move(decode));
  if (!self || generation != _generation) co_return;  // the card went, or shows a newer cover
  _image = std::move(image);
  _placeholder->setVisible(_image.isNull());
  update();
  emit pictureChanged();
}

void PackCover::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (_image.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
  QPainterPath clip;
  clip.addRoundedRect(area, 9, 9);
  p.setClipPath(clip);
  // The whole picture, scaled to fit, not cropped.
  QSizeF size = QSizeF(_image.size()).scaled(area.size(), Qt::KeepAspectRatio);
  const QRectF target(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                      size.height());
  p.drawImage(target, _image);
}

}  // namespace vantelo
