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

// The picture scaled for `area` at the screen's pixel ratio (done on a worker).
QImage scaledFor(const QImage& image, const QSize& area, qreal ratio) {
  if (image.isNull() || area.isEmpty()) return QImage();
  const QSize size = fittedRect(image.size(), QRect(QPoint(), area)).size();
  if (size.isEmpty()) return QImage();
  QImage scaled = image.scaled(size * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  scaled.setDevicePixelRatio(ratio);
  return scaled;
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
    if (textChanged && _image.isNull()) emit pictureChanged();
    return;
  }
  _path = coverPath;
  _modified = modified;
  ++_generation;
  _pending = exists;
  if (!exists) {
    _image = QImage();
    _scaled = {};
    emit pictureChanged();
    return;
  }
  _start();
}

void PackCover::setBox(const QSize& box, qreal devicePixelRatio) {
  if (box == _box && devicePixelRatio == _ratio) return;
  _box = box;
  _ratio = devicePixelRatio;
  if (_pending) {
    _start();
  } else if (!_image.isNull() && !_rescaling) {
    _rescale(_generation, pictureArea(_box), _ratio);
  }
}

void PackCover::_start() {
  // The picture is decoded once its size on the card is known (right after the card is placed).
  if (!_pending || _box.isEmpty()) return;
  _pending = false;
  _decode(_path, _generation, pictureArea(_box), _ratio);
}

QCoro::Task<void> PackCover::_decode(QString path, int generation, QSize area, qreal ratio) {
  QPointer<PackCover> self(this);
  // Decoding (and the existence check) runs off the UI thread: a library holds hundreds of covers.
  auto decode = [path, area, ratio] {
    Scaled result;
    if (!QFileInfo(path).isFile()) return std::pair(QImage(), result);
    QImageReader reader(path);
    // Covers are small; refuse anything absurd rather than decode it.
    if (reader.size().width() > 8192 || reader.size().height() > 8192) return std::pair(QImage(), result);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    result.image = scaledFor(image, area, ratio);
    result.area = area;
    result.ratio = ratio;
    return std::pair(std::move(image), std::move(result));
  };
  auto decoded = co_await runOnWorker(std::move(decode));
  if (!self || generation != _generation) co_return;  // the card went, or shows a newer cover
  _image = std::move(decoded.first);
  _scaled = std::move(decoded.second);
  emit pictureChanged();
  // The card was resized while the picture was decoded.
  if (!_image.isNull() && (_scaled.area != pictureArea(_box) || _scaled.ratio != _ratio)) {
    _rescale(_generation, pictureArea(_box), _ratio);
  }
}

QCoro::Task<void> PackCover::_rescale(int generation, QSize area, qreal ratio) {
  QPointer<PackCover> self(this);
  _rescaling = true;
  auto scale = [image = _image, area, ratio] {
    Scaled result;
    result.image = scaledFor(image, area, ratio);
    result.area = area;
    result.ratio = ratio;
    return result;
  };
  Scaled scaled = co_await runOnWorker(std::move(scale));
  if (!self) co_return;
  _rescaling = false;
  if (generation != _generation) co_return;
  _scaled = std::move(scaled);
  emit pictureChanged();
  // Resized again meanwhile: scale for the newest size.
  if (_scaled.area != pictureArea(_box) || _scaled.ratio != _ratio) _rescale(_generation, pictureArea(_box), _ratio);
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
  if (!_image.isNull()) {
    const QRect target = fittedRect(_image.size(), area);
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
    if (!_scaled.image.isNull() && _scaled.area == area.size() && _scaled.ratio == ratio) {
      p.drawImage(target.topLeft(), _scaled.image);
    } else {
      // Not scaled for this size yet (the card was just resized): scale while drawing.
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRectF(target), _image);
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
