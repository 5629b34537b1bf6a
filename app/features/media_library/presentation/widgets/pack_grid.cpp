#include "features/media_library/presentation/widgets/pack_grid.h"

#include <QApplication>
#include <QSet>
#include <QToolButton>
#include <cmath>

namespace vantelo {

PackGrid::PackGrid(LocalPackRepository* packs, PackTile::Actions actions, QWidget* parent)
    : QWidget(parent), _packs(packs), _actions(std::move(actions)) {
  setObjectName(QStringLiteral("packGrid"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

int PackGrid::columnsFor(int width) {
  const int usable = std::max(1, width - 2 * sideMargin(width));
  // As many columns as needed so that no card is wider than its maximum.
  return std::max(1, int(std::ceil(double(usable + kGap) / double(maxCardWidth(width) + kGap))));
}

int PackGrid::cardHeight() {
  // 250 at the normal text size, 5 more per point the user's text scaling adds to 14-point text.
  // The user's text scaling is the application font's size against the theme's 14 px body text.
  const int pixels = QApplication::font().pixelSize();
  const double scale = pixels > 0 ? pixels / 14.0 : 1.0;
  return 250 + int(std::lround(5 * std::max(0.0, 14.0 * scale - 14.0)));
}

void PackGrid::setPacks(const QList<DancePack>& packs) {
  QSet<QString> keep;
  QList<PackTile*> order;
  for (const DancePack& pack : packs) {
    keep.insert(pack.id);
    PackTile* tile = _tiles.value(pack.id);
    if (tile) {
      tile->setPack(pack);
    } else {
      tile = new PackTile(_packs, pack, _actions, this);
      _tiles.insert(pack.id, tile);
      tile->show();
    }
    order << tile;
  }
  for (auto it = _tiles.begin(); it != _tiles.end();) {
    if (!keep.contains(it.key())) {
      it.value()->hide();
      it.value()->deleteLater();
      it = _tiles.erase(it);
    } else {
      ++it;
    }
  }
  _order = order;
  // Tab moves through the cards in grid order.
  for (int i = 1; i < _order.size(); ++i) setTabOrder(_order[i - 1]->menuButton(), _order[i]);
  updateGeometry();
  arrange();
}

int PackGrid::heightForWidth(int width) const {
  if (_order.isEmpty()) return 0;
  const int columns = columnsFor(width);
  const int rows = (int(_order.size()) + columns - 1) / columns;
  return rows * cardHeight() + (rows - 1) * kGap + kGap;
}

void PackGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

void PackGrid::arrange() {
  const int width = this->width();
  if (width <= 0) return;
  const int margin = sideMargin(width);
  const int columns = columnsFor(width);
  const int usable = width - 2 * margin;
  const int cardWidth = std::max(1, (usable - (columns - 1) * kGap) / columns);
  const int height = cardHeight();
  for (int i = 0; i < _order.size(); ++i) {
    const int row = i / columns;
    const int column = i % columns;
    _order[i]->setGeometry(margin + column * (cardWidth + kGap), row * (height + kGap), cardWidth, height);
  }
  setMinimumHeight(heightForWidth(width));
}

}  // namespace vantelo
