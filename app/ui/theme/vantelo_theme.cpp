/*
 * Builds the light theme and installs it on the application. The shared colour constants reach the
 * widgets in two ways: through a palette, and through a style sheet whose @ placeholders are
 * filled from them. One font list feeds both the QFont objects and the style sheet. The two
 * setters at the end only write a dynamic property and have the widget polished again; the look
 * comes from the style sheet rule that matches the property.
 */
#include "ui/theme/vantelo_theme.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

#include "ui/theme/vantelo_colors.h"
#include "ui/theme/vantelo_style.h"

namespace vantelo {

namespace {

QString fontFamilyCss() {
  QStringList quoted;
  for (const QString& family : vanteloFontFamilies()) {
    // sans-serif is a CSS keyword for a generic family and loses that meaning inside quotes; the
    // other names contain spaces and are quoted to stay one family each.
    quoted << (family == QLatin1String("sans-serif") ? family : QStringLiteral("\"%1\"").arg(family));
  }
  return quoted.join(QStringLiteral(", "));
}

// Fills one template by plain text replacement. A placeholder that nothing below replaces would
// stay in the text and spoil its rule.
QString buildStyleSheet() {
  using namespace colors;
  // Some sizes here depend on each other. A focused QLineEdit trades a 1px border and 13px padding
  // for 2 and 12, 14 in both cases (16 at the sides), so its text does not jump. The slider handle
  // is 16px high on a 4px groove, hence the margin of -6 above and below (4 + 6 + 6), and its
  // radius of 8 makes it round. The icon button's radius of 22 is half its 44px minimum, which
  // gives a circle at that size.
  QString s = QStringLiteral(R"(
* { font-family: @FONT; font-size: 14px; color: @INK; }
QMainWindow, QWidget#vaRoot, QWidget[vaKind="page"] { background-color: @PAGE; }
QScrollArea, QScrollArea > QWidget > QWidget[vaKind="scrollBody"] { background: transparent; border: none; }
QScrollArea[vaKind="page"] { background-color: @PAGE; }

QLabel { background: transparent; }
QLabel[vaText="headline"] { font-size: 26px; font-weight: 700; letter-spacing: -0.5px; }
QLabel[vaText="title"] { font-size: 16px; font-weight: 600; }
QLabel[vaText="dialogTitle"] { font-size: 20px; font-weight: 600; }
QLabel[vaText="body"] { font-size: 14px; }
QLabel[vaText="small"] { font-size: 12px; color: @INK2; }
QLabel[vaText="caption"] { font-size: 12px; color: @INK2; font-weight: 600; }
QLabel[vaText="error"] { color: @ERROR; }
QLabel[vaText="warning"] { color: @ERROR; }
QLabel[vaText="accent"] { color: @ACCENT; font-weight: 600; }
QLabel[vaText="appBarTitle"] { font-size: 17px; font-weight: 600; }
QLabel[vaText="brand"] { font-size: 18px; font-weight: 700; }

QPushButton, QToolButton { min-height: 44px; min-width: 44px; border-radius: 10px; }
QPushButton[vaKind="filled"] {
  background-color: @INK; color: @WHITE; border: none; padding: 0px 18px;
  font-size: 14px; font-weight: 600;
}
QPushButton[vaKind="filled"]:hover { background-color: #2E3646; }
QPushButton[vaKind="filled"]:focus { border: 2px solid @SELECTED; }
QPushButton[vaKind="filled"]:disabled { background-color: @INK2; color: @FINE; }
QPushButton[vaKind="filledAccent"] {
  background-color: @ACCENT; color: @WHITE; border: none; padding: 0px 18px;
  font-size: 14px; font-weight: 600;
}
QPushButton[vaKind="filledAccent"]:hover { background-color: #2C5B8E; }
QPushButton[vaKind="filledAccent"]:focus { border: 2px solid @SELECTED; }
QPushButton[vaKind="filledAccent"]:disabled { background-color: @INK2; color: @FINE; }
QPushButton[vaKind="filledWarning"] {
  background-color: @ERROR; color: @WHITE; border: none; padding: 0px 18px; font-weight: 600;
}
QPushButton[vaKind="text"] {
  background: transparent; color: @ACCENT; border: none; padding: 0px 12px; font-weight: 600;
}
QPushButton[vaKind="textWarning"] {
  background: transparent; color: @ERROR; border: none; padding: 0px 12px; font-weight: 600;
}
QPushButton[vaKind="text"]:hover, QPushButton[vaKind="text"]:focus,
QPushButton[vaKind="textWarning"]:hover, QPushButton[vaKind="textWarning"]:focus,
QPushButton[vaKind="outlined"]:hover, QPushButton[vaKind="outlined"]:focus { background-color: @FOCUS; }
QPushButton[vaKind="text"]:disabled, QPushButton[vaKind="textWarning"]:disabled { color: @FINE; }
QPushButton[vaKind="outlined"] {
  background: transparent; color: @INK; border: 1px solid @BORDER; padding: 0px 18px; font-weight: 600;
}
QPushButton[vaKind="outlined"]:disabled { color: @FINE; }
QToolButton[vaKind="icon"] { background: transparent; border: none; border-radius: 22px; color: @INK2; }
QToolButton[vaKind="icon"]:hover, QToolButton[vaKind="icon"]:focus { background-color: @FOCUS; }

QFrame[vaKind="card"] { background-color: @SURFACE; border: 1px solid @BORDER; border-radius: 12px; }
QFrame[vaKind="card"] QLabel { border: none; }
QFrame[vaKind="appBar"] { background-color: @PAGE; border: none; }
QFrame[vaKind="topBar"] { background-color: @PAGE; border: none; border-bottom: 1px solid @BORDER; }
QFrame[vaKind="divider"] { background-color: @BORDER; border: none; max-height: 1px; min-height: 1px; }
QFrame[vaKind="dialog"] { background-color: @SURFACE; border-radius: 20px; }
QFrame[vaKind="dialogActions"] { background-color: @HIGHEST; border: none; border-top: 1px solid @BORDER;
  border-bottom-left-radius: 20px; border-bottom-right-radius: 20px; }

QLineEdit {
  background-color: @SURFACE; border: 1px solid @FINE; border-radius: 6px; padding: 13px 15px;
  selection-background-color: @ACCENT; selection-color: @WHITE;
}
QLineEdit:focus { border: 2px solid @ACCENT; padding: 12px 14px; }
QLineEdit:disabled { color: @INK2; }

QToolTip { background-color: @TIP; color: @TIPTEXT; border: none; border-radius: 7px; padding: 6px 8px; font-size: 12px; }

QProgressBar { background-color: @FINE; border: none; border-radius: 2px; max-height: 4px; min-height: 4px; }
QProgressBar::chunk { background-color: @ACCENT; border-radius: 2px; }

QSlider::groove:horizontal { height: 4px; background: @FINE; border-radius: 2px; }
QSlider::sub-page:horizontal { background: @ACCENT; border-radius: 2px; }
QSlider::handle:horizontal { background: @ACCENT; width: 16px; height: 16px; margin: -6px 0; border-radius: 8px; }

QMenu { background-color: @SURFACE; border: 1px solid @BORDER; }
QMenu::item:selected { background-color: @FOCUS; }

QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar::handle:vertical { background: #99AEB7C4; border-radius: 5px; min-height: 30px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }

QWidget[vaKind="snackBar"] { background-color: @TIP; border-radius: 8px; }
QWidget[vaKind="snackBar"] QLabel { color: @TIPTEXT; font-size: 14px; }
QWidget[vaKind="snackBar"] QPushButton { color: @SNACKACTION; background: transparent; border: none; font-weight: 600; }
QWidget[vaKind="barrier"] { background-color: #66000000; }
)");
  // Longer names stand before the names they begin with, because the replacements run from top to
  // bottom and know no word ends. With @INK first, @INK2 would turn into #ff2026322; with @TIP
  // first, @TIPTEXT would turn into #ff0f1115TEXT. A new placeholder that starts like an existing
  // one has to keep this order.
  const std::pair<const char*, QRgb> names[] = {
      {"@INK2", inkSecondary},
      {"@INK", ink},
      {"@PAGE", page},
      {"@SURFACE", surface},
      {"@HIGHEST", surfaceHighest},
      {"@ACCENT", accent},
      {"@ERROR", error},
      {"@WHITE", white},
      {"@SELECTED", selectedFill},
      {"@FINE", outlineFine},
      {"@BORDER", border},
      {"@FOCUS", focus},
      {"@TIPTEXT", tooltipText},
      {"@TIP", tooltip},
      {"@SNACKACTION", snackAction},
  };
  // css writes the alpha first, so border becomes #55aeb7c4 and stays translucent.
  for (const auto& [name, colour] : names) s.replace(QLatin1String(name), css(colour));
  s.replace(QLatin1String("@FONT"), fontFamilyCss());
  return s;
}

QPalette buildPalette() {
  using namespace colors;
  QPalette p;
  auto set = [&p](QPalette::ColorRole role, QRgb c) { p.setColor(QPalette::All, role, QColor::fromRgba(c)); };
  set(QPalette::Window, page);
  set(QPalette::WindowText, ink);
  set(QPalette::Base, surface);
  set(QPalette::AlternateBase, surfaceHighest);
  set(QPalette::Text, ink);
  set(QPalette::Button, surface);
  set(QPalette::ButtonText, ink);
  set(QPalette::BrightText, white);
  set(QPalette::Highlight, accent);
  set(QPalette::HighlightedText, white);
  set(QPalette::ToolTipBase, tooltip);
  set(QPalette::ToolTipText, tooltipText);
  set(QPalette::PlaceholderText, inkSecondary);
  set(QPalette::Link, accent);
  set(QPalette::Mid, outlineFine);
  set(QPalette::Dark, inkSecondary);
  // These must follow the calls above: set writes QPalette::All, the disabled group included, and
  // would overwrite them.
  p.setColor(QPalette::Disabled, QPalette::Text, QColor::fromRgba(inkSecondary));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor::fromRgba(inkSecondary));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor::fromRgba(outlineFine));
  // The window looks the same whether it is active or not: an active and an inactive group that
  // differed in any role would repaint the whole window each time it gains or loses the focus.
  for (int role = 0; role < QPalette::NColorRoles; ++role) {
    // Going through the roles by number also covers those not set above, such as Light and Shadow.
    // The disabled group is not touched and keeps its own text colours.
    const auto r = QPalette::ColorRole(role);
    p.setBrush(QPalette::Inactive, r, p.brush(QPalette::Active, r));
  }
  return p;
}

}  // namespace

QStringList vanteloFontFamilies() {
  return {QStringLiteral("PingFang SC"), QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Microsoft YaHei"),
          QStringLiteral("Segoe UI"),    QStringLiteral("PingFang SC"),        QStringLiteral("Noto Sans CJK SC"),
          QStringLiteral("sans-serif")};
}

// A positive pixelSize replaces only the size, so themeFont(TextStyle::titleMedium, 20) is 20px
// and still DemiBold. Zero, the default, or a negative value keeps the style's own size.
QFont themeFont(TextStyle style, int pixelSize) {
  QFont f;
  f.setFamilies(vanteloFontFamilies());
  switch (style) {
    // Repeats the numbers of the "headline" label rule in the style sheet (26px, bold, -0.5px
    // spacing), as titleMedium repeats those of "title". A change on one side needs the same
    // change on the other.
    case TextStyle::headlineLarge:
      f.setPixelSize(26);
      f.setWeight(QFont::Bold);
      f.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
      break;
    case TextStyle::titleMedium:
      f.setPixelSize(16);
      f.setWeight(QFont::DemiBold);
      break;
    case TextStyle::body:
      f.setPixelSize(14);
      break;
    case TextStyle::bodySmall:
    case TextStyle::caption:
      f.setPixelSize(12);
      break;
  }
  if (pixelSize > 0) f.setPixelSize(pixelSize);
  return f;
}

VanteloTheme vanteloLightTheme() {
  VanteloTheme theme;
  theme.palette = buildPalette();
  theme.font = themeFont(TextStyle::body);
  theme.styleSheet = buildStyleSheet();
  theme.tooltipDelayMs = 450;
  return theme;
}

void applyVanteloTheme(QApplication& app) {
  const VanteloTheme theme = vanteloLightTheme();
  // The application takes ownership of the style. It is installed before the palette, so that the
  // theme's colours come after the style's own standard ones.
  app.setStyle(new VanteloStyle(theme.tooltipDelayMs));
  app.setPalette(theme.palette);
  app.setFont(theme.font);
  app.setStyleSheet(theme.styleSheet);
}

namespace {
// A widget that was polished already takes its new style now. One that was not (just made,
// never shown) gets it with its first polish, when it is shown or measured: polishing it here
// as well would compute its style sheet twice.
void restyleIfPolished(QWidget* widget) {
  if (!widget->testAttribute(Qt::WA_WState_Polished) || !widget->style()) return;
  // Property selectors are matched when a widget is polished, so a changed property shows only
  // after this pair. Unpolishing first lets the style drop what it set up under the old value.
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
}
}  // namespace

// The kind must match a vaKind selector of the style sheet exactly; an unknown one raises no error
// and leaves the widget with the general rules. The property is written before the restyle, which
// reads it.
void setThemeKind(QWidget* widget, const char* kind) {
  widget->setProperty("vaKind", QString::fromLatin1(kind));
  restyleIfPolished(widget);
}

// Works like setThemeKind, on a separate property, so one widget can carry both. The vaText
// selectors are written for QLabel and match no other kind of widget.
void setTextRole(QWidget* widget, const char* role) {
  widget->setProperty("vaText", QString::fromLatin1(role));
  restyleIfPolished(widget);
}

}  // namespace vantelo
