/*
 * Draws the ghost player's frames through the reference player's overlay and keeps a label over
 * the stage in step with it. refresh() compares the wanted players and drawn flag with those of
 * the last call and passes on only the differences. The remembered players are QPointers, so a
 * destroyed one reads as null on the next comparison.
 */
#include "features/practice/presentation/widgets/ghost_overlay.h"

#include <QLabel>
#include <QWidget>

#include "features/practice/presentation/controller/practice_ghost_state.h"
#include "ui/theme/vantelo_colors.h"

namespace vantelo {

GhostOverlay::GhostOverlay(QWidget* stage) : QObject(stage), _label(new QLabel(stage)) {
  _label->setObjectName(QStringLiteral("practice_ghost_label"));
  _label->setAttribute(Qt::WA_TransparentForMouseEvents);
  _label->setStyleSheet(QStringLiteral("QLabel{background:rgba(0,0,0,170);color:#D9A066;font-weight:700;"
                                       "font-size:12pt;border:1px solid %1;border-radius:6px;padding:3px 8px;}")
                            .arg(colors::css(colors::secondary)));
  _label->hide();
}

VideoOverlayStyle GhostOverlay::style() {
  return VideoOverlayStyle{.opacity = kGhostOpacity, .tint = QColor::fromRgba(kGhostTint)};
}

void GhostOverlay::refresh(const PracticeGhostState& ghost, MediaPlayerController* reference) {
  MediaPlayerController* player = ghost.on ? ghost.player.data() : nullptr;
  const bool drawn = ghost.drawn && player && reference;
  // A ghost that is not drawn decodes nothing; it is told again whenever that changes.
  if (player && (player != _ghost || drawn != _drawn || player->videoEnabled() != drawn))
    player->setVideoEnabled(drawn);
  // When the reference changes, the old one must drop the overlay first, or it would go on holding
  // the ghost player.
  if (reference != _reference && _reference) _reference->setOverlay(nullptr, style());
  if (reference && (reference != _reference || player != _ghost || drawn != _drawn))
    reference->setOverlay(drawn ? player : nullptr, style());
  _reference = reference;
  _ghost = player;
  _drawn = drawn;
  if (_label->text() != ghost.label) _label->setText(ghost.label);
  if (_label->isVisible() != drawn) {
    _label->setVisible(drawn);
    place();
  }
}

void GhostOverlay::place() {
  // isHidden() is true only for an explicit hide, so the label is still placed while the stage
  // itself is not on screen yet. No layout manages it, hence the manual size and position.
  if (_label->isHidden()) return;
  _label->adjustSize();
  _label->move(12, 12);
  _label->raise();
}

}  // namespace vantelo
