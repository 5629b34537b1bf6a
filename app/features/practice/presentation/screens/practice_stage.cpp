/*
 * Lays out the stage by hand: the overlays are child widgets placed over the zoomable picture
 * without a layout. Taps and focus changes leave as signals on the intents object, and published
 * state comes in through refresh(). Zoom and mirror changes both end in applyView(), which sends
 * the player one combined transform. Changes of size, fullscreen, companion or overlay visibility
 * end in place(), which recomputes the geometry.
 */
#include "features/practice/presentation/screens/practice_stage.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "core/ports/media_player_controller.h"
#include "features/comparison/zoomable_video.h"
#include "features/practice/presentation/controller/practice_state.h"
#include "features/practice/presentation/screens/practice_intents.h"
#include "features/practice/presentation/screens/practice_shortcuts.h"
#include "features/practice/presentation/widgets/ghost_overlay.h"

namespace vantelo {

PracticeStage::PracticeStage(PracticeIntents* intents, MediaPlayerController* player, QWidget* parent)
    : QFrame(parent), _intents(intents), _player(player) {
  setObjectName(QStringLiteral("practice_stage"));
  setAttribute(Qt::WA_StyledBackground);
  // Without a player an empty widget gives the zoom view something to hold.
  QWidget* picture = player ? player->originalView(false) : new QWidget;
  _zoom = new ZoomableVideo(picture, this);
  _zoom->setObjectName(QStringLiteral("practice_reference_view"));
  _zoom->setScaleLimits(1.0, 4.0);
  // These callbacks capture `intents` rather than the stage, so it has to outlive the zoom view.
  _zoom->setDoubleTapAction([intents] { Q_EMIT intents->fullscreenToggled(); });
  _zoom->setFocusCallback([intents](std::optional<VideoFocus> focus) { Q_EMIT intents->focusChanged(focus); });
  _zoom->setViewHook([this](double scale, QPointF focus) { applyView(scale, focus); });
  _ghost = new GhostOverlay(this);

  _countdown = new QLabel(this);
  _countdown->setObjectName(QStringLiteral("practice_prep_countdown"));
  _countdown->setAlignment(Qt::AlignCenter);
  _countdown->setAttribute(Qt::WA_TransparentForMouseEvents);
  _countdown->setStyleSheet(QStringLiteral(
      "background:rgba(0,0,0,170);color:white;border-radius:16px;font-size:40px;font-weight:700;padding:16px 28px;"));
  _countdown->hide();

  _feedback = new QWidget(this);
  _feedback->setObjectName(QStringLiteral("practice_start_feedback"));
  _feedback->setAttribute(Qt::WA_TransparentForMouseEvents);
  _feedback->setAttribute(Qt::WA_StyledBackground);
  _feedback->setStyleSheet(
      QStringLiteral("#practice_start_feedback{background:rgba(0,0,0,190);border-radius:10px;}"
                     "QLabel{color:white;}"));
  auto* feedbackColumn = new QVBoxLayout(_feedback);
  auto* progress = new QProgressBar(_feedback);
  // Equal limits of zero make Qt draw a busy bar without a percentage.
  progress->setRange(0, 0);
  progress->setTextVisible(false);
  progress->setFixedHeight(4);
  progress->setAccessibleName(QStringLiteral("正在准备播放"));
  _feedbackText = new QLabel(QStringLiteral("正在准备播放"), _feedback);
  feedbackColumn->addWidget(progress);
  feedbackColumn->addWidget(_feedbackText);
  _feedback->hide();

  _corner = new QPushButton(this);
  _corner->setObjectName(QStringLiteral("practice_fullscreen_corner"));
  _corner->setCursor(Qt::PointingHandCursor);
  _corner->setStyleSheet(
      QStringLiteral("QPushButton{background:rgba(0,0,0,170);color:white;border-radius:6px;padding:4px 10px;}"));
  connect(_corner, &QPushButton::clicked, intents, &PracticeIntents::fullscreenToggled);
  // Has to come last: it ends in place(), which uses the zoom view and the overlays created above.
  setFullscreen(false);
}

void PracticeStage::setFullscreen(bool fullscreen) {
  _fullscreen = fullscreen;
  setStyleSheet(fullscreen ? QStringLiteral("#practice_stage{background:black;border:none;border-radius:0;}")
                           : QStringLiteral("#practice_stage{background:#101216;border:1px solid rgba(255,255,255,40);"
                                            "border-radius:12px;}"));
  _corner->setText(fullscreen ? QStringLiteral("⤡ 退出全屏") : QStringLiteral("⤢ 全屏"));
  _corner->setToolTip(
      withShortcutHint(fullscreen ? QStringLiteral("退出全屏") : QStringLiteral("全屏"), u"fullscreen"));
  // A single tap collapses the controls, except in fullscreen.
  PracticeIntents* intents = _intents;
  if (fullscreen) {
    _zoom->setTapAction({});
  } else {
    _zoom->setTapAction([intents] { Q_EMIT intents->chromeToggled(); });
  }
  place();
}

void PracticeStage::applyMirror(bool mirrored) {
  // `_mirrored` starts empty and reapply() empties it again; an empty optional equals neither true
  // nor false, so the next refresh gets past this check.
  if (_mirrored == mirrored) return;
  _mirrored = mirrored;
  if (_player) {
    _player->originalView(mirrored);
    // Sends the remembered zoom and focus with the new mirror flag, which applyView() reads from
    // `_mirrored`, so that is assigned first. Turning the mirror on at zoom 2.0 sends mirrored
    // true and zoom 2.0 together.
    applyView(_scale, _focus);
  }
}

void PracticeStage::applyView(double scale, QPointF focus) {
  _scale = scale;
  _focus = focus;
  if (_player) {
    VideoStageTransform transform;
    transform.mirrored = _mirrored.value_or(false);
    transform.zoom = scale;
    transform.focus = focus;
    _player->setStageTransform(transform);
  }
}

void PracticeStage::refresh(const PracticeState& state) {
  applyMirror(state.mirrorView);
  _ghost->refresh(state.ghost, _player);
  if (_player) _zoom->setSourceAspectRatio(state.sourceAspectRatio);
  _zoom->setInitialFocus(state.referenceFocus);
  const int prep = state.prepRemaining;
  // The panel covers only the wait before playback: a transport that is busy during a scrub
  // preview or while already playing does not show it.
  const bool feedback = state.transportBusy && !state.scrubPreview && !state.playing;
  const QString countdown = prep != 0 ? QString::number(prep) + QStringLiteral("\n准备") : QString();
  // Side by side, the start also prepares the second video.
  const QString feedbackText = state.session.mode == PracticeMode::compare
                                   ? QStringLiteral(
                                         "正在准备并排播放\n首次生成练习缓存，之后会复用。可点下方取消停止。")
                                   : QStringLiteral("正在准备播放");
  if (_feedbackText->text() != feedbackText) _feedbackText->setText(feedbackText);
  // Most ticks change nothing here: lay out the overlays only when they change.
  if (_countdown->isHidden() == (prep != 0) || _countdown->text() != countdown || _feedback->isHidden() == feedback) {
    // isHidden() reads the widget's own flag, even while the stage itself is not shown. With prep
    // 3 and a hidden label both sides of the first test are true, so this runs; with prep 0 and a
    // hidden label they differ. Visibility is set before place(), which skips invisible overlays.
    _countdown->setText(countdown);
    _countdown->setVisible(prep != 0);
    _feedback->setVisible(feedback);
    place();
  }
}

void PracticeStage::detachPicture() {
  // A Qt parent deletes its children, so clearing the parent lets the picture outlive the stage;
  // its lifetime is then no longer tied to this widget tree.
  if (QWidget* picture = _zoom->child()) {
    picture->hide();
    picture->setParent(nullptr);
  }
}

void PracticeStage::setCompanion(QWidget* companion) {
  _companion = companion;
  if (!_divider) {
    _divider = new QWidget(this);
    _divider->setObjectName(QStringLiteral("practice_stage_divider"));
    _divider->setAttribute(Qt::WA_StyledBackground);
    _divider->setStyleSheet(QStringLiteral("background:rgba(255,255,255,60);"));
  }
  _divider->setVisible(companion != nullptr);
  place();
}

void PracticeStage::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  place();
}

void PracticeStage::place() {
  const QRect inner = rect().adjusted(1, 1, -1, -1);
  if (_companion) {
    // One pixel goes to the divider and an odd one to the companion: an inner width of 800 gives
    // 399 for the reference, 1 for the divider and 400 for the companion.
    const int left = (inner.width() - 1) / 2;
    _zoom->setGeometry(QRect(inner.left(), inner.top(), left, inner.height()));
    _divider->setGeometry(QRect(inner.left() + left, inner.top(), 1, inner.height()));
    // The rectangle is in stage coordinates, so it fits only a companion that is a child of the
    // stage.
    _companion->setGeometry(QRect(inner.left() + left + 1, inner.top(), inner.width() - left - 1, inner.height()));
  } else {
    _zoom->setGeometry(inner);
  }
  if (_countdown->isVisible()) {
    _countdown->adjustSize();
    _countdown->move((width() - _countdown->width()) / 2, (height() - _countdown->height()) / 2);
    _countdown->raise();
  }
  if (_feedback->isVisible()) {
    // The margin is 12 pixels on each side; a stage narrower than 24 gets width 0 instead of a
    // negative one.
    _feedback->setGeometry(12, 12, std::max(0, width() - 24), _feedback->sizeHint().height());
    _feedback->raise();
  }
  _ghost->place();
  _corner->adjustSize();
  _corner->move(width() - _corner->width() - 8, height() - _corner->height() - 8);
  // Raised last, so the button stays clickable above the other overlays.
  _corner->raise();
}

}  // namespace vantelo
