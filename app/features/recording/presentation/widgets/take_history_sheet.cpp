/*
 * Lists saved takes, lets the user pick or delete one, and returns the picked take.
 * TakeHistoryBody keeps its own list and storage text, and rebuild() recreates the rows from them
 * after each change. deleteRow() holds _busy from before the delete until the storage has been
 * measured again; meanwhile the rows are disabled and busyChanged tells the surrounding dialog or
 * panel to stay open. showTakeHistorySheet() picks the dialog or the panel, receives the id of the
 * chosen take as the answer and looks it up in the list it was given.
 */
#include "features/recording/presentation/widgets/take_history_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/async/run_detached.h"
#include "core/logging.h"
#include "ui/widgets/modal_route.h"
#include "ui/widgets/va_dialog.h"
#include "ui/widgets/va_panel.h"

namespace vantelo {

QString takeOffsetText(double manualOffsetSec) {
  if (manualOffsetSec == 0.0) return QStringLiteral("未微调");
  // QString::number() writes a minus but no plus, so the plus is added by hand: 0.25 gives "+0.25"
  // and −0.1 gives "-0.10".
  return QStringLiteral("偏移 ") + (manualOffsetSec > 0 ? QStringLiteral("+") : QString()) +
         QString::number(manualOffsetSec, 'f', 2) + QStringLiteral("s");
}

QString takeRowTitle(int index, int count, const PracticeTake& take) {
  const DateTime local = DateTime::fromMicros(take.createdAt().microsSinceEpoch());
  QString when = local.toIso8601().replace(u'T', u' ');
  // Cuts off the fraction of the second. Without a dot indexOf() gives −1, and left() then returns
  // the whole string.
  when = when.left(when.indexOf(u'.'));
  // Numbers run downwards: with 3 takes, index 0 is number 3 and index 2 is number 1.
  return QStringLiteral("录像 ") + QString::number(count - index) + QStringLiteral(" · ") + when;
}

QString takeRowSubtitle(const PracticeTake& take) {
  const QString offset = takeOffsetText(take.manualOffsetSec());
  if (!take.alignmentKnown()) return QStringLiteral("旧录像 · ") + offset + QStringLiteral(" · 请手动校准");
  QString speed = QString::number(take.referenceSpeed(), 'g', QLocale::FloatingPointShortest);
  // The shortest form of 1.0 is "1", so ".0" is appended; 0.75 keeps its form, and so does a
  // number with an exponent.
  if (!speed.contains(u'.') && !speed.contains(u'e')) speed += QStringLiteral(".0");
  return speed + QStringLiteral("× · ") + QString::number(double(take.referenceStartMs()) / 1000.0, 'f', 1) +
         QStringLiteral("s 起 · ") + (take.alignment() ? QStringLiteral("时间戳对齐") : QStringLiteral("估算对齐")) +
         QStringLiteral(" · ") + offset;
}

// One take gives 166, raised to 170; three give 358; from four on the height stays at 360.
int takeHistoryDialogHeight(int count) { return count == 0 ? 100 : std::clamp(96 * count + 70, 170, 360); }

TakeHistoryBody::TakeHistoryBody(QList<PracticeTake> takes, QString storageText, TakeDeleteAction onDelete,
                                 bool desktopDialog, QWidget* parent)
    : QWidget(parent),
      _takes(std::move(takes)),
      _storageText(std::move(storageText)),
      _onDelete(std::move(onDelete)),
      _desktopDialog(desktopDialog) {
  setObjectName(QStringLiteral("takeHistoryBody"));
  auto* layout = new QVBoxLayout(this);
  if (!_desktopDialog) layout->addWidget(new QLabel(QStringLiteral("录像历史 · 选择一条与参考对照"), this));
  _summary = new QLabel(this);
  layout->addWidget(_summary);
  _rows = new QWidget(this);
  _rowsLayout = new QVBoxLayout(_rows);
  _rowsLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_rows, 1);
  rebuild();
}

QString TakeHistoryBody::summaryLine() const {
  return QStringLiteral("本舞段跟拍约占 ") + _storageText + QStringLiteral(" · 共 ") + QString::number(_takes.size()) +
         QStringLiteral(" 条");
}

QStringList TakeHistoryBody::rowTitles() const {
  QStringList titles;
  for (int i = 0; i < _takes.size(); ++i) titles << takeRowTitle(i, int(_takes.size()), _takes[i]);
  return titles;
}

void TakeHistoryBody::rebuild() {
  _summary->setText(summaryLine());
  // Later, not now: a row's own delete button may be the one whose click got here.
  while (QLayoutItem* item = _rowsLayout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  if (_takes.isEmpty()) {
    _rowsLayout->addWidget(new QLabel(QStringLiteral("还没有保存的录像"), _rows));
    return;
  }
  for (int i = 0; i < _takes.size(); ++i) {
    auto* row = new QPushButton(_rows);
    row->setObjectName(QStringLiteral("takeRow"));
    row->setFlat(true);
    row->setEnabled(!_busy);
    auto* rowLayout = new QHBoxLayout(row);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(takeRowTitle(i, int(_takes.size()), _takes[i]), row);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    texts->addWidget(title);
    texts->addWidget(new QLabel(takeRowSubtitle(_takes[i]), row));
    rowLayout->addLayout(texts, 1);
    auto* remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("takeDelete"));
    remove->setText(QStringLiteral("🗑"));
    remove->setToolTip(QStringLiteral("删除本条"));
    remove->setEnabled(!_busy);
    rowLayout->addWidget(remove);
    auto* compare = new QLabel(QStringLiteral("⇆"), row);
    rowLayout->addWidget(compare);
    // A push button sizes itself by its own text, and this one has none, so the height for the
    // labels inside must be set.
    row->setMinimumHeight(72);
    // The row keeps a copy for its click, while the delete handler keeps the index. That index
    // stays valid because the list changes only while _busy blocks further deletes, and a rebuild
    // follows before _busy rows become usable again.
    const PracticeTake take = _takes[i];
    connect(row, &QPushButton::clicked, this, [this, take] {
      if (!_busy) Q_EMIT chosen(take);
    });
    connect(remove, &QToolButton::clicked, this,
            [this, i] { runDetached(deleteRow(i), lcPractice, "deleting a take from the history"); });
    _rowsLayout->addWidget(row);
  }
  _rowsLayout->addStretch(1);
}

QCoro::Task<void> TakeHistoryBody::deleteRow(int index) {
  // Also turns away a second delete while one runs, and any delete when no action was given.
  if (_busy || index < 0 || index >= _takes.size() || !_onDelete) co_return;
  QPointer<TakeHistoryBody> self(this);
  const PracticeTake take = _takes[index];
  _busy = true;
  Q_EMIT busyChanged(true);
  rebuild();
  std::exception_ptr failure;
  bool deleted = false;
  try {
    // A local copy of the function keeps its captures alive during the await even if the widget,
    // and _onDelete with it, is destroyed.
    TakeDeleteAction action = _onDelete;
    deleted = co_await action(take);
  } catch (...) {
    failure = std::current_exception();
  }
  if (self && deleted) {
    // Removed by id, not by the index from before the await. A result of false or an exception
    // leaves the list as it was.
    _takes.erase(
        std::remove_if(_takes.begin(), _takes.end(), [&](const PracticeTake& t) { return t.id() == take.id(); }),
        _takes.end());
    if (_refreshStorage) {
      // The deleted take's bytes leave the summary line too; still busy until it is measured.
      try {
        TakeStorageText refresh = _refreshStorage;
        // The result goes into a local first, because the widget may have gone during the await.
        // If measuring throws, the old text stays and the delete still counts.
        const QString text = co_await refresh();
        if (self) _storageText = text;
      } catch (...) {
        logCaught(lcPractice, "measuring the take storage after a delete");
      }
    }
  }
  if (self) {
    _busy = false;
    Q_EMIT busyChanged(false);
    rebuild();
  }
  // Rethrown after the busy state is cleared, so a failed delete leaves the list usable and the
  // error still reaches the detached runner.
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<std::optional<PracticeTake>> showTakeHistorySheet(QWidget* context, TakeDeleteAction onDelete,
                                                              QString storageText, QList<PracticeTake> takes,
                                                              TakeStorageText refreshStorage) {
  const bool desktop = usesDesktopPanels(context);
  auto* body = new TakeHistoryBody(takes, storageText, onDelete, desktop);
  for (int i = 0; i < takes.size(); ++i) {
    qCDebug(lcPractice).noquote() << "take history row:" << takeRowTitle(i, int(takes.size()), takes[i]) << "|"
                                  << takeRowSubtitle(takes[i]);
  }
  body->setStorageRefresh(std::move(refreshStorage));
  QObject::connect(body, &TakeHistoryBody::chosen, body, [body](const PracticeTake& take) {
    if (ModalRoute* route = ModalRoute::of(body))
      route->closeWith(take.id());  // a take has no default value for a QVariant
  });
  // A dismissal while a delete runs would answer before the delete is done (and its list and
  // storage line were updated): it is refused until then.
  QObject::connect(body, &TakeHistoryBody::busyChanged, body, [body](bool busy) {
    ModalRoute* route = busy ? ModalRoute::of(body) : nullptr;
    // The guard asks busy() at each attempt, so it needn't be removed when the delete ends. A body
    // that no longer exists doesn't block closing.
    if (route) route->setWillPop([guard = QPointer<TakeHistoryBody>(body)] { return !guard || !guard->busy(); });
  });
  // The sheet belongs to the screen that opened it: it does not outlive it.
  QObject::connect(context, &QObject::destroyed, body, [body] {
    if (ModalRoute* route = ModalRoute::of(body)) route->closeWith();
  });
  QVariant answer;
  if (desktop) {
    body->setMinimumHeight(takeHistoryDialogHeight(int(takes.size())));
    // Closes with an empty answer, which turns into an empty id below and so means no choice.
    QPushButton* close = VaDialog::actionButton(QStringLiteral("关闭"), QVariant());
    QObject::connect(body, &TakeHistoryBody::busyChanged, close, [close](bool busy) { close->setEnabled(!busy); });
    auto* dialog = new VaDialog(QStringLiteral("录像历史"), body, {close}, 680);
    answer = co_await showVaDialog(context, dialog);
  } else {
    // Hands out the body built above, with its connections already made, so the builder must not
    // be used for a second panel.
    auto builder = [body]() -> QWidget* { return body; };
    VaPanelOptions options;
    options.isScrollControlled = true;
    options.maxHeightFactor = 0.65;
    answer = co_await showVaPanel(builder, context, options);
  }
  const QString chosenId = answer.toString();
  // Searches the caller's list, which deletes in the body don't change. An id that isn't found
  // gives nullopt, like a dismissal.
  for (const PracticeTake& take : takes) {
    if (!chosenId.isEmpty() && take.id() == chosenId) co_return take;
  }
  co_return std::nullopt;
}

}  // namespace vantelo
