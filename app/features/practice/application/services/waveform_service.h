#pragma once

// The sound envelope the practice timeline draws under its slider. A video is decoded by the
// host once ("vantelo/beats" "extractEnvelope", on the host's worker) and its envelope kept in
// the library's cache; later openings of the same, unchanged video read the cache. Cache reads
// and writes run on a worker.

#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include "features/practice/domain/entities/audio_envelope.h"

namespace vantelo {

class ChannelRegistry;

inline constexpr int kWaveformBuckets = 4000;

// The envelope of `videoPath`. A cache that cannot be written is logged and the envelope still
// returned. Throws: StateError when the video is not a file, MissingPluginException without a
// host, PlatformException from the host's decoding, FormatError for a reply that is no envelope.
// `registry` must outlive the call.
QCoro::Task<AudioEnvelope> loadWaveform(ChannelRegistry* registry, QString libraryRoot, QString videoPath);

// The host's reply {"durationMs", "peaks"} as an envelope; FormatError when it is not one.
AudioEnvelope envelopeFromReply(const QVariant& reply);

}  // namespace vantelo
