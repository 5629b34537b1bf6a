#pragma once

// The backup page's own failure: less free space than an operation needs.

#include <QtGlobal>
#include <exception>

namespace vantelo {

class InsufficientSpaceError : public std::exception {
 public:
  InsufficientSpaceError(qint64 needed, qint64 available) : _needed(needed), _available(available) {}
  qint64 needed() const { return _needed; }
  qint64 available() const { return _available; }
  const char* what() const noexcept override { return "insufficient space"; }

 private:
  qint64 _needed;
  qint64 _available;
};

}  // namespace vantelo
