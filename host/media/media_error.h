#pragma once

#include <QString>
#include <stdexcept>

namespace vantelo::media {

// A failure of a media service. `domain` names the service and `code` is its numbered
// condition; failures passed on from FFmpeg or the file system carry domain "FFmpeg" or
// "FileSystem" and code 0. `message` is the human-readable description sent to the caller.
class MediaError : public std::runtime_error {
 public:
  MediaError(QString domain, int code, QString message)
      : std::runtime_error(message.toStdString()),
        _domain(std::move(domain)),
        _code(code),
        _message(std::move(message)) {}
  const QString& domain() const { return _domain; }
  int code() const { return _code; }
  const QString& message() const { return _message; }

 private:
  QString _domain;
  int _code;
  QString _message;
};

// Passes an FFmpeg error code on, with FFmpeg's own description as the message.
[[noreturn]] void throwFfmpegError(int code);

}  // namespace vantelo::media
