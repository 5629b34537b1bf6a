#include "infrastructure/media/practice_video_picker.h"

#include "core/errors.h"

namespace vantelo {

QCoro::Task<std::optional<PickedFile>> pickPracticeVideo(FileDialogPort* dialogs, std::optional<QString> dialogTitle) {
  // No dialog component registered: the same answer as a missing platform component.
  if (!dialogs) throw MissingPluginException(QStringLiteral("No file dialog component is registered"));
  OpenFileRequest request;
  request.category = FileCategory::video;
  if (dialogTitle) request.title = *dialogTitle;
  co_return co_await dialogs->openFile(std::move(request));
}

}  // namespace vantelo
