#pragma once

// The root application state: while the library loads it shows a spinner, when loading fails
// an error text with a retry button, and otherwise the home screen. Before every load attempt
// it runs `beforeLoad` (the recovery of an interrupted restore). Every page the window shows
// lives in its navigator.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QStackedLayout;

namespace vantelo {

class Navigator;

class VanteloApp : public QWidget {
  Q_OBJECT

 public:
  using Action = std::function<QCoro::Task<void>()>;
  // Makes the home screen as a child of `parent` (made in place, its style is worked out once).
  using HomeBuilder = std::function<QWidget*(QWidget* parent)>;

  // `beforeLoad` runs before every load attempt; `load` loads the pack repository; `buildHome`
  // makes the home screen, shown once loading succeeded (it is made while the load runs, and
  // discarded if the load fails). Loading starts at construction, behind the spinner.
  VanteloApp(Action beforeLoad, Action load, HomeBuilder buildHome, QWidget* parent = nullptr);
  ~VanteloApp() override;

  Navigator* navigator() const { return _navigator; }
  bool loading() const { return _loading; }
  const QString& error() const { return _error; }
  // The home content shown now: the loading page, the error page or the home screen.
  QWidget* homeContent() const { return _home; }

  // The message of the error page.
  static QString loadFailedText();

  // Starts a load attempt (what the retry button does).
  void startLoad();

 Q_SIGNALS:
  void stateChanged();

 private:
  QCoro::Task<void> _loadRepository();
  void rebuild();
  void _prepareHome();

  Action _beforeLoad;
  Action _load;
  HomeBuilder _buildHome;
  bool _loading = true;
  QString _error;
  Navigator* _navigator;
  QWidget* _homeHost;
  QStackedLayout* _homeStack;
  QWidget* _home = nullptr;
  // The home screen made while a load runs, until the load's end shows or discards it.
  QPointer<QWidget> _prepared;
};

}  // namespace vantelo
