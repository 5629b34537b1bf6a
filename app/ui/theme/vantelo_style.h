#pragma once

// The application style: Fusion underneath (the same look on every desktop), with the theme's
// tooltip delay and no focus rectangles drawn over the style sheet's own focus highlight.

#include <QProxyStyle>

namespace vantelo {

class VanteloStyle : public QProxyStyle {
  Q_OBJECT

 public:
  explicit VanteloStyle(int tooltipDelayMs);
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

 private:
  int _tooltipDelayMs;
};

}  // namespace vantelo
