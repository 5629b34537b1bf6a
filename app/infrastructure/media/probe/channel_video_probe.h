#pragma once

// The video probe over the host's "vantelo/thumbnails" channel (method "probeVideo"), served by
// the media module beside the cover pictures, which decode the same way.

#include "core/ports/video_probe.h"

namespace vantelo {

class ChannelRegistry;

// `registry` must outlive the probe.
VideoProbe channelVideoProbe(ChannelRegistry* registry);

}  // namespace vantelo
