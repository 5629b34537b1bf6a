#pragma once

// One capture of a device at a time in the process: a camera opened again right after the old
// one was destroyed waits here until the old capture thread has released the device, instead
// of failing with "device busy".

#include <QString>
#include <chrono>

namespace vantelo::camera {

class DeviceGate {
 public:
  // Blocks until `source` is free or `timeout` passed; true when it is now held by the caller.
  static bool acquire(const QString& source, std::chrono::milliseconds timeout);
  static void release(const QString& source);
};

}  // namespace vantelo::camera
