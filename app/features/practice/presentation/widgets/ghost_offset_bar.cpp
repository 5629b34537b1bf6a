/*
 * Lets the user shift the ghost against the reference and shows the shift as text. A move of the
 * slider goes out as seconds through PracticeIntents, while refresh() draws the offset held in the
 * state. The slider counts whole tenths and the state holds seconds, so both directions convert.
 */
#include "features/practice/presentation/widgets/ghost_offset_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <cmath>

#include "features/practice/presentation/controller/practice_ghost_state.h"
#include "features/practice/presentation/screens/practice_intents.h"
#include "features/practice/presentation/widgets/compare_offset_bar.h"

namespace vantelo {

namespace {
// The slider counts tenths of a second.
constexpr int kSliderSteps = 20;
}  // namespace

GhostOffsetBar::GhostOffsetBar(PracticeIntents* intents, const PracticeGhostState& state, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("ghost_offset_bar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  row->addWidget(new QLabel(QStringLiteral("叠影偏移"), this));
  _slider = new QSlider(Qt::Horizontal, this);
  _slider->setObjectName(QStringLiteral("ghost_offset"));
  _slider->setRange(-kSliderSteps, kSliderSteps);
  _slider->setSingleStep(1);
  _slider->setPageStep(1);
  _slider->setValue(int(std::lround(state.offsetSec * 10.0)));
  // Connected after the first setValue, so building the bar does not report an offset nobody
  // chose. A slider value of -7 goes out as -0.7 s.
  connect(_slider, &QSlider::valueChanged, this, [this, intents](int tenths) {
    const double seconds = tenths / 10.0;
    _slider->setToolTip(QString::number(seconds, 'f', 2) + QStringLiteral("s"));
    _slider->setAccessibleDescription(_slider->toolTip());
    Q_EMIT intents->ghostOffsetChosen(seconds);
  });
  _value = new QLabel(this);
  _value->setObjectName(QStringLiteral("ghost_offset_value"));
  _value->setMinimumWidth(56);
  row->addWidget(_slider, 1);
  row->addWidget(_value);
  refresh(state);
}

void GhostOffsetBar::refresh(const PracticeGhostState& state) {
  // A drag in progress keeps its own value.
  const int tenths = int(std::lround(state.offsetSec * 10.0));
  if (!_slider->isSliderDown() && _slider->value() != tenths) {
    // Without the blocker a value set from the state would go out again as a user's choice,
    // rounded to a tenth: 0.34 s would be reported as 0.3 s.
    const QSignalBlocker quiet(_slider);
    _slider->setValue(tenths);
  }
  const QString value = formatCompareOffset(state.offsetSec);
  if (_value->text() != value) _value->setText(value);
}

}  // namespace vantelo
