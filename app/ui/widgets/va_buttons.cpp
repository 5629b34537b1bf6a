/*
 * Builds buttons that share a theme kind and a pointing-hand cursor. The push buttons come from
 * make(), and the overloads with an icon add a picture tinted for their kind. A button made
 * without a parent belongs to the caller until a layout or parent takes it.
 */
#include "ui/widgets/va_buttons.h"

#include "ui/theme/vantelo_colors.h"
#include "ui/theme/vantelo_theme.h"

namespace vantelo {

namespace {
QPushButton* make(const char* kind, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  setThemeKind(button, kind);
  button->setCursor(Qt::PointingHandCursor);
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
  // one the user did not choose.
  button->setAutoDefault(false);
  return button;
}
}  // namespace

QPushButton* makeFilledButton(const QString& text, QWidget* parent) { return make("filled", text, parent); }

QPushButton* makeFilledButton(VaIcon icon, const QString& text, QWidget* parent) {
  auto* button = make("filled", text, parent);
  // The colour is painted into the picture, so it stays white if the button's kind is changed
  // later.
  button->setIcon(vaIcon(icon, QColor::fromRgba(colors::white)));
  return button;
}

QPushButton* makeTextButton(const QString& text, QWidget* parent) { return make("text", text, parent); }

QPushButton* makeTextButton(VaIcon icon, const QString& text, QWidget* parent) {
  auto* button = make("text", text, parent);
  button->setIcon(vaIcon(icon, QColor::fromRgba(colors::accent)));
  return button;
}

QPushButton* makeOutlinedButton(const QString& text, QWidget* parent) { return make("outlined", text, parent); }

QPushButton* makeOutlinedButton(VaIcon icon, const QString& text, QWidget* parent) {
  auto* button = make("outlined", text, parent);
  button->setIcon(vaIcon(icon, QColor::fromRgba(colors::ink)));
  return button;
}

QToolButton* makeIconButton(VaIcon icon, const QString& tooltip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  setThemeKind(button, "icon");
  button->setIcon(vaIcon(icon, QColor::fromRgba(colors::inkSecondary), 22));
  // Matches the size the picture is painted at, so it is not shrunk to the style's default icon
  // size.
  button->setIconSize(QSize(22, 22));
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  button->setCursor(Qt::PointingHandCursor);
  // A QToolButton takes focus by Tab alone by default; this lets a click focus it too.
  button->setFocusPolicy(Qt::StrongFocus);
  button->setMinimumSize(44, 44);
  return button;
}

}  // namespace vantelo
