#pragma once

// Whether a file picked as a video can be played, asked before the library takes it in. The host
// opens the file and decodes one video frame, on a worker, reading a bounded number of bytes in
// bounded time. The task completes when the file can be played and fails, with the reason as
// its text, when it cannot.

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace vantelo {

using VideoProbe = std::function<QCoro::Task<void>(QString path)>;

}  // namespace vantelo
