#pragma once

// The waveform section of the published practice state: the sound envelope of the video the
// primary shows (absent until it is made, and when it cannot be) and the positions of every
// eight-count's "1" on it (empty without a usable beat grid).

#include <QList>
#include <memory>

#include "features/practice/domain/entities/audio_envelope.h"

namespace vantelo {

struct PracticeWaveformState {
  std::shared_ptr<const AudioEnvelope> envelope;
  QList<qint64> countOneMs;
};

}  // namespace vantelo
