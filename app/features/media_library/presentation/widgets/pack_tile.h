#pragma once

// One card of the library grid: cover, title with its menu button, and the status row. A tap
// opens the pack; a long press, the menu button or the context-menu key opens the card menu.
// After its first frame, and whenever it shows a pack with another id or cover path, the card
// asks the repository for a missing cover (one request at a time).

#include <QFrame>
#include <QTimer>
#include <functional>
#include <qcoro/qcorotask.h>

#include "features/media_library/domain/entities/dance_pack.h"
#include "features/media_library/presentation/widgets/library_format.h"

class QLabel;
class QToolButton;

namespace vantelo {

class LocalPackRepository;
class PackCover;

class PackTile : public QFrame {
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
  const DancePack& pack() const { return _pack; }
  PackCardState state() const { return _state; }

  QString statusText() const;
  QString actionText() const;
  QToolButton* menuButton() const { return _menuButton; }
  PackCover* cover() const { return _cover; }
  bool coverGenerationRunning() const { return _coverRunning; }

  // Opens the card menu and acts on the chosen row once the menu has closed.
  QCoro::Task<void> openMenu();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void refresh();
  QCoro::Task<void> _maybeEnsureCover();

  LocalPackRepository* _packs;
  DancePack _pack;
  Actions _actions;
  PackCardState _state = PackCardState::fresh;
  bool _coverRunning = false;
  bool _longPressed = false;
  QTimer _longPress;
  PackCover* _cover;
  QLabel* _title;
  QToolButton* _menuButton;
  QLabel* _status;
  QLabel* _actionIcon;
  QLabel* _action;
};

}  // namespace vantelo
