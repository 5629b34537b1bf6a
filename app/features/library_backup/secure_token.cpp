/*
 * Makes random tokens and checks their form; both functions use lowercase hex, so isToken refuses
 * uppercase.
 */
#include "features/library_backup/secure_token.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace vantelo::backup {

QString secureToken() {
  unsigned char bytes[16];
  // Any result but 1 means the buffer may hold no random data, so no token is made from it.
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("secure random source unavailable");
  static constexpr char kHex[] = "0123456789abcdef";
  QString out;
  out.reserve(32);
  for (unsigned char b : bytes) {
    // High half first: 0x3F becomes "3f".
    out += QLatin1Char(kHex[b >> 4]);
    out += QLatin1Char(kHex[b & 0x0F]);
  }
  return out;
}

bool isToken(const QString& text) {
  if (text.size() != 32) return false;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f'))) return false;
  }
  return true;
}

}  // namespace vantelo::backup
