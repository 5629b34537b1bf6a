// Follow mode in the workspace: its part, and the mode switch that enters and leaves it.

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "core/async/run_detached.h"
#include "core/logging.h"
#include "features/practice/presentation/controller/practice_compare.h"
#include "features/practice/presentation/controller/practice_controller.h"
#include "features/practice/presentation/controller/practice_follow.h"
#include "features/recording/presentation/widgets/follow_review_sheet.h"
#include "features/recording/presentation/widgets/take_history_sheet.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/va_dialog.h"

namespace vantelo {

namespace {

// "删除这条录像？": true only when "删除" was chosen.
QCoro::Task<bool> confirmTakeDelete(QWidget* context) {
  auto* text = new QLabel(QStringLiteral("仅删除本条跟拍录像，示范视频与其它录像保留。"));
  text->setWordWrap(true);
  text->setContentsMargins(24, 4, 24, 8);
  auto* remove = VaDialog::actionButton(QStringLiteral("删除"), true, "textWarning");
  remove->setObjectName(QStringLiteral("take_delete_confirm"));
  auto* dialog = new VaDialog(QStringLiteral("删除这条录像？"), text,
                              {VaDialog::actionButton(QStringLiteral("取消"), false), remove}, 520);
  dialog->setObjectName(QStringLiteral("take_delete_dialog"));
  QCoro::Task<QVariant> shown = showVaDialog(context, dialog);
  const QVariant result = co_await std::move(shown);
  co_return result.toBool();
}

// The take storage measured again, as the history's summary line writes it.
QCoro::Task<QString> formatMeasured(std::function<QCoro::Task<qint64>()> measure,
                                    std::function<QString(qint64)> format) {
  QCoro::Task<qint64> measured = measure();
  const qint64 bytes = co_await std::move(measured);
  co_return format(bytes);
}

const char* modeWord(PracticeMode mode) {
  switch (mode) {
    case PracticeMode::solo:
      return "solo";
    case PracticeMode::compare:
      return "compare";
    case PracticeMode::follow:
      return "follow";
  }
  return "?";
}

}  // namespace

void PracticeController::makeFollowPart() {
  if (!_services.takes) return;
  auto follow = std::make_unique<PracticeFollow>(*this, _services.takes, PracticeFollow::defaultCameraFolder());
  // A camera failure goes back to solo through the tabs' own switch.
  follow->setReturnToSolo([this] { runDetached(chooseMode(PracticeMode::solo), lcPractice, "back to solo"); });
  // Only a hidden or minimised window is in the background; a window that merely lost the
  // keyboard focus (a dialog, another window beside it) still records.
  follow->setResumed([this] {
    const Qt::ApplicationState state = QGuiApplication::applicationState();
    return !_inBackground && state != Qt::ApplicationHidden && state != Qt::ApplicationSuspended;
  });
  // "与参考对照" from the review or the history: out of follow mode through the tabs' switch (the
  // camera is released there), then the take on the right of the comparison.
  follow->setOpenComparison(
      [this](const PracticeTake& take) { runDetached(compareTake(take.id()), lcPractice, "compare a take"); });
  // A take deleted from the history leaves no comparison or ghost showing it.
  follow->setTakeDeleted(
      [this](const QString& takeId) { runDetached(takeDeleted(takeId), lcPractice, "drop a deleted take"); });
  std::function<QString(qint64)> format = _services.formatBytes;
  if (!format) format = [](qint64 bytes) { return QString::number(bytes) + QStringLiteral(" B"); };
  PracticeFollow::Sheets sheets;
  sheets.review = [](QWidget* context, QString path, bool canCompare) {
    return showFollowReviewSheet(context, std::move(path), canCompare);
  };
  sheets.history = [format](QWidget* context, TakeDeleteAction remove, qint64 bytes,
                            std::function<QCoro::Task<qint64>()> measure, QList<PracticeTake> takes) {
    TakeStorageText refresh = [format, measure]() { return formatMeasured(measure, format); };
    return showTakeHistorySheet(context, std::move(remove), format(bytes), std::move(takes), std::move(refresh));
  };
  sheets.confirmDelete = [](QWidget* context) { return confirmTakeDelete(context); };
  // The message stays with its action until the dancer dismisses it or chooses the action.
  sheets.snackWithAction = [this](QString message, QString action, std::function<void()> run) {
    if (!_dialogParent || !showSnackBar(_dialogParent.data(), message, 0, action, std::move(run)))
      qCWarning(lcPractice) << "no snack bar to offer" << action << "with" << message;
  };
  follow->setSheets(std::move(sheets));
  _followPart = follow.get();
  addPart(std::move(follow));
}

void PracticeController::startFollowOnOpen() {
  if (!_followPart) return;
  if (mode() == PracticeMode::follow) _followPart->enterFollowMode();
  runDetached(_followPart->loadTakes(), lcPractice, "loading the follow takes");
}

bool PracticeController::followBlocksLeaving() const { return _followPart && _followPart->blocksLeaving(); }

bool PracticeController::followHistoryBusy() const { return _followPart && _followPart->historyBusy(); }

QCoro::Task<void> PracticeController::chooseMode(PracticeMode next) {
  QPointer<PracticeController> self(this);
  const PracticeMode before = mode();
  if (next == before) co_return;
  if (followBlocksLeaving()) {
    flash(QStringLiteral("请先重试保存录像"));
    co_return;
  }
  // The camera's epoch moves before the switch, so that the follow stage is built once, with
  // one camera: a second one opened at once would find the device still held by the first.
  if (_followPart && next == PracticeMode::follow) _followPart->enterFollowMode();
  if (_comparePart) {
    co_await _comparePart->chooseMode(next);
    if (!self) co_return;  // the screen closed while the mode changed
  } else {
    _vm.setMode(next);
    rebuild();
  }
  const PracticeMode after = mode();
  qCDebug(lcPractice) << "practice mode:" << modeWord(before) << "->" << modeWord(after);
  if (!_followPart || after == before) co_return;
  if (before == PracticeMode::follow) _followPart->leaveFollowMode();
  if (after == PracticeMode::follow) {
    runDetached(_followPart->loadTakes(), lcPractice, "loading the follow takes");
  }
}

QCoro::Task<void> PracticeController::compareTake(QString takeId) {
  QPointer<PracticeController> self(this);
  QCoro::Task<void> toCompare = chooseMode(PracticeMode::compare);
  co_await std::move(toCompare);
  if (!self || !_comparePart || _vm.session().mode != PracticeMode::compare) co_return;
  QCoro::Task<void> open = _comparePart->openTakeComparison(std::move(takeId));
  co_await std::move(open);
}

}  // namespace vantelo
