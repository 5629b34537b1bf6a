#pragma once

// The angles strip of "节拍与进阶": "正面" (the main video), one button per extra camera angle,
// then "+侧" and "+背" that add one. A horizontally scrolling row 34 high; the button of the
// video shown is selected. It only shows and reports.

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/media_library/domain/entities/pack_angle.h"

class QScrollArea;

namespace vantelo {

class VaActionButton;

struct AnglesStripModel {
  QList<PackAngle> angles;
  std::optional<QString> activeAngleId;
  // A switch is under way: the buttons wait.
  bool busy = false;
  int scrollOffset = 0;
};

struct AnglesStripActions {
  // None: the main video.
  std::function<void(std::optional<QString>)> choose;
  // "侧" or "背".
  std::function<void(QString)> add;
  // The row's scroll position, remembered by the owner ("practice-list-1").
  std::function<void(int)> scrolled;
};

class AnglesStrip : public QWidget {
  Q_OBJECT

 public:
  AnglesStrip(AnglesStripModel model, AnglesStripActions actions, QWidget* parent = nullptr);

  // In order: "正面", the angles, "+侧", "+背".
  QList<VaActionButton*> buttons() const { return _buttons; }
  QScrollArea* row() const { return _row; }

 private:
  QList<VaActionButton*> _buttons;
  QScrollArea* _row;
};

}  // namespace vantelo
