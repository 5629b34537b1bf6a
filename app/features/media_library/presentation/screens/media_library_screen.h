#pragma once

// The home screen: every pack of the library as a card, and the start of every flow — add a
// video, open a pack for practice, rename, relocate a missing video, delete, settings and the
// usage guide. It keeps no data of its own: it shows the pack repository and follows its change
// notifications.

#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/app_scope.h"
#include "features/media_library/domain/entities/dance_pack.h"

class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace vantelo {

class EmptyHero;
class Navigator;
class PackGrid;

class MediaLibraryScreen : public QWidget {
  Q_OBJECT

 public:
  explicit MediaLibraryScreen(AppScope scope, QWidget* parent = nullptr);

  // What the body shows now.
  enum class Body { loading, empty, library };
  Body body() const { return _body; }
  PackGrid* grid() const { return _grid; }
  // The first-use panel; null until the library has been shown empty once.
  EmptyHero* emptyHero() const { return _hero; }
  QLabel* countLine() const { return _countLine; }
  QPushButton* addButton() const { return _addButton; }
  QPushButton* guideButton() const { return _guideButton; }
  QToolButton* settingsButton() const { return _settingsButton; }
  QLabel* subtitle() const { return _subtitle; }

  // The flows of the screen (the cards and buttons start them).
  void openImport();
  void openSettings();
  void openGuide();
  QCoro::Task<void> openPack(DancePack pack);
  QCoro::Task<void> renamePack(DancePack pack);
  QCoro::Task<void> relocatePack(DancePack pack);
  QCoro::Task<void> deletePack(DancePack pack);

  // The count line under the title: "3 个视频 · 点卡片开始或继续练习".
  static QString countText(qsizetype packs);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Side margins and title size of the header for the width the grid has.
  void updateHeader(int width);
  void rebuild();
  QWidget* buildTopBar();
  QWidget* buildLibrary();
  // Follows the pages shown above the library: back from practice, the keyboard focus returns
  // to the card of the pack just practised (not to the first control of the page).
  void followNavigator();
  void onTopPageChanged(QWidget* page);

  AppScope _scope;
  Body _body = Body::loading;
  QStackedLayout* _stack;
  QWidget* _loading;
  EmptyHero* _hero = nullptr;
  QWidget* _library;
  QLabel* _title = nullptr;
  QLabel* _countLine = nullptr;
  QPushButton* _addButton = nullptr;
  QPushButton* _guideButton = nullptr;
  QToolButton* _settingsButton = nullptr;
  QLabel* _subtitle = nullptr;
  QWidget* _header = nullptr;
  PackGrid* _grid = nullptr;
  QPointer<Navigator> _navigator;
  std::optional<QString> _practisedPackId;
};

}  // namespace vantelo
