/*
 * Ties the time inside a recorded file to the reference player's position through one pair of
 * matching instants. The constructor is the gate: fromJson only collects the fields and hands them
 * over, so stored data meets the same bounds and drift test as fresh data. offsetFor can therefore
 * divide by the speed without checking it again.
 */
#include "core/time/recording_alignment.h"

#include <cmath>

#include "core/errors.h"
#include "core/time/time_mapping.h"

namespace vantelo {

RecordingAlignment::RecordingAlignment(const RecordingAlignmentFields& f) : _f(f) {
  if (f.captureHostUs <= 0 || f.fileFirstFrameUs < 0 || f.sampleHostUs < f.captureHostUs ||
      !std::isfinite(f.referenceSpeed) || !(f.referenceSpeed > 0) || f.displayHostUs <= 0) {
    throw ArgumentError(QStringLiteral("Invalid recording clock correlation"));
  }
  // Both host times are positive, so their difference cannot overflow. The sums are checked: a
  // correlation whose arithmetic leaves the 64-bit range cannot have kept its timebase.
  const qint64 elapsed = f.sampleHostUs - f.captureHostUs;
  // With a capture position of 0, 1,000,000 µs elapsed at speed 0.5 predict 500,000. A sample at
  // 501,500 drifts by −1,500 and passes; one at 503,000 drifts by −3,000 and is refused.
  const qint64 advanced = roundHalfAwayFromZero(static_cast<double>(elapsed) * f.referenceSpeed);
  qint64 expected = 0;
  qint64 drift = 0;
  // When the addition overflows, the subtraction is skipped and drift stays 0, so the flag has to
  // be tested as well as the drift.
  const bool overflow = __builtin_add_overflow(f.referenceAtCaptureUs, advanced, &expected) ||
                        __builtin_sub_overflow(expected, f.sampleReferenceUs, &drift);
  if (overflow || drift > 2000 || drift < -2000) {
    throw ArgumentError(QStringLiteral("Reference timebase changed during correlation"));
  }
}

qint64 RecordingAlignment::offsetFor(qint64 referenceUs) const {
  // A position before the capture gives a negative delta, and the result is not clamped to the
  // first frame: first frame 40,000, speed 2 and delta −100,000 give −10,000.
  const qint64 delta = saturatingSub(referenceUs, _f.referenceAtCaptureUs);
  return saturatingAdd(_f.fileFirstFrameUs, roundHalfAwayFromZero(static_cast<double>(delta) / _f.referenceSpeed));
}

Json RecordingAlignment::toJson() const {
  Json j = jsonObject(10);
  j["version"] = 1;
  j["method"] = "avcapture-host-to-avplayer-timebase";
  j["captureHostUs"] = _f.captureHostUs;
  j["fileFirstFrameUs"] = _f.fileFirstFrameUs;
  j["referenceAtCaptureUs"] = _f.referenceAtCaptureUs;
  j["referenceSpeed"] = _f.referenceSpeed;
  j["sampleHostUs"] = _f.sampleHostUs;
  j["sampleReferenceUs"] = _f.sampleReferenceUs;
  j["displayPositionUs"] = _f.displayPositionUs;
  j["displayHostUs"] = _f.displayHostUs;
  return j;
}

RecordingAlignment RecordingAlignment::fromJson(const Json& object) {
  json::requireObject(object, "alignment");
  const Json* version = json::field(object, "version");
  // Compared as a double, so 1 and 1.0 are both accepted.
  if (!version || !version->is_number() || version->get<double>() != 1.0) {
    throw ArgumentError(QStringLiteral("Unknown recording clock version"));
  }
  RecordingAlignmentFields f;
  f.captureHostUs = json::reqInt(object, "captureHostUs");
  f.fileFirstFrameUs = json::reqInt(object, "fileFirstFrameUs");
  f.referenceAtCaptureUs = json::reqInt(object, "referenceAtCaptureUs");
  f.referenceSpeed = json::reqNumber(object, "referenceSpeed");
  f.sampleHostUs = json::reqInt(object, "sampleHostUs");
  f.sampleReferenceUs = json::reqInt(object, "sampleReferenceUs");
  f.displayPositionUs = json::reqInt(object, "displayPositionUs");
  f.displayHostUs = json::reqInt(object, "displayHostUs");
  return RecordingAlignment(f);
}

}  // namespace vantelo
