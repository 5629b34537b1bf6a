#include "features/media_library/presentation/widgets/pack_grid.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <cmath>

namespace vantelo {

namespace {
// Long enough for the first frame to reach the screen, short enough to be there before a
// dancer scrolls or tabs past the first rows.
constexpr std::chrono::milliseconds kRowsBeyondDelay{100};
}  // namespace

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

QList<PackTile*> PackGrid::tiles() const {
  QList<PackTile*> made;
  for (const DancePack& pack : _packList) {
    if (PackTile* tile = _tiles.value(pack.id)) made << tile;
  }
  return made;
}

void PackGrid::setPacks(const QList<DancePack>& packs) {
  _packList = packs;
  QSet<QString> keep;
  for (const DancePack& pack : packs) {
    keep.insert(pack.id);
    if (PackTile* tile = _tiles.value(pack.id)) tile->setPack(pack);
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
  updateGeometry();
  arrange();
}

int PackGrid::heightForWidth(int width) const {
  if (_packList.isEmpty()) return 0;
  const int columns = columnsFor(width);
  const int rows = (int(_packList.size()) + columns - 1) / columns;
  return rows * cardHeight() + (rows - 1) * kGap + kGap;
}

void PackGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

void PackGrid::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  findScrollArea();
  materialize();
}

bool PackGrid::eventFilter(QObject* watched, QEvent* event) {
  if (_scroll && watched == _scroll->viewport() && event->type() == QEvent::Resize) {
    materialize();
  } else if (event->type() == QEvent::FocusIn) {
    // A card reached with the keyboard comes into view, and with it the next row is made, so
    // Tab walks through the whole library.
    if (auto* tile = qobject_cast<PackTile*>(watched->isWidgetType() ? static_cast<QWidget*>(watched) : nullptr);
        tile && _scroll) {
      _scroll->ensureWidgetVisible(tile, 0, kGap);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void PackGrid::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (_painted) return;
  _painted = true;
  QTimer::singleShot(kRowsBeyondDelay, this, [this] { materialize(); });
}

void PackGrid::findScrollArea() {
  if (_scroll) return;
  for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(up)) {
      _scroll = area;
      connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { materialize(); });
      area->viewport()->installEventFilter(this);
      return;
    }
  }
}

QRect PackGrid::cardRect(int index, int width) const {
  const int margin = sideMargin(width);
  const int columns = columnsFor(width);
  const int usable = width - 2 * margin;
  const int cardWidth = std::max(1, (usable - (columns - 1) * kGap) / columns);
  const int height = cardHeight();
  const int row = index / columns;
  const int column = index % columns;
  return {margin + column * (cardWidth + kGap), row * (height + kGap), cardWidth, height};
}

void PackGrid::arrange() {
  const int width = this->width();
  if (width <= 0) return;
  for (int i = 0; i < _packList.size(); ++i) {
    if (PackTile* tile = _tiles.value(_packList[i].id)) tile->placeAt(cardRect(i, width));
  }
  setMinimumHeight(heightForWidth(width));
  materialize();
}

void PackGrid::materialize() {
  const int width = this->width();
  if (width <= 0 || _packList.isEmpty()) return;
  findScrollArea();
  // The part of the grid in view: the scroll area's viewport, at least a window's height (a
  // grid that is not shown yet has no viewport size of its own).
  QRect view = rect();
  if (_scroll) {
    const QPoint origin = mapFrom(_scroll->viewport(), QPoint(0, 0));
    const int height = std::max({_scroll->viewport()->height(), window()->height(), 1});
    view = QRect(origin, QSize(width, height));
  }
  const int columns = columnsFor(width);
  const int rowHeight = cardHeight() + kGap;
  const int rows = (int(_packList.size()) + columns - 1) / columns;
  const int beyond = _painted ? 1 : 0;
  const int firstRow = std::max(0, view.top() / rowHeight - beyond);
  const int lastRow = std::min(rows - 1, view.bottom() / rowHeight + beyond);
  bool made = false;
  for (int i = firstRow * columns; i < std::min(int(_packList.size()), (lastRow + 1) * columns); ++i) {
    const DancePack& pack = _packList[i];
    if (_tiles.contains(pack.id)) continue;
    auto* tile = new PackTile(_packs, pack, _actions, this);
    tile->installEventFilter(this);
    _tiles.insert(pack.id, tile);
    tile->placeAt(cardRect(i, width));
    tile->show();
    made = true;
  }
  if (made) linkTabOrder();
}

void PackGrid::linkTabOrder() {
  // Tab moves through the cards in grid order.
  const QList<PackTile*> made = tiles();
  for (int i = 1; i < made.size(); ++i) setTabOrder(made[i - 1]->menuButton(), made[i]);
}

}  // namespace vantelo
