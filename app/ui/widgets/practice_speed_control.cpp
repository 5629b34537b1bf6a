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

#include "core/logging.h"
#include "ui/theme/vantelo_colors.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/va_buttons.h"
#include "ui/widgets/va_dialog.h"

namespace vantelo {

namespace {

constexpr int kMinPercent = 25;
constexpr int kMaxPercent = 125;

QToolButton* stepButton(const QString& text, const QString& tooltip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setToolTip(tooltip);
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
    slider->setValue(std::clamp(percent, kMinPercent, kMaxPercent));
    layout->addWidget(slider);
    show(slider->value());
    QObject::connect(slider, &QSlider::valueChanged, this, [this](int v) { show(v); });
  }
  void show(int v) {
    value->setText(QString::number(v) + QStringLiteral("%"));
    slider->setAccessibleDescription(QString::number(v) + QStringLiteral("%"));
    slider->setToolTip(QString::number(v) + QStringLiteral("%"));
  }
  QLabel* value;
  QSlider* slider;
};

}  // namespace

PracticeSpeedControl::PracticeSpeedControl(double speed, ChangeCallback onChanged, bool enabled, QWidget* parent)
    : QWidget(parent), _speed(speed), _onChanged(std::move(onChanged)), _enabledFlag(enabled) {
  setObjectName(QStringLiteral("practice_speed_control"));
  setAccessibleName(QStringLiteral("练习速度"));
  setAttribute(Qt::WA_StyledBackground);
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

  connect(_minus, &QToolButton::clicked, this, [this] { _apply(percent() - 5); });
  connect(_plus, &QToolButton::clicked, this, [this] { _apply(percent() + 5); });
  connect(_normal, &QPushButton::clicked, this, [this] { _apply(100); });
  connect(_value, &QPushButton::clicked, this, [this] { _edit(); });
  refresh();
}

int PracticeSpeedControl::percent() const { return int(std::lround(_speed * 100.0)); }

void PracticeSpeedControl::setSpeed(double speed) {
  if (speed == _speed) return;
  _speed = speed;
  refresh();
}

void PracticeSpeedControl::setControlEnabled(bool enabled) {
  if (enabled == _enabledFlag) return;
  _enabledFlag = enabled;
  refresh();
}

void PracticeSpeedControl::refresh() {
  const bool on = controlEnabled();
  _minus->setEnabled(on && percent() > kMinPercent);
  _plus->setEnabled(on && percent() < kMaxPercent);
  _value->setEnabled(on);
  _normal->setEnabled(on);
  // While busy the value shows a spinner in place of the number.
  _value->setText(_busy ? QStringLiteral("…") : QString::number(percent()) + QStringLiteral("% ▾"));
  _value->setAccessibleName(_busy ? QStringLiteral("正在切换速度") : QString::number(percent()) + QStringLiteral("%"));
}

QCoro::Task<void> PracticeSpeedControl::_apply(int percentValue) {
  if (!controlEnabled()) co_return;
  const int clamped = std::clamp(percentValue, kMinPercent, kMaxPercent);
  const double next = clamped / 100.0;
  if (std::abs(next - _speed) < 0.0001) co_return;
  QPointer<PracticeSpeedControl> self(this);
  _busy = true;
  refresh();
  bool failed = false;
  try {
    if (_onChanged) co_await _onChanged(next);
  } catch (...) {
    logCaught(lcPractice, "changing the speed");
    failed = true;
  }
  if (!self) co_return;  // the practice bar was rebuilt meanwhile
  if (failed) showSnackBar(this, QString::fromUtf8("速度切换未能完成，请重试"), 4000);
  _busy = false;
  refresh();
}

QCoro::Task<void> PracticeSpeedControl::_edit() {
  if (!controlEnabled()) co_return;
  QPointer<PracticeSpeedControl> self(this);
  auto* body = new SpeedDialogBody(percent());
  auto* dialog = new VaDialog(QString::fromUtf8("找到跟得上的速度"), body,
                              {VaDialog::actionButton(QString::fromUtf8("取消"), QVariant()),
                               VaDialog::actionButton(QString::fromUtf8("应用速度"), QVariant(true), "filled")},
                              520);
  // The slider's value is read when the dialog closes with "应用速度".
  auto chosen = std::make_shared<int>(body->slider->value());
  QObject::connect(body->slider, &QSlider::valueChanged, body, [chosen](int v) { *chosen = v; });
  const QVariant answer = co_await showVaDialog(this, dialog);
  if (!self || !answer.toBool()) co_return;  // cancelled, or the control is gone
  if (!controlEnabled()) co_return;
  co_await _apply(*chosen);
}

}  // namespace vantelo
