#pragma once

// Estimates the tempo of a practice video on this machine: the host extracts the start of the
// sound track into a temporary WAV file (channel "vantelo/beats"), the analyzer runs on a worker
// thread, and the WAV file is deleted after every outcome.

#include "core/async/progress.h"
#include "core/json/json_io.h"

#include <QString>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace vantelo {

class ChannelRegistry;

class BeatAnalysisService {
 public:
  // `registry` must outlive every call. `extractTimeout` is the longest wait for the host's
  // extraction (75 s; tests pass less).
  explicit BeatAnalysisService(ChannelRegistry* registry,
                               std::chrono::milliseconds extractTimeout = std::chrono::seconds(75));

  // The beat-file map of the analysis, or a StateError with the user's message. `progress`
  // (optional) is told the thousandths done: the extraction, which the host reports only when
  // it ends, is the first tenth, the analysis the rest; it reaches its total only with the
  // result. Reports come from the worker's thread as well as from the caller's (ProgressRelay
  // brings them to a screen).
  QCoro::Task<Json> analyzeVideo(QString videoPath, ProgressSink progress = {}) const;

  static constexpr double kMaxSec = 90.0;
  static constexpr int kSampleRate = 22050;

 private:
  ChannelRegistry* _registry;
  std::chrono::milliseconds _extractTimeout;
};

}  // namespace vantelo
