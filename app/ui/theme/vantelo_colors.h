#pragma once

// The colours of the light theme. Every screen takes its colours from here so the whole
// application stays one palette.

#include <QColor>
#include <QString>

namespace vantelo::colors {

inline constexpr QRgb accent = 0xFF244D7A;  // primary
inline constexpr QRgb secondary = 0xFF744F28;
inline constexpr QRgb surface = 0xFFE3E7ED;         // every surface level but the two highest
inline constexpr QRgb surfaceHighest = 0xFFC8CED8;  // the two highest surface levels
inline constexpr QRgb ink = 0xFF202632;             // text on surfaces
inline constexpr QRgb inkSecondary = 0xFF4A5565;    // secondary text and outline
inline constexpr QRgb outlineFine = 0xFFAEB7C4;
inline constexpr QRgb error = 0xFFAD323B;
inline constexpr QRgb page = 0xFFD4D8DF;          // page background
inline constexpr QRgb selectedFill = 0xFFCBDDF2;  // selected chips and action buttons
inline constexpr QRgb border = 0x55AEB7C4;        // card, outlined button and divider lines
inline constexpr QRgb focus = 0x26244D7A;         // accent at 15 % opacity
inline constexpr QRgb tooltip = 0xFF0F1115;       // tooltips and snack bars
inline constexpr QRgb tooltipText = 0xFFF7F8FA;
inline constexpr QRgb snackAction = 0xFFB8D7FF;
inline constexpr QRgb coverBackground = 0xFF14171C;  // near-black behind covers
inline constexpr QRgb white = 0xFFFFFFFF;

// Qt style sheets take #AARRGGBB for colours with alpha.
inline QString css(QRgb c) { return QColor::fromRgba(c).name(QColor::HexArgb); }

}  // namespace vantelo::colors
