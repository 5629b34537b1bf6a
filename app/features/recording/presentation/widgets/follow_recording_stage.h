#pragma once

// The follow stage: the reference view on the left, the selfie picture beside it on the right
// with a button under it that collapses the column to a strip. Collapsing only hides the
// picture: the camera and a running recording go on.

#include <QSize>
#include <QWidget>

class QToolButton;

namespace vantelo {

struct FollowStageGeometry {
  int sideWidth = 0;
  int pictureHeight = 0;
};

// Side width 48 collapsed, else 0.27 × the width within 84..180; the picture 1.25 × the side
// width but no taller than the height − 48, and not below 0.
FollowStageGeometry followStageGeometry(QSize available, bool expanded);

class FollowRecordingStage : public QWidget {
  Q_OBJECT

 public:
  // Takes both views as children.
  FollowRecordingStage(QWidget* referenceView, QWidget* selfiePip, QWidget* parent = nullptr);

  bool expanded() const { return _expanded; }
  void setExpanded(bool expanded);
  QToolButton* toggleButton() const { return _toggle; }
  QWidget* referenceView() const { return _reference; }
  QWidget* selfiePip() const { return _pip; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void relayout();

  QWidget* _reference;
  QWidget* _pip;
  QToolButton* _toggle;
  bool _expanded = true;
};

}  // namespace vantelo
