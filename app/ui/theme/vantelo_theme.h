#pragma once

// The light theme: palette, font and the style sheet that gives every kind of control its
// colours, sizes and corner radii. Controls pick their look through the dynamic property
// "vaKind" (buttons) and "vaText" (labels); see theme_properties below.

#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

class QApplication;
class QWidget;

namespace vantelo {

struct VanteloTheme {
  QPalette palette;
  QFont font;
  QString styleSheet;
  int tooltipDelayMs = 450;
};

// The font families in order of preference. "Noto Sans CJK SC" is named explicitly: without it
// the automatic fallback picks the Japanese forms of the shared CJK characters.
QStringList vanteloFontFamilies();

VanteloTheme vanteloLightTheme();

// Installs the theme (palette, font, style sheet and the style with the tooltip delay) on the
// application object. Call once, after the application object exists.
void applyVanteloTheme(QApplication& app);

// Text styles of the theme.
enum class TextStyle { headlineLarge, titleMedium, body, bodySmall, caption };
QFont themeFont(TextStyle style, int pixelSize = 0);

// Marks a control with a theme kind ("filled", "text", "outlined", "icon", "card", …) and asks
// the style sheet to apply it again.
void setThemeKind(QWidget* widget, const char* kind);
// Marks a label with a text style ("headline", "title", "body", "small", "caption", "error",
// "warning", "accent").
void setTextRole(QWidget* widget, const char* role);

}  // namespace vantelo
