#pragma once

// The responsive grid of library cards: as many columns as fit cards of at most 400 wide (600
// below a width of 600), 22 apart, side margins 40 from a width of 900 and 18 below, cards 250
// high at the normal text size. Cards are kept per pack id across updates, so a card's own
// state (a running cover request) survives repository changes.

#include <QHash>
#include <QList>
#include <QWidget>

#include "features/media_library/presentation/widgets/pack_tile.h"

namespace vantelo {

class PackGrid : public QWidget {
  Q_OBJECT

 public:
  PackGrid(LocalPackRepository* packs, PackTile::Actions actions, QWidget* parent = nullptr);

  void setPacks(const QList<DancePack>& packs);
  QList<PackTile*> tiles() const { return _order; }
  PackTile* tileFor(const QString& packId) const { return _tiles.value(packId); }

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

 private:
  void arrange();

  LocalPackRepository* _packs;
  PackTile::Actions _actions;
  QHash<QString, PackTile*> _tiles;
  QList<PackTile*> _order;
};

}  // namespace vantelo
