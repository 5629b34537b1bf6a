#pragma once

// Panels: on the desktop a centred modal dialog (surface colour, rounded corners, at most 720
// wide and 85 % of the window height); elsewhere a modal bottom sheet. The content closes the
// panel with a value through ModalRoute::of(widget)->closeWith(value).

#include <QColor>
#include <QVariant>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace vantelo {

struct VaPanelOptions {
  // Used by the bottom-sheet form only.
  std::optional<QColor> backgroundColor;
  bool isScrollControlled = false;
  // Corner radius of the bottom sheet's top corners (its shape).
  std::optional<int> topCornerRadius;
  // Largest height of a bottom sheet as a fraction of the window (scroll-controlled sheets).
  std::optional<double> maxHeightFactor;
};

// True where panels are centred dialogs: the desktop systems (Linux, Windows, macOS).
bool usesDesktopPanels(const QWidget* context);

// Opens the panel built by `builder` over the window of `context` and awaits its value.
QCoro::Task<QVariant> showVaPanel(std::function<QWidget*()> builder, QWidget* context, VaPanelOptions options = {});

}  // namespace vantelo
