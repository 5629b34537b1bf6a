/*
 * Lays out the reference view beside a side column with the selfie picture and, under it, the
 * button that folds it away. Toggling and resizing both end in relayout(), which works everything
 * out again from the current size and _expanded.
 */
#include "features/recording/presentation/widgets/follow_recording_stage.h"

#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace vantelo {

FollowStageGeometry followStageGeometry(QSize available, bool expanded) {
  FollowStageGeometry out;
  // A width of 400 gives 108; a width of 1000 would give 270 and is cut to 180.
  out.sideWidth = expanded ? std::clamp(int(std::floor(0.27 * available.width())), 84, 180) : 48;
  // Keeps 48 free for the button: a column of 180 wants a height of 225, but gets 152 when only
  // 200 is available.
  out.pictureHeight = std::max(0, std::min(int(std::floor(1.25 * out.sideWidth)), available.height() - 48));
  return out;
}

FollowRecordingStage::FollowRecordingStage(QWidget* referenceView, QWidget* selfiePip, QWidget* parent)
    : QWidget(parent), _reference(referenceView), _pip(selfiePip), _toggle(new QToolButton(this)) {
  setObjectName(QStringLiteral("followRecordingStage"));
  // Reparenting hands both views to the stage, which deletes them with itself; neither may be
  // null.
  _reference->setParent(this);
  _pip->setParent(this);
  _toggle->setObjectName(QStringLiteral("followPipToggle"));
  _toggle->setAutoRaise(true);
  connect(_toggle, &QToolButton::clicked, this, [this] { setExpanded(!_expanded); });
  setExpanded(true);
}

void FollowRecordingStage::setExpanded(bool expanded) {
  _expanded = expanded;
  _toggle->setToolTip(expanded ? QStringLiteral("收起自拍画面（继续录制）") : QStringLiteral("展开自拍画面"));
  // A crossed-out camera collapses, a camera expands.
  _toggle->setText(expanded ? QStringLiteral("⊘") : QStringLiteral("📷"));
  _toggle->setAccessibleName(_toggle->toolTip());
  relayout();
}

void FollowRecordingStage::resizeEvent(QResizeEvent*) { relayout(); }

void FollowRecordingStage::relayout() {
  const FollowStageGeometry geometry = followStageGeometry(size(), _expanded);
  const int referenceWidth = std::max(0, width() - geometry.sideWidth);
  _reference->setGeometry(0, 0, referenceWidth, height());
  const int columnHeight = (_expanded ? geometry.pictureHeight : 0) + 48;
  // Centres the column: at 800x600 expanded, 225 + 48 = 273 puts the top at 163 and the button at
  // 388; collapsed, the button sits at 276.
  const int top = std::max(0, (height() - columnHeight) / 2);
  // Kept alive while collapsed, only not shown: the camera keeps running.
  _pip->setVisible(_expanded);
  _pip->setGeometry(referenceWidth, top, geometry.sideWidth, geometry.pictureHeight);
  _toggle->setGeometry(referenceWidth, top + (_expanded ? geometry.pictureHeight : 0), geometry.sideWidth, 48);
}

}  // namespace vantelo
