#pragma once

// A modal route drawn inside the application window: a dimming barrier over the whole
// navigator and a content box on top of it, either centred (dialogs and desktop panels) or
// along the bottom edge (bottom sheets). Clicking the barrier dismisses the route when it is
// dismissible; Escape does the same. The route closes with a value that the opening flow awaits.

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

#include "ui/widgets/route_completion.h"

namespace vantelo {

class ModalRoute : public QWidget {
  Q_OBJECT

 public:
  enum class Placement { centred, bottomSheet };

  // `host` is the widget the barrier covers (the navigator).
  ModalRoute(QWidget* host, QWidget* content, Placement placement, bool barrierDismissible);
  ~ModalRoute() override;

  QWidget* content() const { return _content; }
  bool barrierDismissible() const { return _barrierDismissible; }
  Placement placement() const { return _placement; }

  // Largest width and height fraction of the host the content may take; 0 = no limit.
  void setMaxContentWidth(int width);
  void setMaxHeightFactor(double factor);
  // A route may refuse a dismissal (its own veto); closeWith() of its own buttons always works.
  void setWillPop(std::function<bool()> willPop) { _willPop = std::move(willPop); }

  // Closes with a value; the route removes itself afterwards.
  void closeWith(QVariant value = {});
  // A dismissal from outside the content (barrier, Escape, close icon): respects the veto.
  // Returns whether the route closed.
  bool maybeDismiss();
  bool isClosed() const { return _completion->isCompleted(); }

  // Awaits the value the route closes with (absent when it was dismissed).
  RouteCompletion::Awaiter result() const { return {_completion}; }

  // The route that shows `widget` (or one of its parents), if any.
  static ModalRoute* of(const QWidget* widget);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void layoutContent();

  QPointer<QWidget> _host;
  QWidget* _content;
  Placement _placement;
  bool _barrierDismissible;
  int _maxContentWidth = 0;
  double _maxHeightFactor = 0.0;
  std::function<bool()> _willPop;
  std::shared_ptr<RouteCompletion> _completion;
  QPointer<QWidget> _previousFocus;
};

}  // namespace vantelo
