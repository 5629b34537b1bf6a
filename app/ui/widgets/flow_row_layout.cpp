/*
 * Places items side by side at their preferred widths and wraps them onto further rows. The layout
 * owns its items from addItem until takeAt hands them back. arrange computes the rows for a given
 * rectangle, moves the items only when apply is set, and returns the height used, margins
 * included.
 */
#include "ui/widgets/flow_row_layout.h"

#include <QWidget>
#include <algorithm>

namespace vantelo {

FlowRowLayout::FlowRowLayout(QWidget* parent, int spacing) : QLayout(parent), _gap(spacing) {}

FlowRowLayout::~FlowRowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowRowLayout::addItem(QLayoutItem* item) { _items.append(item); }

QLayoutItem* FlowRowLayout::takeAt(int index) {
  if (index < 0 || index >= _items.size()) return nullptr;
  return _items.takeAt(index);
}

QSize FlowRowLayout::minimumSize() const {
  QSize size;
  // Wrapping lets an item stand alone in its row, so the widest one sets the minimum.
  for (QLayoutItem* item : _items) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowRowLayout::sizeHint() const {
  int width = 0;
  int height = 0;
  for (QLayoutItem* item : _items) {
    if (item->isEmpty()) continue;
    if (width > 0) width += _gap;
    width += item->sizeHint().width();
    height = std::max(height, item->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowRowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowRowLayout::arrange(const QRect& rect, bool apply) const {
  const QMargins m = contentsMargins();
  const QRect area = rect.marginsRemoved(m);
  // Break the items into rows that fit, then place each row against the right edge.
  std::vector<std::vector<QLayoutItem*>> rows(1);
  int rowWidth = 0;
  for (QLayoutItem* item : _items) {
    if (item->isEmpty()) continue;
    const int w = item->sizeHint().width();
    // With a width of 100 and a gap of 8, three items of 40 make 40, 88, then 136, so the third
    // starts a new row. An empty row takes even an item that is too wide.
    if (!rows.back().empty() && rowWidth + _gap + w > area.width()) {
      rows.emplace_back();
      rowWidth = 0;
    }
    rowWidth += (rows.back().empty() ? 0 : _gap) + w;
    rows.back().push_back(item);
  }
  int y = area.y();
  for (const auto& row : rows) {
    if (row.empty()) continue;
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : row) {
      width += item->sizeHint().width();
      height = std::max(height, item->sizeHint().height());
    }
    width += _gap * int(row.size() - 1);
    // QRect::right() is the last pixel inside, hence the + 1: an area from 0 to 99 and a row of 88
    // start at 12.
    int x = _alignLeft ? area.x() : area.right() + 1 - std::min(width, area.width());
    for (QLayoutItem* item : row) {
      const int w = std::min(item->sizeHint().width(), area.width());
      if (apply) item->setGeometry(QRect(x, y, w, height));
      x += w + _gap;
    }
    y += height + _gap;
  }
  // Takes off the gap added after the last row.
  if (y > area.y()) y -= _gap;
  return y - area.y() + m.top() + m.bottom();
}

}  // namespace vantelo
