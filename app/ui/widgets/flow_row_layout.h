#pragma once

// A row of widgets aligned to the right that wraps onto further rows (each right-aligned)
// when the widgets do not fit the width. setAlignLeft(true) starts every row at the left edge.

#include <QLayout>
#include <QList>

namespace vantelo {

class FlowRowLayout : public QLayout {
 public:
  explicit FlowRowLayout(QWidget* parent = nullptr, int spacing = 8);
  ~FlowRowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return int(_items.size()); }
  QLayoutItem* itemAt(int index) const override { return _items.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;
  void setAlignLeft(bool left) { _alignLeft = left; }

 private:
  int arrange(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> _items;
  int _gap;
  bool _alignLeft = false;
};

}  // namespace vantelo
