#include "features/media_library/presentation/widgets/pack_cover.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "core/async/worker.h"
#include "ui/theme/vantelo_colors.h"
#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/va_icons.h"

namespace vantelo {

namespace {

constexpr QRgb kPlaceholderInk = 0xFFC8CED8;
constexpr int kIconSize = 32;
constexpr qreal kRadius = 10;

// The picture area inside a box: within its one-pixel border.
QSize pictureArea(const QSize& box) { return QSize(std::max(0, box.width() - 2), std::max(0, box.height() - 2)); }

// Where a picture of `picture` size goes in `area`: whole, scaled to fit, centred.
QRect fittedRect(const QSize& picture, const QRect& area) {
  const QSize size = picture.scaled(area.size(), Qt::KeepAspectRatio);
  return QRect(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2,
               size.width(), size.height());
}

}  // namespace

PackCover::PackCover(QObject* parent) : QObject(parent) {}

void PackCover::setCover(const QString& coverPath, const QString& placeholderText) {
  const bool textChanged = placeholderText != _placeholderText;
  _placeholderText = placeholderText;
  // A cover regenerated under the same name counts as a new picture: compare the file's time.
  const QFileInfo info(coverPath);
  const bool exists = !coverPath.isEmpty() && info.isFile();
  const QDateTime modified = exists ? info.lastModified() : QDateTime();
  if (coverPath == _path && modified == _modified) {
    if (textChanged && !showsPicture()) Q_EMIT pictureChanged();
    return;
  }
  _path = coverPath;
  _modified = modified;
  ++_generation;
  _picture = {};
  _pending = exists;
  Q_EMIT pictureChanged();
  _start();
}

void PackCover::setBox(const QSize& box, qreal devicePixelRatio) {
  if (box == _box && devicePixelRatio == _ratio) return;
  _box = box;
  _ratio = devicePixelRatio;
  // A picture shown (or being decoded) at another size is decoded again for the new one.
  if (showsPicture() || _decoding) _pending = true;
  _start();
}

void PackCover::_start() {
  // The picture is decoded once its size on the card is known (right after the card is placed),
  // one decode at a time; the newest size wins.
  if (!_pending || _decoding || _box.isEmpty()) return;
  _pending = false;
  _decode(_path, _generation, pictureArea(_box), _ratio);
}

QCoro::Task<void> PackCover::_decode(QString path, int generation, QSize area, qreal ratio) {
  QPointer<PackCover> self(this);
  _decoding = true;
  // Decoding (and the existence check) runs off the UI thread: a library holds hundreds of covers.
  auto decode = [path, area, ratio] {
    Picture picture;
    picture.area = area;
    picture.ratio = ratio;
    if (!QFileInfo(path).isFile()) return picture;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize original = reader.size();
    // Covers are small; refuse anything absurd rather than decode it.
    if (!original.isValid() || original.width() > 8192 || original.height() > 8192) return picture;
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) original.transpose();
    const QSize fitted = fittedRect(original, QRect(QPoint(), area)).size();
    if (fitted.isEmpty()) return picture;
    // The reader decodes straight to the drawn size (JPEG scales while decoding); it is given
    // the size before its own rotation is applied.
    QSize decoded = fitted * ratio;
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) decoded.transpose();
    reader.setScaledSize(decoded);
    reader.setQuality(100);
    QImage image = reader.read();
    if (image.isNull()) return picture;
    if (image.size() != fitted * ratio) {
      image = image.scaled(fitted * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    image.setDevicePixelRatio(ratio);
    picture.image = std::move(image);
    picture.original = original;
    return picture;
  };
  Picture picture = co_await runOnWorker(std::move(decode));
  if (!self) co_return;  // the card went
  _decoding = false;
  if (generation == _generation) {
    // A picture that cannot be read again for a new size keeps the one shown.
    if (!picture.image.isNull() || !showsPicture()) {
      _picture = std::move(picture);
      Q_EMIT pictureChanged();
    }
  }
  // Another cover or another size was asked for meanwhile.
  _start();
}

void PackCover::paintBox(QPainter& p, const QRectF& box) {
  // Near-black with a fine border, drawn on the half pixel so the line stays sharp.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor::fromRgba(colors::border), 1));
  p.setBrush(QColor::fromRgba(colors::coverBackground));
  p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
  p.restore();
}

void PackCover::paint(QPainter& p, const QRect& box) const {
  const QRect area = box.adjusted(1, 1, -1, -1);
  if (showsPicture()) {
    const QRect target = fittedRect(_picture.original, area);
    p.save();
    // A picture that reaches into a corner of the box keeps the box's rounded corner.
    const bool nearSide = target.left() - area.left() < kRadius || area.right() - target.right() < kRadius;
    const bool nearEnd = target.top() - area.top() < kRadius || area.bottom() - target.bottom() < kRadius;
    if (nearSide && nearEnd) {
      QPainterPath clip;
      clip.addRoundedRect(QRectF(area), kRadius - 1, kRadius - 1);
      p.setClipPath(clip);
      p.setRenderHint(QPainter::Antialiasing);
    }
    const qreal ratio = p.device() ? p.device()->devicePixelRatio() : 1;
    if (_picture.area == area.size() && _picture.ratio == ratio) {
      p.drawImage(target.topLeft(), _picture.image);
    } else {
      // Decoded for another size (the card was just resized): scaled while drawing until the
      // picture for the new size arrives.
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRectF(target), _picture.image);
    }
    p.restore();
    return;
  }
  // The film icon above the placeholder text, the pair centred in the box.
  const QFont font = themeFont(TextStyle::body);
  const QFontMetrics metrics(font);
  const int textHeight = metrics.height();
  const int top = area.center().y() - (kIconSize + 6 + textHeight) / 2;
  const QPixmap icon = vaIcon(VaIcon::film, QColor::fromRgba(kPlaceholderInk), kIconSize).pixmap(kIconSize, kIconSize);
  p.drawPixmap(QPoint(area.center().x() - kIconSize / 2, top), icon);
  p.setFont(font);
  p.setPen(QColor::fromRgba(kPlaceholderInk));
  const QRect textRect(area.left() + 8, top + kIconSize + 6, area.width() - 16, textHeight);
  p.drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter,
             metrics.elidedText(_placeholderText, Qt::ElideRight, textRect.width()));
}

}  // namespace vantelo
