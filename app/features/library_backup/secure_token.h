#pragma once

#include <QString>

namespace vantelo::backup {

// 16 bytes from the system's cryptographically secure random source, as 32 lowercase
// hexadecimal characters. Names the export's partial file and a restore's work folders.
QString secureToken();

// True when `text` is exactly 32 characters of 0–9 and a–f.
bool isToken(const QString& text);

}  // namespace vantelo::backup
