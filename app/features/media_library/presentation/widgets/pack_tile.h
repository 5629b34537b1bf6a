#pragma once

// One card of the library grid: cover, title with its menu button, and the status row. A tap
// opens the pack; a long press, the menu button or the context-menu key opens the card menu.
// After its first frame, and whenever it shows a pack with another id or cover path, the card
// asks the repository for a missing cover (one request at a time).
//
// The card draws its cover and texts itself; only the menu button is a widget of its own. A
// library screen shows a dozen cards at once, and a card made of a dozen styled widgets made
// the first frame of a large library noticeably slower.

#include <QTimer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

#include "features/media_library/domain/entities/dance_pack.h"
#include "features/media_library/presentation/widgets/library_format.h"

class QToolButton;

namespace vantelo {

class LocalPackRepository;
class PackCover;

class PackTile : public QWidget {
  Q_OBJECT

 public:
  struct Actions {
    std::function<void(const DancePack&)> open;
    std::function<void(const DancePack&)> rename;
    std::function<void(const DancePack&)> relocate;
    std::function<void(const DancePack&)> remove;
  };

  PackTile(LocalPackRepository* packs, DancePack pack, Actions actions, QWidget* parent = nullptr);

  // Shows another version of the pack (after a repository change).
  void setPack(DancePack pack);
  // Moves and sizes the card; its cover prepares its picture for the new size.
  void placeAt(const QRect& geometry);
  const DancePack& pack() const { return _pack; }
  PackCardState state() const { return _state; }

  QString statusText() const { return _statusText; }
  QString actionText() const { return _actionText; }
  QToolButton* menuButton() const { return _menuButton; }
  PackCover* cover() const { return _cover; }
  bool coverGenerationRunning() const { return _coverRunning; }

  // Where the parts of a card of `size` go: the cover, the title, the menu button, the status
  // text and the icon with the action word.
  struct Parts {
    QRect cover;
    QRect title;
    QRect menuButton;
    QRect status;
    QRect action;
  };
  Parts parts() const;
  // What a hover at `position` tells: the full title over the title, the whole status text over
  // the status; nothing elsewhere.
  QString toolTipAt(const QPoint& position) const;

  // Opens the card menu and acts on the chosen row once the menu has closed.
  QCoro::Task<void> openMenu();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void refresh();
  void layOut();
  QPixmap background(const Parts& at) const;
  QCoro::Task<void> _maybeEnsureCover();

  LocalPackRepository* _packs;
  DancePack _pack;
  Actions _actions;
  PackCardState _state = PackCardState::fresh;
  bool _coverRunning = false;
  bool _longPressed = false;
  QTimer _longPress;
  PackCover* _cover;
  QToolButton* _menuButton;
  QString _statusText;
  QString _actionText;
  // The title and the status text as drawn: cut to the width they were cut for.
  struct Elided {
    QString text;
    int width = -1;
  };
  mutable Elided _titleShown;
  mutable Elided _statusShown;
};

}  // namespace vantelo
