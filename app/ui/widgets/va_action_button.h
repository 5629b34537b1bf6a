#pragma once

// The compact command button of the practice toolbars and strips: plain, selected (the current
// choice, with a check mark when it has no icon) or primary (the emphasised pill). Announced as
// a button with its selected state (checkable, checked while selected; a click never toggles it).

#include <QPushButton>
#include <functional>
#include <optional>

#include "ui/widgets/va_icons.h"

namespace vantelo {

class VaActionButton : public QPushButton {
  Q_OBJECT

 public:
  struct Options {
    QString label;
    std::optional<VaIcon> icon;
    QString tooltip;
    std::function<void()> action;
    bool selected = false;
    bool primary = false;
  };

  explicit VaActionButton(Options options, QWidget* parent = nullptr);

  void setSelected(bool selected);
  void setPrimary(bool primary);
  void setAction(std::function<void()> action) { _options.action = std::move(action); }
  bool selected() const { return _options.selected; }
  bool primary() const { return _options.primary; }
  // True when the button shows the check mark instead of an icon of its own.
  bool showsCheckMark() const { return _showsCheck; }
  // True when an icon (its own or the check mark) precedes the label.
  bool showsIcon() const { return !icon().isNull(); }

 protected:
  void nextCheckState() override {}

 private:
  void applyState();

  Options _options;
  bool _showsCheck = false;
};

}  // namespace vantelo
