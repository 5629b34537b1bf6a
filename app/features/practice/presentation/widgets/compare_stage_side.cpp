/*
 * Shows a second player's picture as the companion of the stage, or a placeholder with two
 * buttons. refreshCompareStage() creates the side on first use in compare mode, feeds it the state
 * and hands it to the stage; in other modes it takes the side out again. The picture widget is
 * only borrowed from the player, so it is unparented before the zoom view around it is deleted.
 * Mirroring, scale and focus are kept here and sent to the player together.
 */
#include "features/practice/presentation/widgets/compare_stage_side.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "features/comparison/zoomable_video.h"
#include "features/practice/presentation/controller/practice_state.h"
#include "features/practice/presentation/screens/practice_intents.h"
#include "features/practice/presentation/screens/practice_stage.h"
#include "ui/widgets/va_buttons.h"

namespace vantelo {

CompareStageSide::CompareStageSide(PracticeIntents* intents, QWidget* parent) : QWidget(parent), _intents(intents) {
  setObjectName(QStringLiteral("compare_stage_side"));
  // The side itself has no layout: the placeholder and the zoom view each fill its whole
  // rectangle, and resizeEvent() sets their geometry.
  _placeholder = new QWidget(this);
  _placeholder->setObjectName(QStringLiteral("compare_placeholder"));
  auto* column = new QVBoxLayout(_placeholder);
  column->addStretch();
  auto* text = new QLabel(QStringLiteral("添加自己的录像，与参考并排对照"), _placeholder);
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  text->setStyleSheet(QStringLiteral("color:#e8eaee;font-size:15px;"));
  _choose = makeTextButton(QStringLiteral("选择对照视频"), _placeholder);
  _choose->setObjectName(QStringLiteral("compare_choose_video"));
  _choose->setStyleSheet(QStringLiteral("QPushButton{color:#9cc2ee;} QPushButton:disabled{color:#8a9099;}"));
  connect(_choose, &QPushButton::clicked, intents, &PracticeIntents::compareVideoPickPressed);
  // One of the dancer's own takes, from the pack's take history.
  _history = makeTextButton(QStringLiteral("从录像历史选择"), _placeholder);
  _history->setObjectName(QStringLiteral("compare_take_history"));
  _history->setStyleSheet(QStringLiteral("QPushButton{color:#9cc2ee;} QPushButton:disabled{color:#8a9099;}"));
  connect(_history, &QPushButton::clicked, intents, &PracticeIntents::takeHistoryPressed);
  column->addWidget(text);
  column->addWidget(_choose, 0, Qt::AlignHCenter);
  column->addWidget(_history, 0, Qt::AlignHCenter);
  column->addStretch();
}

// Without this, the base class would delete the zoom view as a child, and the borrowed picture
// along with it.
CompareStageSide::~CompareStageSide() { detachPicture(); }

// The order matters: a widget deletes its children, so the picture has to be hidden and unparented
// before the zoom view goes. The QPointer turns null by itself on the delete, which makes a second
// call harmless.
void CompareStageSide::detachPicture() {
  if (_zoom) {
    if (QWidget* picture = _zoom->child()) {
      picture->hide();
      picture->setParent(nullptr);
    }
    delete _zoom.data();
  }
  _player = nullptr;
}

void CompareStageSide::showPlayer(MediaPlayerController* player, bool mirrored) {
  // With the same player and its view still in place, only a change of mirroring needs work, and
  // the current scale and focus are kept. A different player goes on to a full rebuild.
  if (player == _player.data() && (_zoom || !player)) {
    if (player && mirrored != _mirrored) {
      _mirrored = mirrored;
      player->originalView(mirrored);
      applyView(_scale, _focus);
    }
    return;
  }
  detachPicture();
  _player = player;
  _mirrored = mirrored;
  // A newly shown player starts at scale 1.0 and focus (0.5, 0.5), so the zoom of the one before
  // does not carry over.
  _scale = 1.0;
  _focus = QPointF(0.5, 0.5);
  if (player) {
    _zoom = new ZoomableVideo(player->originalView(mirrored), this);
    _zoom->setObjectName(QStringLiteral("compare_second_view"));
    _zoom->setScaleLimits(1.0, 4.0);
    PracticeIntents* intents = _intents;
    _zoom->setTapAction([intents] { Q_EMIT intents->chromeToggled(); });
    _zoom->setDoubleTapAction([intents] { Q_EMIT intents->fullscreenToggled(); });
    // The hook may capture this because the zoom view never outlives the side: the destructor
    // deletes it through detachPicture().
    _zoom->setViewHook([this](double scale, QPointF focus) { applyView(scale, focus); });
    // No resize event is due at this point, so the view takes the current size here. It also needs
    // its own show(), since a child added to a visible parent stays hidden.
    _zoom->setGeometry(rect());
    _zoom->show();
    applyView(1.0, _focus);
  }
  _placeholder->setVisible(!player);
}

// Stores the view even without a player, so that a later change of mirroring can send the same
// scale and focus again.
void CompareStageSide::applyView(double scale, QPointF focus) {
  _scale = scale;
  _focus = focus;
  if (!_player) return;
  VideoStageTransform transform;
  transform.mirrored = _mirrored;
  transform.zoom = scale;
  transform.focus = focus;
  _player->setStageTransform(transform);
}

void CompareStageSide::refresh(const PracticeState& state) {
  const PracticeCompareState& compare = state.compare;
  showPlayer(compare.secondary.data(), compare.mirrored);
  const QString choose = compare.pending ? QStringLiteral("正在准备对比视频…") : QStringLiteral("选择对照视频");
  if (_choose->text() != choose) _choose->setText(choose);
  _choose->setEnabled(!compare.pending);
}

void CompareStageSide::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _placeholder->setGeometry(rect());
  if (_zoom) _zoom->setGeometry(rect());
}

// No pointer to the side is kept between calls; it is found by type among the stage's direct
// children. Leaving compare mode only hides it, so coming back reuses the same widget.
void refreshCompareStage(PracticeStage* stage, PracticeIntents* intents, const PracticeState& state) {
  if (!stage) return;
  auto* side = stage->findChild<CompareStageSide*>(QString(), Qt::FindDirectChildrenOnly);
  if (state.session.mode != PracticeMode::compare) {
    if (side) {
      stage->setCompanion(nullptr);
      // The second player is released with the mode; its picture leaves with it.
      side->detachPicture();
      side->hide();
    }
    return;
  }
  if (!side) side = new CompareStageSide(intents, stage);
  side->refresh(state);
  if (stage->companion() != side) {
    // A reused side was hidden when the mode was left, so it has to be shown again before it
    // becomes the companion.
    side->show();
    stage->setCompanion(side);
  }
}

// Gives the picture up without leaving compare mode: the side stays in the stage, and the next
// refresh with a player builds a new zoom view.
void detachCompareStagePicture(PracticeStage* stage) {
  if (!stage) return;
  if (auto* side = stage->findChild<CompareStageSide*>(QString(), Qt::FindDirectChildrenOnly)) side->detachPicture();
}

}  // namespace vantelo
