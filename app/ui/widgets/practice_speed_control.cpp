/*
 * Shows a practice speed and turns button presses into signals, without changing the speed itself.
 * The displayed state comes in through setLook(), which stores it and calls refresh(), so a press
 * alters the number only when the owner answers with a new setLook(). The value button starts a
 * coroutine that opens a slider dialog, waits for its answer and emits the chosen percent if
 * confirmed.
 */
#include "ui/widgets/practice_speed_control.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "ui/theme/vantelo_colors.h"
#include "ui/widgets/va_buttons.h"
#include "ui/widgets/va_dialog.h"

namespace vantelo {

namespace {

// These limits bind only the dialog's slider; setLook() accepts and shows a percent outside them.
constexpr int kMinPercent = 25;
constexpr int kMaxPercent = 125;

QToolButton* stepButton(const QString& text, const QString& tooltip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setToolTip(tooltip);
  // The tooltip doubles as the accessible name, since the button's text is just a sign.
  button->setAccessibleName(tooltip);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// The dialog's body: the chosen value in large type and the slider.
class SpeedDialogBody : public QWidget {
 public:
  explicit SpeedDialogBody(int percent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 8, 24, 8);
    layout->addWidget(new QLabel(QStringLiteral("拖动选速度，点「应用速度」生效。"), this));
    value = new QLabel(this);
    value->setObjectName(QStringLiteral("practice-speed-chosen"));
    value->setStyleSheet(QStringLiteral("font-size:36px;font-weight:600;"));
    value->setAlignment(Qt::AlignCenter);
    layout->addWidget(value);
    slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(QStringLiteral("practice-speed-slider"));
    slider->setRange(kMinPercent, kMaxPercent);
    slider->setSingleStep(1);
    slider->setPageStep(5);
    // A shown speed of 130 starts the slider at 125, and one of 10 at 25.
    slider->setValue(std::clamp(percent, kMinPercent, kMaxPercent));
    layout->addWidget(slider);
    // The signal is connected only on the next line, so the first text has to be set by hand.
    show(slider->value());
    QObject::connect(slider, &QSlider::valueChanged, this, [this](int v) { show(v); });
  }
  // Hides QWidget::show() for calls made through this type; calls through a QWidget pointer still
  // reach the original.
  void show(int v) {
    value->setText(QString::number(v) + QStringLiteral("%"));
    slider->setAccessibleDescription(QString::number(v) + QStringLiteral("%"));
    slider->setToolTip(QString::number(v) + QStringLiteral("%"));
  }
  QLabel* value;
  QSlider* slider;
};

}  // namespace

PracticeSpeedControl::PracticeSpeedControl(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("practice_speed_control"));
  setAccessibleName(QStringLiteral("练习速度"));
  setAttribute(Qt::WA_StyledBackground);
  // The rule selects by the object name set above, so child widgets do not inherit the background
  // and the two names must stay equal.
  setStyleSheet(QStringLiteral("#practice_speed_control{background:%1;border-radius:10px;}")
                    .arg(colors::css(colors::surfaceHighest)));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 2, 6, 2);
  row->setSpacing(2);
  _minus = stepButton(QStringLiteral("−"), QStringLiteral("速度减慢5个百分点"), this);
  _value = makeTextButton(QString(), this);
  _value->setObjectName(QStringLiteral("practice-speed-value"));
  _plus = stepButton(QStringLiteral("+"), QStringLiteral("速度加快5个百分点"), this);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::VLine);
  divider->setFixedHeight(18);
  _normal = makeTextButton(QStringLiteral("原速"), this);
  _normal->setObjectName(QStringLiteral("practice-speed-normal"));
  row->addWidget(_minus);
  row->addWidget(_value);
  row->addWidget(_plus);
  row->addWidget(divider);
  row->addWidget(_normal);

  // Only a direction is sent; the size of the step is up to the receiver, though the tooltips tell
  // the user 5 points.
  connect(_minus, &QToolButton::clicked, this, [this] { Q_EMIT stepped(-1); });
  connect(_plus, &QToolButton::clicked, this, [this] { Q_EMIT stepped(+1); });
  connect(_normal, &QPushButton::clicked, this, [this] { Q_EMIT normalChosen(); });
  // The returned task is dropped; a QCoro task starts at once and keeps running without its
  // handle.
  connect(_value, &QPushButton::clicked, this, [this] { _edit(); });
  refresh();
}

void PracticeSpeedControl::setLook(int percent, bool busy, bool enabled, bool canSlowDown, bool canSpeedUp) {
  // An unchanged look skips the redraw. This holds for the first call too, because the constructor
  // has already drawn the default field values.
  if (percent == _percent && busy == _busy && enabled == _enabled && canSlowDown == _canSlowDown &&
      canSpeedUp == _canSpeedUp) {
    return;
  }
  _percent = percent;
  _busy = busy;
  _enabled = enabled;
  _canSlowDown = canSlowDown;
  _canSpeedUp = canSpeedUp;
  refresh();
}

// Being busy changes only the value's text and accessible name; the buttons follow the enabled
// flags alone, so an owner that wants them blocked during a change must pass that as well.
void PracticeSpeedControl::refresh() {
  _minus->setEnabled(_enabled && _canSlowDown);
  _plus->setEnabled(_enabled && _canSpeedUp);
  _value->setEnabled(_enabled);
  _normal->setEnabled(_enabled);
  // While busy the value shows a spinner in place of the number.
  _value->setText(_busy ? QStringLiteral("…") : QString::number(_percent) + QStringLiteral("% ▾"));
  _value->setAccessibleName(_busy ? QStringLiteral("正在切换速度") : QString::number(_percent) + QStringLiteral("%"));
}

QCoro::Task<void> PracticeSpeedControl::_edit() {
  if (!_enabled) co_return;
  // The control can be destroyed while the dialog is open, so the coroutine checks this pointer
  // before touching any member after the wait.
  QPointer<PracticeSpeedControl> self(this);
  auto* body = new SpeedDialogBody(_percent);
  auto* dialog = new VaDialog(QString::fromUtf8("找到跟得上的速度"), body,
                              {VaDialog::actionButton(QString::fromUtf8("取消"), QVariant()),
                               VaDialog::actionButton(QString::fromUtf8("应用速度"), QVariant(true), "filled")},
                              520);
  // The slider's value is read when the dialog closes with "应用速度".
  auto chosen = std::make_shared<int>(body->slider->value());
  // Each move is copied into the shared integer, so the result does not depend on the body still
  // existing after the wait. It starts from the slider, not from _percent: confirming an untouched
  // dialog opened at 130 reports 125.
  QObject::connect(body->slider, &QSlider::valueChanged, body, [chosen](int v) { *chosen = v; });
  QCoro::Task<QVariant> shown = showVaDialog(this, dialog);
  const QVariant answer = co_await std::move(shown);
  // Only the apply button carries true; an empty answer converts to false and ends here.
  if (!self || !answer.toBool()) co_return;  // cancelled, or the control is gone
  // _percent stays as it was until the owner calls setLook().
  Q_EMIT percentChosen(*chosen);
}

}  // namespace vantelo
