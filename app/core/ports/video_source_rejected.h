#pragma once

#include "core/errors.h"

namespace vantelo {

// The player component opened the file but cannot play it. A bad-state error, so callers that
// only know StateError still catch it, while callers that care can tell it from other failures.
class VideoSourceRejected : public StateError {
 public:
  using StateError::StateError;
};

}  // namespace vantelo
