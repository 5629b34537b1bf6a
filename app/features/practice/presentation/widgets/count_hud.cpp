/*
 * Shows the current count as rich text in a label over the stage. refresh() and setFullscreen()
 * store what changed and pass through apply(), which rebuilds text, box style, size and position
 * together, or hides the label when there is no count.
 */
#include "features/practice/presentation/widgets/count_hud.h"

namespace vantelo {

CountHud::CountHud(QWidget* stage) : QLabel(stage) {
  setObjectName(QStringLiteral("practice_count_hud"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setTextFormat(Qt::RichText);
  setAlignment(Qt::AlignCenter);
  hide();
}

void CountHud::setFullscreen(bool fullscreen) {
  if (_fullscreen == fullscreen && _built) return;
  _fullscreen = fullscreen;
  apply();
}

// The half beat counts only while showAnd is on, so with it off the number stays large through the
// whole beat and no rebuild happens.
void CountHud::refresh(const PracticeBeatsState& state) {
  const bool onAnd = state.showAnd && state.onAnd;
  if (_built && state.liveCount == _count && onAnd == _onAnd) return;
  _count = state.liveCount;
  _onAnd = onAnd;
  apply();
}

void CountHud::apply() {
  _built = true;
  if (!_count) {
    hide();
    return;
  }
  // On the half beat the number shrinks from 26 to 18 px to make room for a 13 px "an"; fullscreen
  // uses 36, 26 and 18.
  const int big = _fullscreen ? 36 : 26;
  const int small = _fullscreen ? 26 : 18;
  const int andSize = _fullscreen ? 18 : 13;
  const QString number = QString::number(*_count);
  setText(
      _onAnd
          ? QStringLiteral("<span style='font-size:%1px;font-weight:800;color:white;'>%2</span>"
                           "<span style='font-size:%3px;font-weight:700;color:#ffc043;'> an</span>")
                .arg(small)
                .arg(number)
                .arg(andSize)
          : QStringLiteral("<span style='font-size:%1px;font-weight:800;color:white;'>%2</span>").arg(big).arg(number));
  setStyleSheet(
      QStringLiteral("QLabel{background:rgba(0,0,0,150);border:%1px solid %2;border-radius:10px;padding:%3px %4px;}")
          .arg(_fullscreen ? 3 : 2)
          .arg(_onAnd ? QStringLiteral("rgba(255,192,67,130)") : QStringLiteral("#ffb300"))
          .arg(_fullscreen ? 6 : 4)
          .arg(_fullscreen ? 16 : 12));
  setAccessibleName(QStringLiteral("当前第 ") + number + QStringLiteral(" 拍") +
                    (_onAnd ? QStringLiteral(" an") : QString()));
  // The size depends on both text and padding, so this has to follow setText and setStyleSheet.
  adjustSize();
  move(10, 10);
  show();
  raise();
}

}  // namespace vantelo
