/*
 * Builds the content of two modal dialogs and hands each to the shared dialog route. The intro is
 * awaited, and the key of the pressed button becomes its answer. The progress dialog returns at
 * once with two closures, while a detached coroutine waits for its route to close. Those closures
 * are the caller's only hold on the dialog, and they watch its widgets through guarded pointers.
 */
#include "features/practice/presentation/widgets/beats_dialogs.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/async/run_detached.h"
#include "core/logging.h"
#include "ui/widgets/modal_route.h"
#include "ui/widgets/va_dialog.h"

namespace vantelo {

QCoro::Task<QString> showEightCountIntro(QWidget* context) {
  auto* text = new QLabel(QStringLiteral(
      "街舞按「8 拍」练：需要 BPM（歌有多快）+ 数拍口令里的「1」落在视频哪一秒。\n\n「1」= 口令 "
      "1-2-3-4-5-6-7-8 的起点，不是减一，也不是视频第 1 秒。\n不是换背景音乐。「导入节拍」可跳过手填 BPM。"));
  text->setWordWrap(true);
  text->setObjectName(QStringLiteral("eight_count_intro_text"));
  QList<QPushButton*> actions{
      VaDialog::actionButton(QStringLiteral("取消"), QStringLiteral("cancel")),
      VaDialog::actionButton(QStringLiteral("先设 BPM"), QStringLiteral("bpm")),
      VaDialog::actionButton(QStringLiteral("用当前位置当「1」"), QStringLiteral("count1"), "filled")};
  auto* dialog = new VaDialog(QStringLiteral("开启 8 拍循环"), text, actions, 520);
  dialog->setObjectName(QStringLiteral("eight_count_intro"));
  QCoro::Task<QVariant> shown = showVaDialog(context, dialog);
  const QVariant answer = co_await std::move(shown);
  // A dialog closed without an answer gives an invalid QVariant, whose string is empty.
  co_return answer.toString();
}

namespace {
// Drops the dialog's answer so that the wait can run detached as a Task<void>. The task is taken
// by value, so the coroutine's own frame keeps it alive.
QCoro::Task<void> awaitClosed(QCoro::Task<QVariant> shown) { co_await std::move(shown); }
}  // namespace

BeatsAnalysisProgress showBeatsAnalysisProgress(QWidget* context) {
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("beats_analysis_progress"));
  auto* column = new QVBoxLayout(content);
  auto* spinner = new QProgressBar(content);
  // Busy until the first report, then the share done.
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFormat(QStringLiteral("%p%"));
  spinner->setAccessibleName(QStringLiteral("正在分析视频节拍"));
  auto* label = new QLabel(QStringLiteral("正在分析视频节拍…\n抽音频估 BPM（约十几秒；不改数拍的「1」）"), content);
  label->setWordWrap(true);
  column->addWidget(spinner);
  column->addWidget(label);
  auto* dialog = new VaDialog(QString(), content, {}, 420, false);
  // The route exists once the call returns: the dialog waits for its close in the background.
  runDetached(awaitClosed(showVaDialog(context, dialog, false)), lcBeats, "the analysis progress dialog");
  // The caller may hold the closures longer than the dialog lives; these pointers turn null when
  // the widgets are deleted.
  QPointer<QWidget> guard(content);
  QPointer<QProgressBar> bar(spinner);
  BeatsAnalysisProgress progress;
  progress.close = [guard] {
    if (!guard) return;
    // Content that still exists may belong to a route already closed, so the closed state is
    // checked too.
    if (ModalRoute* route = ModalRoute::of(guard.data()); route && !route->isClosed()) route->closeWith();
  };
  progress.update = [bar](qint64 done, qint64 total) {
    // An unknown total would divide by zero; returning here also leaves the bar in its busy state.
    if (!bar || total <= 0) return;
    bar->setRange(0, 1000);
    bar->setTextVisible(true);
    // Progress is counted in thousandths: 3 of 8 gives 375. The clamp keeps a `done` beyond the
    // total at 1000.
    bar->setValue(int(std::clamp<qint64>(done * 1000 / total, 0, 1000)));
  };
  return progress;
}

}  // namespace vantelo
