// Opening the pack: the session from the pack, the reference video in the primary player, the
// relocation of a missing video, and the error page.

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/logging.h"
#include "core/ports/media_player_controller.h"
#include "core/ports/video_source_rejected.h"
#include "features/practice/presentation/screens/practice_messages.h"
#include "features/practice/presentation/screens/practice_screen.h"
#include "ui/widgets/va_buttons.h"
#include "ui/widgets/va_dialog.h"

namespace vantelo {

namespace {

bool fileExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

}  // namespace

QCoro::Task<void> PracticeScreen::_bootstrap(bool chooseFile) {
  if (_opening || !mounted()) co_return;
  QPointer<PracticeScreen> self(this);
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
  if (!self) co_return;  // the screen closed while opening
  _opening = false;
  rebuild();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> PracticeScreen::_openPractice(bool chooseFile) {
  QPointer<PracticeScreen> self(this);
  // The pack must still be in the library.
  std::optional<DancePack> pack = _services.packById ? _services.packById(_config.packId) : std::nullopt;
  if (!pack) {
    _openError = QString::fromUtf8("找不到这个舞段");
    rebuild();
    co_return;
  }
  // The session starts from what the pack stored.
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
  // Takes and the comparison are opened by the follow and compare modes, not here.
  // The video of the pack as stored now.
  DancePack current = _services.packById(_config.packId).value_or(*pack);
  try {
    // A missing video is relocated first (or a new one chosen).
    if (chooseFile || !fileExists(current.activeVideoPath())) {
      const bool relocated = co_await _relocateMissingPackVideo(QString::fromUtf8(
          "请选择同一段示范视频。练习段和录像会保留；选择不同内容后，原起止点可能需要调整。"));
      if (!self) co_return;  // closed while the dialog or the picker was open
      if (!relocated) {
        _openError = QString::fromUtf8("尚未选择可用视频，请重新选择或稍后重试");
        rebuild();
        co_return;
      }
      current = _services.packById(_config.packId).value_or(current);
      _pack = current;
    }
    // Open the video in the primary player.
    _referencePath = current.activeVideoPath();
    try {
      co_await _primary->open(_referencePath);
    } catch (...) {
      logCaught(lcPractice, "opening the video");
      if (!self) co_return;  // closed while opening the video
      _openError = fileExists(_referencePath)
                       ? QString::fromUtf8(kPlayerCannotOpenFile)
                       : QString::fromUtf8("示范视频找不到了，请重新选择同一段视频。");
      rebuild();
      co_return;
    }
    if (!self) co_return;  // closed while opening the video
    // The player takes the stored sound and speed.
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
  } catch (...) {
    // Any other failure: the screen says it could not get ready.
    logCaught(lcPractice, "preparing the practice");
    if (!self) co_return;
    _openError = QString::fromUtf8("练习未能就绪，请重试或返回练习库。");
    rebuild();
  }
}

QCoro::Task<bool> PracticeScreen::_relocateMissingPackVideo(QString message) {
  if (!_services.relocateMainVideo || !mounted()) co_return false;
  QPointer<PracticeScreen> self(this);
  auto* body = new QLabel(message);
  body->setWordWrap(true);
  auto* dialog = new VaDialog(QString::fromUtf8("重新定位示范视频"), body,
                              {VaDialog::actionButton(QString::fromUtf8("取消"), false),
                               VaDialog::actionButton(QString::fromUtf8("选择文件"), true, "filled")},
                              520);
  const QVariant confirmed = co_await showVaDialog(this, dialog);
  if (!self || !confirmed.toBool()) co_return false;  // cancelled, or the screen closed meanwhile
  try {
    std::optional<QString> path;
    if (_services.pickPracticeVideo) path = co_await _services.pickPracticeVideo(this);
    if (!self || !path || path->isEmpty()) co_return false;  // nothing chosen, or the screen closed
    DancePack relocated = co_await _services.relocateMainVideo(_config.packId, *path);
    if (!self) co_return false;  // closed while copying the new video
    _pack = relocated;
    _referencePath = relocated.activeVideoPath();
    rebuild();
    co_return true;
  } catch (...) {
    if (self) _flashAb(QString::fromUtf8("重新定位失败：") + errorText(std::current_exception()));
  }
  co_return false;
}

QWidget* PracticeScreen::_practiceError() {
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* page = new QWidget;
  auto* outer = new QVBoxLayout(page);
  outer->addStretch();
  auto* column = new QWidget(page);
  // As wide as the page allows up to 480: a column placed by alignment would get its preferred
  // width but the height the page's full width needs, cutting off lines of the wrapped message.
  column->setMaximumWidth(480);
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* layout = new QVBoxLayout(column);
  layout->setSpacing(12);
  auto* icon = new QLabel(QString::fromUtf8("🎞"), column);
  icon->setAlignment(Qt::AlignCenter);
  icon->setStyleSheet(QStringLiteral("font-size:40px;"));
  auto* title = new QLabel(QString::fromUtf8("暂时无法开始练习"), column);
  title->setObjectName(QStringLiteral("practice_error_title"));
  title->setAlignment(Qt::AlignCenter);
  title->setStyleSheet(QStringLiteral("font-size:20px;font-weight:600;"));
  auto* message = new QLabel(_openError.value_or(QString()), column);
  message->setObjectName(QStringLiteral("practice_error_message"));
  message->setWordWrap(true);
  message->setAlignment(Qt::AlignCenter);
  auto* kept = new QLabel(QString::fromUtf8("已有练习记录和录像仍保留。"), column);
  kept->setAlignment(Qt::AlignCenter);
  layout->addWidget(icon);
  layout->addWidget(title);
  layout->addWidget(message);
  layout->addWidget(kept);

  auto* retry = makeFilledButton(QString::fromUtf8("重试打开"), column);
  retry->setObjectName(QStringLiteral("practice_retry"));
  retry->setEnabled(!_opening);
  connect(retry, &QPushButton::clicked, this, [this] { runDetached(_bootstrap()); });
  layout->addWidget(retry);
  if (_pack) {
    auto* choose = makeOutlinedButton(QString::fromUtf8("重新选择示范视频"), column);
    choose->setObjectName(QStringLiteral("practice_choose_video"));
    choose->setEnabled(!_opening);
    connect(choose, &QPushButton::clicked, this, [this] { runDetached(_bootstrap(true)); });
    layout->addWidget(choose);
  }
  auto* back = makeTextButton(QString::fromUtf8("返回练习库"), column);
  back->setObjectName(QStringLiteral("practice_back_to_library"));
  connect(back, &QPushButton::clicked, this, [this] { runDetached(_leavePractice()); });
  layout->addWidget(back);

  auto* centred = new QHBoxLayout;
  centred->addStretch();
  centred->addWidget(column, 1);
  centred->addStretch();
  outer->addLayout(centred);
  outer->addStretch();
  scroll->setWidget(page);
  return scroll;
}

}  // namespace vantelo
