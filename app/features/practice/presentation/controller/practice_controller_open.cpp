// Opening the pack: the session from the pack, the reference video in the primary player, and the
// relocation of a missing video.

#include <QFileInfo>
#include <QLabel>
#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/logging.h"
#include "core/ports/media_player_controller.h"
#include "core/ports/video_source_rejected.h"
#include "features/practice/presentation/controller/practice_controller.h"
#include "features/practice/presentation/screens/practice_messages.h"
#include "ui/widgets/va_dialog.h"

namespace vantelo {

namespace {

bool fileExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

}  // namespace

QCoro::Task<void> PracticeController::bootstrap(bool chooseFile) {
  if (_opening || !mounted()) co_return;
  QPointer<PracticeController> self(this);
  _opening = true;
  _ready = false;
  _openError.reset();
  rebuild();
  std::exception_ptr failure;
  try {
    co_await _openPractice(chooseFile);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;  // the workspace closed while opening
  _opening = false;
  rebuild();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> PracticeController::_openPractice(bool chooseFile) {
  QPointer<PracticeController> self(this);
  std::optional<DancePack> pack = _services.packById ? _services.packById(_config.packId) : std::nullopt;
  if (!pack) {
    _openError = QString::fromUtf8("找不到这个舞段");
    rebuild();
    co_return;
  }
  _vm.restoreFromPack(*pack, _config.resume);
  const PracticeSession restored = _vm.session();
  _pack = pack;
  _mirrorView = pack->mirrorDefault;
  // A stored offset that is not a number counts as none.
  _compareOffsetSec = std::isfinite(pack->compareOffsetSec) ? std::clamp(pack->compareOffsetSec, -2.0, 2.0) : 0.0;
  _compareListen = pack->compareListen == QLatin1String("right")  ? QString::fromLatin1("right")
                   : pack->compareListen == QLatin1String("mute") ? QString::fromLatin1("mute")
                                                                  : QString::fromLatin1("left");
  if (pack->muted) _compareListen = QString::fromLatin1("mute");
  rebuild();  // the app bar over the loading indicator shows the pack's title
  DancePack current = _services.packById(_config.packId).value_or(*pack);
  try {
    if (chooseFile || !fileExists(current.activeVideoPath())) {
      const bool relocated = co_await _relocateMissingPackVideo(
          QString::fromUtf8("请选择同一段示范视频。练习段和录像会保留；选择不同内容后，原起止点可能需要调整。"));
      if (!self) co_return;  // closed while the dialog or the picker was open
      if (!relocated) {
        _openError = QString::fromUtf8("尚未选择可用视频，请重新选择或稍后重试");
        rebuild();
        co_return;
      }
      current = _services.packById(_config.packId).value_or(current);
      _pack = current;
    }
    _referencePath = current.activeVideoPath();
    try {
      co_await _primary->open(_referencePath);
    } catch (...) {
      logCaught(lcPractice, "opening the video");
      if (!self) co_return;  // closed while opening the video
      _openError = fileExists(_referencePath) ? QString::fromUtf8(kPlayerCannotOpenFile)
                                              : QString::fromUtf8("示范视频找不到了，请重新选择同一段视频。");
      rebuild();
      co_return;
    }
    if (!self) co_return;  // closed while opening the video
    co_await _primary->setMuted(current.muted);
    if (!self) co_return;
    co_await _primary->setSpeed(restored.speed);
    if (!self) co_return;
    const qint64 durationMs = primaryDurationMs();
    const qint64 at = std::clamp<qint64>(restored.positionMs, 0, std::max<qint64>(0, durationMs));
    co_await _primary->seek(std::chrono::milliseconds(at));
    if (!self) co_return;
    co_await _primary->pause();
    if (!self) co_return;  // closed while positioning
    _ready = true;
    rebuild();
    startFollowOnOpen();
  } catch (...) {
    // Any other failure: the workspace says it could not get ready.
    logCaught(lcPractice, "preparing the practice");
    if (!self) co_return;
    _openError = QString::fromUtf8("练习未能就绪，请重试或返回练习库。");
    rebuild();
  }
}

QCoro::Task<bool> PracticeController::_relocateMissingPackVideo(QString message) {
  if (!_services.relocateMainVideo || !mounted() || !_dialogParent) co_return false;
  QPointer<PracticeController> self(this);
  auto* body = new QLabel(message);
  body->setWordWrap(true);
  auto* dialog = new VaDialog(QString::fromUtf8("重新定位示范视频"), body,
                              {VaDialog::actionButton(QString::fromUtf8("取消"), false),
                               VaDialog::actionButton(QString::fromUtf8("选择文件"), true, "filled")},
                              520);
  QCoro::Task<QVariant> shown = showVaDialog(_dialogParent.data(), dialog);
  const QVariant confirmed = co_await std::move(shown);
  if (!self || !confirmed.toBool()) co_return false;  // cancelled, or the workspace closed meanwhile
  try {
    std::optional<QString> path;
    if (_services.pickPracticeVideo) path = co_await _services.pickPracticeVideo(_dialogParent.data());
    if (!self || !path || path->isEmpty()) co_return false;  // nothing chosen, or the workspace closed
    DancePack relocated = co_await _services.relocateMainVideo(_config.packId, *path);
    if (!self) co_return false;  // closed while copying the new video
    _pack = relocated;
    _referencePath = relocated.activeVideoPath();
    rebuild();
    co_return true;
  } catch (...) {
    if (self) flash(QString::fromUtf8("重新定位失败：") + errorText(std::current_exception()));
  }
  co_return false;
}

}  // namespace vantelo
