/*
 * Builds the card's labels once, in the constructor, and reads the shown texts back from those
 * child widgets instead of keeping a separate list.
 */
#include "features/storage_management/presentation/playback_cache_card.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/theme/vantelo_theme.h"

namespace vantelo {

PlaybackCacheCard::PlaybackCacheCard(QWidget* parent) : QFrame(parent) {
  setThemeKind(this, "card");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 14, 16, 14);
  layout->setSpacing(6);
  auto* title = new QLabel(QStringLiteral("练习播放缓存"), this);
  setTextRole(title, "title");
  layout->addWidget(title);
  auto* what = new QLabel(QStringLiteral("缓存用于加速练习，可重新生成；不会清理原素材和录像。"), this);
  what->setWordWrap(true);
  layout->addWidget(what);
  // The service answers a constant false, so the card has three labels.
  if (!_service.isSupported()) {
    auto* unsupported = new QLabel(QStringLiteral("当前平台尚未接入练习缓存管理。"), this);
    setTextRole(unsupported, "small");
    unsupported->setWordWrap(true);
    layout->addWidget(unsupported);
  }
}

QStringList PlaybackCacheCard::lines() const {
  QStringList out;
  // Children come in creation order, so create labels in layout order; one nested deeper would be
  // missed.
  for (QLabel* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) out << label->text();
  return out;
}

}  // namespace vantelo
