#pragma once

// The practice screen: a thin shell around the practice workspace. It makes the controller
// (which holds the state and the flows), the intents the views report, and the body the
// controller's state asks for (the opening spinner, the error page or the practice layout), and
// wires them once. It also carries what only a widget can: the first-frame start, the in-app
// and host key paths, the navigator's back request and closing itself after leaving.

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "features/practice/presentation/controller/practice_controller.h"
#include "ui/widgets/navigator.h"

class QKeyEvent;

namespace vantelo {

class PracticeClock;
class PracticeIntents;
class PracticeLayoutView;
class PracticeWindowLifecycle;

class PracticeScreen : public QWidget, public PopGuard {
  Q_OBJECT

 public:
  // `clock` defaults to the program's clock; tests give their own.
  PracticeScreen(PracticeScreenConfig config, PracticeServices services, QWidget* parent = nullptr,
                 PracticeClock* clock = nullptr);
  ~PracticeScreen() override;

  PracticeController* controller() const { return _controller; }
  const PracticeScreenConfig& config() const { return _controller->config(); }
  PracticeIntents* intents() const { return _intents; }
  // The layout currently shown (null while opening or on the error page).
  PracticeLayoutView* layoutView() const { return _layout; }

  // PopGuard: the route is never closed directly; a back request goes to the controller.
  bool mayPop() const override;

  // The in-app key path: a practice key pressed outside a text field and outside a dialog.
  bool onHardwareKey(const QKeyEvent& event);

 Q_SIGNALS:
  // The practice was left and the screen asked its navigator to close it.
  void leftPractice();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // A shortcut's name to what it asks for; true when the key was used (or consumed).
  bool dispatchShortcut(const QString& name);
  static bool _isEditingText();
  QCoro::Task<QVariant> _onNativeKey(QString method, QVariant arguments);
  static QCoro::Task<QVariant> nativeKeyIgnored();
  void sendKeysEnabled(bool enabled);
  void installKeyPaths();
  void removeKeyPaths();
  // The body the state asks for; the same body is refreshed in place.
  void showBody();
  QWidget* buildErrorBody(const PracticeState& state);
  void closeAfterLeaving();

  ChannelRegistry* _channels = nullptr;
  PracticeController* _controller;
  PracticeIntents* _intents;
  QPointer<QWidget> _bodyWidget;
  PracticeLayoutView* _layout = nullptr;
  bool _firstFrameDone = false;
  // Reports a hidden or minimised window to the controller as the background.
  PracticeWindowLifecycle* _windowLifecycle = nullptr;
};

}  // namespace vantelo
