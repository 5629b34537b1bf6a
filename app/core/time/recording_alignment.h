#pragma once

// A recording clock alignment: timestamps that correlate the camera's capture clock with the
// reference player's timebase, all in microseconds. Only differences of the host times enter any
// check or computation, so rebasing the three host times by one amount keeps it valid and its
// mapping unchanged. Always valid once built.

#include "core/json/json_io.h"

namespace vantelo {

struct RecordingAlignmentFields {
  qint64 captureHostUs = 0;         // host clock time of the capture start (> 0)
  qint64 fileFirstFrameUs = 0;      // presentation time of the file's first frame (>= 0)
  qint64 referenceAtCaptureUs = 0;  // reference position at captureHostUs
  double referenceSpeed = 1.0;      // reference rate during recording (finite, > 0)
  qint64 sampleHostUs = 0;          // host time of a later correlation sample (>= captureHostUs)
  qint64 sampleReferenceUs = 0;     // reference position observed at sampleHostUs
  qint64 displayPositionUs = 0;     // a displayed reference position (stored only)
  qint64 displayHostUs = 0;         // host time of that display (> 0)

  friend bool operator==(const RecordingAlignmentFields&, const RecordingAlignmentFields&) = default;
};

class RecordingAlignment {
 public:
  // Fails with ArgumentError("Invalid recording clock correlation") on a bound above, then with
  // ArgumentError("Reference timebase changed during correlation") when the sample drifts from
  // the capture correlation by more than 2000 µs:
  //   drift = referenceAtCaptureUs + round((sampleHostUs − captureHostUs) × referenceSpeed)
  //           − sampleReferenceUs.
  explicit RecordingAlignment(const RecordingAlignmentFields& fields);

  const RecordingAlignmentFields& fields() const { return _f; }
  qint64 captureHostUs() const { return _f.captureHostUs; }
  qint64 fileFirstFrameUs() const { return _f.fileFirstFrameUs; }
  qint64 referenceAtCaptureUs() const { return _f.referenceAtCaptureUs; }
  double referenceSpeed() const { return _f.referenceSpeed; }
  qint64 sampleHostUs() const { return _f.sampleHostUs; }
  qint64 sampleReferenceUs() const { return _f.sampleReferenceUs; }
  qint64 displayPositionUs() const { return _f.displayPositionUs; }
  qint64 displayHostUs() const { return _f.displayHostUs; }

  // The file time at which the reference was at referenceUs:
  // fileFirstFrameUs + round((referenceUs − referenceAtCaptureUs) ÷ referenceSpeed).
  qint64 offsetFor(qint64 referenceUs) const;

  // {"version":1,"method":"avcapture-host-to-avplayer-timebase", then the eight fields in order}
  Json toJson() const;
  // "version" must equal 1 (else ArgumentError("Unknown recording clock version")); "method" is
  // not read; every other key is required (integers; referenceSpeed any number).
  static RecordingAlignment fromJson(const Json& object);

  friend bool operator==(const RecordingAlignment&, const RecordingAlignment&) = default;

 private:
  RecordingAlignmentFields _f;
};

}  // namespace vantelo
