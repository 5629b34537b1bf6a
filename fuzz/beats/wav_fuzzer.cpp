// WAV bytes from outside (the host's extraction, or any file the command line is given): the
// parser and the analysis behind it must fail only with their own errors.
#include "core/errors.h"
#include "infrastructure/analysis/local_bpm_analyzer.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    vantelo::LocalBpmAnalyzer::_parseWavPcm16Mono(bytes);
    // Short analyses keep each run fast; the whole pipeline still runs on what parsed.
    const vantelo::Json result = vantelo::LocalBpmAnalyzer::analyzeWavBytes(bytes, 3.0);
    if (!result.contains("bpm")) __builtin_trap();
  } catch (const vantelo::StateError&) {
  }
  return 0;
}
