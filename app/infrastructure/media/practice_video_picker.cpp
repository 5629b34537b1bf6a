#include "infrastructure/media/practice_video_picker.h"

namespace vantelo {

QCoro::Task<std::optional<PickedFile>> pickPracticeVideo(FileDialogPort* dialogs, std::optional<QString> dialogTitle) {
  OpenFileRequest request;
  request.category = FileCategory::video;
  if (dialogTitle) request.title = *dialogTitle;
  co_return co_await dialogs->openFile(std::move(request));
}

}  // namespace vantelo
