/*
 * Turns the controller's published state into one visible body: a loading spinner, an error page
 * or the practice layout. The constructor wires the controller's signals, and showBody() then
 * decides on each structural change whether to refresh the body in place or replace it. Repaints
 * and beat updates skip that decision and go straight to the layout, if there is one. User input
 * travels the other way, from the views through the shared intents object into the controller. The
 * controller starts only after the first show, and the screen closes only once the controller
 * reports that the practice was left.
 */
#include "features/practice/presentation/screens/practice_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "features/practice/presentation/controller/practice_beats.h"
#include "features/practice/presentation/controller/practice_clock.h"
#include "features/practice/presentation/screens/practice_app_bar.h"
#include "features/practice/presentation/screens/practice_intents.h"
#include "features/practice/presentation/screens/practice_layout_view.h"
#include "features/practice/presentation/screens/practice_window_lifecycle.h"
#include "ui/widgets/va_buttons.h"

namespace vantelo {

namespace {

// The loading and error bodies under the screen's app bar (the practice layout places its own,
// as it drops it in fullscreen).
QWidget* underAppBar(PracticeScreen* screen, PracticeIntents* intents, const QString& title, QWidget* content) {
  auto* framed = new QWidget(screen);
  auto* column = new QVBoxLayout(framed);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildPracticeAppBar(intents, title, framed));
  column->addWidget(content, 1);
  return framed;
}

}  // namespace

PracticeScreen::PracticeScreen(PracticeScreenConfig config, PracticeServices services, QWidget* parent,
                               PracticeClock* clock)
    : QWidget(parent), _channels(services.channels) {
  setObjectName(QStringLiteral("practice_screen"));
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // `services` is moved from here, so `_channels` has to be copied out in the initialiser list
  // above. The signals are connected before showBody() first runs, and start() waits for
  // showEvent().
  _controller = new PracticeController(std::move(config), std::move(services), clock ? *clock : PracticeClock::system(),
                                       this);
  _controller->setDialogParent(this);
  _intents = new PracticeIntents(this);
  wirePracticeIntents(*_intents, *_controller);
  connect(_controller, &PracticeController::changed, this, &PracticeScreen::showBody);
  connect(_controller, &PracticeController::ticked, this, [this] {
    if (_layout) _layout->refresh(_controller->state());
  });
  connect(_controller, &PracticeController::leftPractice, this, &PracticeScreen::closeAfterLeaving);
  connect(_controller->beatsPart(), &PracticeBeats::beatsTicked, this, [this](const PracticeBeatsState& beats) {
    if (_layout) _layout->refreshBeats(beats);
  });
  installKeyPaths();
  // The callback holds a QPointer because the destructor deletes the controller explicitly, before
  // the screen's remaining children go.
  _windowLifecycle = new PracticeWindowLifecycle(
      this, [controller = QPointer<PracticeController>(_controller)](Qt::ApplicationState state) {
        if (controller) controller->didChangeAppLifecycleState(state);
      });
  showBody();
}

// Key paths are removed first, so no key press can reach a controller that is half destroyed. The
// signals are cut next, because the controller's own teardown may still emit them.
PracticeScreen::~PracticeScreen() {
  removeKeyPaths();
  // The controller goes before the views it feeds: its final write reads the player, and the
  // views must not draw a state that is being taken apart.
  disconnect(_controller, nullptr, this, nullptr);
  if (_layout) _layout->detachPlayerViews();
  delete _controller;
  _controller = nullptr;
}

void PracticeScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Runs on every show, unlike the focus and start steps below, which run once.
  _windowLifecycle->attach();
  if (_firstFrameDone) return;
  _firstFrameDone = true;
  setFocus();
  // After the first frame: enable the host's key monitor, then open the pack.
  QTimer::singleShot(0, this, [this] {
    sendKeysEnabled(true);
    _controller->start();
  });
}

// The object name doubles as the body's identity: it is compared with the name the new state asks
// for. Going from opening to ready, "practice_loading" differs from "practice_layout", so the old
// body is replaced; a second change while ready only calls rebuild().
void PracticeScreen::showBody() {
  const PracticeState& state = _controller->state();
  using Body = PracticeState::Body;
  const QString name = state.body == Body::error     ? QStringLiteral("practice_error")
                       : state.body == Body::opening ? QStringLiteral("practice_loading")
                                                     : QStringLiteral("practice_layout");
  // The error page is always built anew, since its message, its enabled buttons and the
  // choose-video button are read from the state only while building.
  if (_bodyWidget && _bodyWidget->objectName() == name && state.body != Body::error) {
    if (_layout) {
      _layout->rebuild(state);
    } else {
      // With the same name and no layout, the body is the loading page, where only the title can
      // change.
      refreshPracticeAppBarTitle(_bodyWidget, state.title);
    }
    return;
  }
  if (_bodyWidget) {
    if (_layout) _layout->detachPlayerViews();
    _bodyWidget->hide();
    // Deletion is deferred because this may run inside a click handler of a button in the old
    // body. Hiding it first keeps it from showing beside the new one.
    _bodyWidget->deleteLater();
    _bodyWidget = nullptr;
    // `_layout` is a plain pointer, so it must be cleared here or the tick handlers would call
    // into a deleted view.
    _layout = nullptr;
  }
  QWidget* body = nullptr;
  if (state.body == Body::error) {
    body = underAppBar(this, _intents, state.title, buildErrorBody(state));
  } else if (state.body == Body::opening) {
    auto* loading = new QWidget(this);
    body = underAppBar(this, _intents, state.title, loading);
    auto* column = new QVBoxLayout(loading);
    column->addStretch();
    auto* spinner = new QProgressBar(loading);
    spinner->setRange(0, 0);  // indeterminate
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(160);
    spinner->setAccessibleName(QStringLiteral("正在打开"));
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addStretch();
  } else {
    _layout = new PracticeLayoutView(_intents, _controller->primary(), state, this);
    body = _layout;
  }
  body->setObjectName(name);
  static_cast<QVBoxLayout*>(layout())->addWidget(body);
  _bodyWidget = body;
}

QWidget* PracticeScreen::buildErrorBody(const PracticeState& state) {
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* page = new QWidget;
  auto* outer = new QVBoxLayout(page);
  outer->addStretch();
  auto* column = new QWidget(page);
  // As wide as the page allows up to 480: a column placed by alignment would get its preferred
  // width but the height the page's full width needs, cutting off lines of the wrapped message.
  column->setMaximumWidth(480);
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* layout = new QVBoxLayout(column);
  layout->setSpacing(12);
  auto* icon = new QLabel(QString::fromUtf8("🎞"), column);
  icon->setAlignment(Qt::AlignCenter);
  icon->setStyleSheet(QStringLiteral("font-size:40px;"));
  auto* title = new QLabel(QString::fromUtf8("暂时无法开始练习"), column);
  title->setObjectName(QStringLiteral("practice_error_title"));
  title->setAlignment(Qt::AlignCenter);
  title->setStyleSheet(QStringLiteral("font-size:20px;font-weight:600;"));
  auto* message = new QLabel(state.openError.value_or(QString()), column);
  message->setObjectName(QStringLiteral("practice_error_message"));
  message->setWordWrap(true);
  message->setAlignment(Qt::AlignCenter);
  auto* kept = new QLabel(QString::fromUtf8("已有练习记录和录像仍保留。"), column);
  kept->setAlignment(Qt::AlignCenter);
  layout->addWidget(icon);
  layout->addWidget(title);
  layout->addWidget(message);
  layout->addWidget(kept);

  auto* retry = makeFilledButton(QString::fromUtf8("重试打开"), column);
  retry->setObjectName(QStringLiteral("practice_retry"));
  // Both buttons are disabled while an open is running, so a second one can't be started from
  // here.
  retry->setEnabled(!state.opening);
  connect(retry, &QPushButton::clicked, _intents, &PracticeIntents::retryPressed);
  layout->addWidget(retry);
  if (state.hasPack) {
    auto* choose = makeOutlinedButton(QString::fromUtf8("重新选择示范视频"), column);
    choose->setObjectName(QStringLiteral("practice_choose_video"));
    choose->setEnabled(!state.opening);
    connect(choose, &QPushButton::clicked, _intents, &PracticeIntents::chooseVideoPressed);
    layout->addWidget(choose);
  }
  auto* back = makeTextButton(QString::fromUtf8("返回练习库"), column);
  back->setObjectName(QStringLiteral("practice_back_to_library"));
  connect(back, &QPushButton::clicked, _intents, &PracticeIntents::leavePressed);
  layout->addWidget(back);

  // The column takes the row's width first and the stretches share what its maximum leaves over: a
  // 1000 px row gives 480 to the column and about 260 to each side.
  auto* centred = new QHBoxLayout;
  centred->addStretch();
  centred->addWidget(column, 1);
  centred->addStretch();
  outer->addLayout(centred);
  outer->addStretch();
  scroll->setWidget(page);
  return scroll;
}

bool PracticeScreen::mayPop() const {
  // Closing is always the workspace's own decision: leave fullscreen first, else leave properly.
  QTimer::singleShot(0, _controller, [controller = QPointer<PracticeController>(_controller)] {
    if (controller) controller->handleBackRequest();
  });
  return false;
}

// Listeners are told before the navigator removes the screen, and nothing here touches the screen
// after that. Without a navigator, the signal is all that happens.
void PracticeScreen::closeAfterLeaving() {
  Q_EMIT leftPractice();
  if (Navigator* navigator = Navigator::of(this)) navigator->remove(this);
}

}  // namespace vantelo
