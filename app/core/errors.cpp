/*
 * Builds the text forms of the error classes and turns a failed system call into an exception.
 * Both what() and errorText() go through the virtual text(), so a subclass sets its wording in one
 * place.
 */
#include "core/errors.h"

#include <cerrno>
#include <cstring>

namespace vantelo {

const char* VanteloError::what() const noexcept {
  try {
    // Kept in the object because the returned pointer must stay valid after the call; the next
    // what() replaces it.
    _what = text().toStdString();
  } catch (...) {
    return "error";
  }
  return _what.c_str();
}

QString ArgumentError::text() const {
  if (_name.isEmpty()) return QStringLiteral("Invalid argument(s): ") + message();
  return QStringLiteral("Invalid argument (") + _name + QStringLiteral("): ") + message();
}

QString FileSystemError::text() const {
  QString out = QStringLiteral("FileSystemException: ") + message();
  if (!_path.isEmpty()) out += QStringLiteral(", path = '") + _path + QStringLiteral("'");
  if (_osError != 0) {
    out += QStringLiteral(" (OS Error: ") + QString::fromLocal8Bit(std::strerror(_osError)) +
           QStringLiteral(", errno = ") + QString::number(_osError) + QStringLiteral(")");
  }
  return out;
}

QString PlatformException::text() const {
  return QStringLiteral("PlatformException(") + _code + QStringLiteral(", ") + message() + QStringLiteral(", ") +
         (_details.isValid() ? _details.toString() : QStringLiteral("null")) + QStringLiteral(", null)");
}

QString errorText(const std::exception& error) {
  // Taking text() directly spares a round trip through UTF-8.
  if (auto* own = dynamic_cast<const VanteloError*>(&error)) return own->text();
  return QString::fromUtf8(error.what());
}

QString errorText(std::exception_ptr error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return errorText(e);
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

void throwErrno(const QString& what, const QString& path) {
  // Saved first, since building the exception may allocate and change errno.
  const int err = errno;
  throw FileSystemError(what, path, err);
}

}  // namespace vantelo
