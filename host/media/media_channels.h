#pragma once

// The host's media channels. The composition root registers each, in the order of start-up,
// with its register function; tests call the handlers directly or through a registry.

#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

namespace vantelo {
class ChannelRegistry;
}

namespace vantelo::media {

inline const QString kBeatsChannel = QStringLiteral("vantelo/beats");
inline const QString kThumbnailsChannel = QStringLiteral("vantelo/thumbnails");

// "vantelo/beats": "extractWav" {"videoPath": text, "maxSec"?: number, "sampleRate"?: number}
// → the written WAV's path. Errors: "bad_args" ("videoPath required"), "extract_failed"
// (the extraction's message). The extraction runs on a worker; the reply comes back on the
// calling (UI) thread.
// "extractEnvelope" {"videoPath": text, "buckets"?: number 1 … 65536, 4000 when absent} → {"durationMs":
// integer, "peaks": bytes}: the whole sound track's lowest and highest sample per stretch, as
// little-endian signed 16-bit pairs (at most `buckets` of them). Errors: "bad_args",
// "extract_failed" (the decoding's message). Decoded on a worker, streaming.
QCoro::Task<QVariant> handleBeatsCall(QString method, QVariant arguments);
void registerBeatsChannel(ChannelRegistry& registry);

// "vantelo/thumbnails": "generateThumbnail" {"videoPath": text, "outputPath": text} → the
// output path as given. Errors: "bad_args" ("缺少视频或输出路径"), "thumbnail_failed" (the
// generation's message). The work runs on a worker; the reply comes back on the calling thread.
// "probeVideo" {"videoPath": text} → true when the file can be played as a video (it opens and
// one video frame decodes, within bounded reads and time). Errors: "bad_args" ("缺少视频路径"),
// "not_playable" (why not).
QCoro::Task<QVariant> handleThumbnailsCall(QString method, QVariant arguments);
void registerThumbnailsChannel(ChannelRegistry& registry);

}  // namespace vantelo::media
