/*
 * Keeps the set of sources in use in this process under one mutex; acquire() waits until its
 * source has left the set, and release() takes it out.
 */
#include "device_gate.h"

#include <QSet>
#include <condition_variable>
#include <mutex>

namespace vantelo::camera {

namespace {
std::mutex gateMutex;
std::condition_variable gateReleased;
QSet<QString> heldSources;
}  // namespace

bool DeviceGate::acquire(const QString& source, std::chrono::milliseconds timeout) {
  std::unique_lock lock(gateMutex);
  if (!gateReleased.wait_for(lock, timeout, [&] { return !heldSources.contains(source); })) return false;
  heldSources.insert(source);
  return true;
}

void DeviceGate::release(const QString& source) {
  {
    std::lock_guard lock(gateMutex);
    heldSources.remove(source);
  }
  // Waiters for different sources share one condition, so all must wake to check their own.
  gateReleased.notify_all();
}

}  // namespace vantelo::camera
