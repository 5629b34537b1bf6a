#pragma once

// The stack of pages of the application window, with its modal routes and its snack bars.
// Pages are pushed, replaced and popped; each page is wrapped in a DesktopWindowFrame. A page
// can refuse to be left (the backup screen while it is busy) by implementing PopGuard.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QStackedLayout;
class QTimer;

namespace vantelo {

class ModalRoute;
class SnackBar;

// Implemented by pages that may refuse to be left.
class PopGuard {
 public:
  virtual ~PopGuard() = default;
  virtual bool mayPop() const = 0;
};

class Navigator : public QWidget {
  Q_OBJECT

 public:
  explicit Navigator(QWidget* parent = nullptr);
  ~Navigator() override;

  // The navigator that shows `widget` (walks up its parents); null when there is none.
  static Navigator* of(const QWidget* widget);

  // The first page (the root content); replaces every page there is.
  void setRoot(QWidget* page);
  void push(QWidget* page);
  // Replaces the top page (it is deleted).
  void replaceTop(QWidget* page);
  // Removes the top page unless it is the root or its PopGuard refuses; returns whether it did.
  bool maybePop();
  // Removes a given page (when it is not the root), without asking its guard.
  void remove(QWidget* page);

  QWidget* topPage() const;
  int depth() const { return int(_pages.size()); }
  // The topmost open modal route, if any.
  ModalRoute* topRoute() const;

  // A floating message at the bottom of the window; replaces the one shown.
  void showSnackBar(const QString& text, int durationMs = 4000);
  // The same with an action button that runs `run` and hides the bar. A duration of 0 or less
  // keeps the bar until it is dismissed (its action, its close button, or another message).
  void showSnackBar(const QString& text, int durationMs, const QString& action, std::function<void()> run);
  SnackBar* snackBar() const { return _snackBar; }

 Q_SIGNALS:
  void topPageChanged(QWidget* page);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  struct Entry {
    QPointer<QWidget> page;
    QPointer<QWidget> frame;
  };
  void showTop();

  QStackedLayout* _stack = nullptr;
  std::vector<Entry> _pages;
  SnackBar* _snackBar = nullptr;
};

// A floating message with an optional action; hides itself after its duration, or stays until
// dismissed when the duration is 0 or less.
class SnackBar : public QWidget {
  Q_OBJECT

 public:
  explicit SnackBar(QWidget* parent);
  void showMessage(const QString& text, int durationMs);
  // With an action button (empty `action`: none) that hides the bar and then runs `run`.
  void showMessage(const QString& text, int durationMs, const QString& action, std::function<void()> run);
  QString text() const;
  // The action's label while the bar shows one; empty otherwise.
  QString actionText() const;
  // Whether the shown bar waits to be dismissed instead of hiding itself.
  bool persistent() const;
  // What the action button does: hide, then run the action.
  void triggerAction();
  // What the close button of a persistent bar does.
  void dismiss();
  void reposition();

 private:
  QLabel* _label;
  QPushButton* _action;
  QPushButton* _close;
  QTimer* _timer;
  std::function<void()> _run;
};

// The snack bar of the window that shows `context`; does nothing without a navigator.
void showSnackBar(const QWidget* context, const QString& text, int durationMs = 4000);
// The same with an action (a duration of 0 or less: it stays until dismissed); false without a
// navigator, when nothing was shown.
bool showSnackBar(const QWidget* context, const QString& text, int durationMs, const QString& action,
                  std::function<void()> run);

}  // namespace vantelo
