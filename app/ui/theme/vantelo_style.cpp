#include "ui/theme/vantelo_style.h"

#include <QStyleFactory>

namespace vantelo {

VanteloStyle::VanteloStyle(int tooltipDelayMs)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), _tooltipDelayMs(tooltipDelayMs) {}

int VanteloStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
  switch (hint) {
    case SH_ToolTip_WakeUpDelay:
      return _tooltipDelayMs;
    case SH_ToolTip_FallAsleepDelay:
      return 2000;
    case SH_DialogButtonBox_ButtonsHaveIcons:
      return 0;
    default:
      return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
}

void VanteloStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
  // Focus is shown by the style sheet (accent at low opacity); the dotted rectangle would sit
  // on top of it.
  if (element == PE_FrameFocusRect) return;
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

}  // namespace vantelo
