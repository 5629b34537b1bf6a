#pragma once

// The live count over the stage: a small translucent box at the top left with the count as a
// large number (with "an" in amber on the half beat when "an" is shown). It ignores the pointer
// and is hidden while there is no count. Larger in fullscreen.

#include <QLabel>
#include <optional>
#include <utility>

#include "features/practice/presentation/controller/practice_beats_state.h"

namespace vantelo {

class CountHud : public QLabel {
  Q_OBJECT

 public:
  explicit CountHud(QWidget* stage);

  void setFullscreen(bool fullscreen);
  void refresh(const PracticeBeatsState& state);

 private:
  void apply();

  bool _fullscreen = false;
  std::optional<int> _count;
  bool _onAnd = false;
  bool _built = false;
  std::optional<std::pair<bool, bool>> _frameKey;
};

}  // namespace vantelo
