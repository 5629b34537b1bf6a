/*
 * Builds three rows of controls and keeps them in step with a state snapshot. Clicks and slider
 * moves go out as signals on the intents object, and the result comes back through refresh(),
 * which the constructor also calls once its widgets exist. The slider shows a new value by itself,
 * while the listen chips hold their look until a state confirms the choice. refresh() compares
 * before it writes texts, chip looks and the slider value, so repeated calls with the same state
 * cost little.
 */
#include "features/practice/presentation/widgets/compare_offset_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "features/practice/presentation/controller/practice_compare_state.h"
#include "features/practice/presentation/screens/practice_intents.h"
#include "ui/theme/vantelo_colors.h"
#include "ui/widgets/va_buttons.h"

namespace vantelo {

namespace {
// The slider counts tenths of a second.
constexpr int kSliderSteps = 20;
}  // namespace

// A negative number already carries its minus sign, so only the plus has to be added: 0.3 gives
// "+0.30s", 0 gives "+0.00s" and -1.25 gives "-1.25s".
QString formatCompareOffset(double seconds) {
  return (seconds >= 0 ? QStringLiteral("+") : QString()) + QString::number(seconds, 'f', 2) + QStringLiteral("s");
}

// The raw intents pointer is used again by the chip and slider handlers, so the object has to stay
// alive for as long as the bar can receive input.
CompareOffsetBar::CompareOffsetBar(PracticeIntents* intents, const PracticeCompareState& state, QWidget* parent)
    : QWidget(parent), _intents(intents) {
  setObjectName(QStringLiteral("compare_offset_bar"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 0, 4);
  column->setSpacing(6);

  auto* first = new QHBoxLayout;
  _side = new QLabel(this);
  _side->setObjectName(QStringLiteral("compare_side_text"));
  _side->setWordWrap(true);
  _pick = makeOutlinedButton(QStringLiteral("选第二路"), this);
  _pick->setObjectName(QStringLiteral("compare_pick"));
  connect(_pick, &QPushButton::clicked, intents, &PracticeIntents::compareVideoPickPressed);
  _clear = makeOutlinedButton(QStringLiteral("同片"), this);
  _clear->setObjectName(QStringLiteral("compare_same_clip"));
  connect(_clear, &QPushButton::clicked, intents, &PracticeIntents::compareClearPressed);
  first->addWidget(_side, 1);
  first->addWidget(_pick);
  first->addWidget(_clear);
  column->addLayout(first);

  auto* second = new QHBoxLayout;
  second->addWidget(new QLabel(QStringLiteral("声音"), this));
  const QList<QPair<QString, QString>> chips{{QStringLiteral("left"), QStringLiteral("听左")},
                                             {QStringLiteral("right"), QStringLiteral("听右")},
                                             {QStringLiteral("mute"), QStringLiteral("静音")}};
  // The first string of each pair is a key, not a caption: it ends the object name, travels in the
  // intent and is compared with state.listen in refresh(), so the state has to use the same three
  // spellings.
  for (const auto& [listen, label] : chips) {
    auto* chip = new QPushButton(label, this);
    chip->setObjectName(QStringLiteral("compare_listen_") + listen);
    chip->setCheckable(true);
    chip->setMinimumSize(44, 44);
    chip->setCursor(Qt::PointingHandCursor);
    // Keeps the bare label, which refresh() reads back to build the text with or without the check
    // mark.
    chip->setAccessibleName(label);
    // The chip shows the published choice; a click asks for it instead of toggling by itself.
    connect(chip, &QPushButton::clicked, this, [this, chip, listen] {
      // Qt has already flipped a checkable button when clicked arrives, so this flips it back. It
      // has to happen before the emit, so that a refresh() reached from inside the signal has the
      // last word.
      chip->setChecked(!chip->isChecked());
      Q_EMIT _intents->compareListenChosen(listen);
    });
    _chips.append({listen, chip});
    second->addWidget(chip);
  }
  _takeMirror = makeOutlinedButton(QStringLiteral("录像镜面 OFF"), this);
  _takeMirror->setObjectName(QStringLiteral("compare_take_mirror"));
  _takeMirror->setMinimumHeight(44);
  connect(_takeMirror, &QPushButton::clicked, intents, &PracticeIntents::compareTakeMirrorToggled);
  second->addWidget(_takeMirror);
  second->addStretch();
  column->addLayout(second);

  auto* third = new QHBoxLayout;
  third->addWidget(new QLabel(QStringLiteral("偏移"), this));
  _slider = new QSlider(Qt::Horizontal, this);
  _slider->setObjectName(QStringLiteral("take_comparison_offset"));
  _slider->setRange(-kSliderSteps, kSliderSteps);
  _slider->setSingleStep(1);
  _slider->setPageStep(1);
  // Rounds instead of truncating, so 0.29 s becomes 3 tenths and not 2. The value is set before
  // the handler is connected, so building the bar sends no intent.
  _slider->setValue(int(std::lround(state.offsetSec * 10.0)));
  connect(_slider, &QSlider::valueChanged, this, [this](int tenths) {
    const double seconds = tenths / 10.0;
    _slider->setToolTip(QString::number(seconds, 'f', 2) + QStringLiteral("s"));
    _slider->setAccessibleDescription(_slider->toolTip());
    Q_EMIT _intents->compareOffsetChosen(seconds);
  });
  _value = new QLabel(this);
  _value->setObjectName(QStringLiteral("compare_offset_value"));
  _value->setMinimumWidth(56);
  third->addWidget(_slider, 1);
  third->addWidget(_value);
  column->addLayout(third);
  refresh(state);
}

// Returns null for a key other than "left", "right" or "mute", so the caller has to check the
// result.
QPushButton* CompareOffsetBar::listenChip(const QString& listen) const {
  for (const auto& [name, chip] : _chips)
    if (name == listen) return chip;
  return nullptr;
}

void CompareOffsetBar::refresh(const PracticeCompareState& state) {
  const QString side = QStringLiteral("并排：左=参考 · 右=") + state.rightLabel +
                       QStringLiteral("（声音互斥，默认只听一路）");
  if (_side->text() != side) _side->setText(side);
  const QString pickText = state.pending ? QStringLiteral("正在准备对比视频…") : QStringLiteral("选第二路");
  if (_pick->text() != pickText) _pick->setText(pickText);
  // While a video is being prepared, both this button and the clear button are off, so no further
  // change of the right side can be asked for here.
  _pick->setEnabled(!state.pending);
  _clear->setEnabled(state.canClear && !state.pending);
  _takeMirror->setVisible(state.hasTake);
  const QString mirrorText = state.takeMirrored ? QStringLiteral("录像镜面 ON") : QStringLiteral("录像镜面 OFF");
  if (_takeMirror->text() != mirrorText) _takeMirror->setText(mirrorText);
  for (const auto& [listen, chip] : _chips) {
    const bool chosen = listen == state.listen;
    // The property marks a chip that has been styled once. Without it, a chip that is not chosen
    // would match its initial unchecked state on the first call and be skipped, leaving it without
    // its border style.
    if (chip->isChecked() == chosen && !chip->property("compareBuilt").isNull()) continue;
    chip->setProperty("compareBuilt", true);
    chip->setChecked(chosen);
    const QString label = chip->accessibleName();
    chip->setText(chosen ? QStringLiteral("✓ ") + label : label);
    chip->setStyleSheet(
        chosen ? QStringLiteral("QPushButton{background:%1;color:white;border-radius:8px;padding:4px 10px;}")
                     .arg(colors::css(colors::secondary))
               : QStringLiteral("QPushButton{border:1px solid %1;border-radius:8px;padding:4px 10px;}")
                     .arg(colors::css(colors::border)));
  }
  // A drag in progress keeps its own value.
  const int tenths = int(std::lround(state.offsetSec * 10.0));
  // The comparison is in whole tenths: at 0.52 s a slider standing at 5 already matches and is
  // left alone, while the label below still reads "+0.52s".
  if (!_slider->isSliderDown() && _slider->value() != tenths) {
    // With signals on, setValue would reach the valueChanged handler and send the published offset
    // back as a new choice, rounded to tenths.
    const QSignalBlocker quiet(_slider);
    _slider->setValue(tenths);
  }
  _slider->setEnabled(state.offsetEnabled);
  const QString value = formatCompareOffset(state.offsetSec);
  if (_value->text() != value) _value->setText(value);
}

}  // namespace vantelo
