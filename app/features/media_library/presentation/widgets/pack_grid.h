#pragma once

// The responsive grid of library cards: as many columns as fit cards of at most 400 wide (600
// below a width of 600), 22 apart, side margins 40 from a width of 900 and 18 below, cards 250
// high at the normal text size. Cards are kept per pack id across updates, so a card's own
// state (a running cover request) survives repository changes. Cards are made for the rows in
// view (and one row beyond on either side) only, so that a library of hundreds of packs opens
// as fast as a small one; scrolling, resizing and keyboard focus make the rest as they come
// into view.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "features/media_library/presentation/widgets/pack_tile.h"

class QScrollArea;

namespace vantelo {

class PackGrid : public QWidget {
  Q_OBJECT

 public:
  PackGrid(LocalPackRepository* packs, PackTile::Actions actions, QWidget* parent = nullptr);

  void setPacks(const QList<DancePack>& packs);
  // The cards made so far, in pack order.
  QList<PackTile*> tiles() const;
  PackTile* tileFor(const QString& packId) const { return _tiles.value(packId); }
  qsizetype packCount() const { return _packList.size(); }

  // Layout figures for an available width.
  static int sideMargin(int width) { return width >= 900 ? 40 : 18; }
  static int maxCardWidth(int width) { return width >= 600 ? 400 : 600; }
  static int columnsFor(int width);
  static constexpr int kGap = 22;
  static int cardHeight();

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override { return {800, heightForWidth(800)}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void arrange();
  // Makes the cards of the rows in view (and, once the grid has been painted, one row beyond on
  // each side) that do not exist yet.
  void materialize();
  void findScrollArea();
  QRect cardRect(int index, int width) const;
  void linkTabOrder();

  LocalPackRepository* _packs;
  PackTile::Actions _actions;
  QList<DancePack> _packList;
  QHash<QString, PackTile*> _tiles;
  QPointer<QScrollArea> _scroll;
  // Until the first frame only the rows in view are made, so the library appears sooner; the
  // rows beyond follow shortly after it.
  bool _painted = false;
};

}  // namespace vantelo
