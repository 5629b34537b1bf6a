#pragma once

// The theme's button kinds, made in one place: filled (dark, or accent inside a dialog's action
// bar), text (accent), outlined (ink on a fine border) and icon buttons (with a tooltip).

#include <QPushButton>
#include <QToolButton>

#include "ui/widgets/va_icons.h"

namespace vantelo {

QPushButton* makeFilledButton(const QString& text, QWidget* parent = nullptr);
QPushButton* makeFilledButton(VaIcon icon, const QString& text, QWidget* parent = nullptr);
QPushButton* makeTextButton(const QString& text, QWidget* parent = nullptr);
QPushButton* makeTextButton(VaIcon icon, const QString& text, QWidget* parent = nullptr);
QPushButton* makeOutlinedButton(const QString& text, QWidget* parent = nullptr);
QPushButton* makeOutlinedButton(VaIcon icon, const QString& text, QWidget* parent = nullptr);
// An icon button; its tooltip is also its accessible name.
QToolButton* makeIconButton(VaIcon icon, const QString& tooltip, QWidget* parent = nullptr);

}  // namespace vantelo
