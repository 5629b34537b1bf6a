#pragma once

#include <QString>
#include <QVariant>
#include <exception>
#include <stdexcept>
#include <string>

namespace vantelo {

// Base of the system's own exceptions. what() returns the UTF-8 text form shown after
// "prefix：" in user messages; message() the plain message.
class VanteloError : public std::exception {
 public:
  explicit VanteloError(QString message) : _message(std::move(message)) {}
  const QString& message() const { return _message; }
  // The text form of the error as callers show it ("Bad state: …" for a StateError).
  virtual QString text() const { return _message; }
  const char* what() const noexcept override;

 private:
  QString _message;
  mutable std::string _what;
};

// A programming-state error: the repositories' Chinese messages travel in it.
class StateError : public VanteloError {
 public:
  using VanteloError::VanteloError;
  QString text() const override { return QStringLiteral("Bad state: ") + message(); }
};

// An invalid argument. `name` is the argument's name when one is given.
class ArgumentError : public VanteloError {
 public:
  explicit ArgumentError(QString message, QString name = {})
      : VanteloError(std::move(message)), _name(std::move(name)) {}
  const QString& name() const { return _name; }
  QString text() const override;

 private:
  QString _name;
};

// Input text or data of the wrong shape.
class FormatError : public VanteloError {
 public:
  using VanteloError::VanteloError;
  QString text() const override { return QStringLiteral("FormatException: ") + message(); }
};

// A value of the wrong JSON type while decoding a record.
class TypeError : public VanteloError {
 public:
  using VanteloError::VanteloError;
  QString text() const override { return QStringLiteral("TypeError: ") + message(); }
};

// A failed file-system operation; `path` is the file concerned (may be empty).
class FileSystemError : public VanteloError {
 public:
  explicit FileSystemError(QString message, QString path = {}, int osError = 0)
      : VanteloError(std::move(message)), _path(std::move(path)), _osError(osError) {}
  const QString& path() const { return _path; }
  int osError() const { return _osError; }
  QString text() const override;

 private:
  QString _path;
  int _osError;
};

// An error reply of a named channel.
class PlatformException : public VanteloError {
 public:
  PlatformException(QString code, QString message, QVariant details = {})
      : VanteloError(std::move(message)), _code(std::move(code)), _details(std::move(details)) {}
  const QString& code() const { return _code; }
  const QVariant& details() const { return _details; }
  QString text() const override;

 private:
  QString _code;
  QVariant _details;
};

// A channel without a handler, or a method the handler does not implement.
class MissingPluginException : public VanteloError {
 public:
  using VanteloError::VanteloError;
  QString text() const override { return QStringLiteral("MissingPluginException(") + message() + ")"; }
};

// The one error of the library backup: a user-facing message (shown as is) and a short code
// such as "busy" or "invalid_backup".
class LibraryBackupException : public VanteloError {
 public:
  LibraryBackupException(QString code, QString message) : VanteloError(std::move(message)), _code(std::move(code)) {}
  const QString& code() const { return _code; }

 private:
  QString _code;
};

// A library folder that cannot be used as it is (no home folder to hold it, a media folder
// that is a symbolic link): a short code and a message meant for the user, shown as is.
class StorageRootError : public VanteloError {
 public:
  StorageRootError(QString code, QString message) : VanteloError(std::move(message)), _code(std::move(code)) {}
  const QString& code() const { return _code; }

 private:
  QString _code;
};

// The text form of any exception, for "prefix：" + error messages.
QString errorText(const std::exception& error);
QString errorText(std::exception_ptr error);

// Throws a FileSystemError for the current errno.
[[noreturn]] void throwErrno(const QString& what, const QString& path);

}  // namespace vantelo
