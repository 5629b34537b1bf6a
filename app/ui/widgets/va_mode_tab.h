#pragma once

// One tab of the practice mode switcher: a transparent text button, the selected one with a
// check mark, the accent text colour and a 2 px underline in the ink colour.

#include <QPushButton>
#include <functional>

namespace vantelo {

class VaModeTab : public QPushButton {
  Q_OBJECT

 public:
  VaModeTab(QString label, bool selected, std::function<void()> action, QWidget* parent = nullptr);
  void setSelected(bool selected);
  bool selected() const { return _selected; }

 protected:
  void nextCheckState() override {}

 private:
  void applyState();

  bool _selected;
  std::function<void()> _action;
};

}  // namespace vantelo
