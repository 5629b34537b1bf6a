#pragma once

// The take history of a pack: every take with its recording details, the storage they use,
// deleting single takes, and picking one for comparison.

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "features/recording/domain/practice_take.h"

class QLabel;
class QVBoxLayout;

namespace vantelo {

// Answers whether the take was deleted (it asks for confirmation first).
using TakeDeleteAction = std::function<QCoro::Task<bool>(PracticeTake)>;
// The pack's take storage measured again and formatted (after a delete).
using TakeStorageText = std::function<QCoro::Task<QString>()>;

// "未微调" for 0, else "偏移 " + a sign for positive values + two decimals + "s".
QString takeOffsetText(double manualOffsetSec);
// "录像 " + (n − i) + " · " + the local creation time to the second.
QString takeRowTitle(int index, int count, const PracticeTake& take);
// Speed, start and alignment kind ("时间戳对齐" with a clock alignment, "估算对齐" without), or
// "旧录像 · …· 请手动校准" for a take whose alignment is not known.
QString takeRowSubtitle(const PracticeTake& take);
// The dialog form's height: 100 without takes, else 96 × n + 70 within 170..360.
int takeHistoryDialogHeight(int count);

class TakeHistoryBody : public QWidget {
  Q_OBJECT

 public:
  // `takes` newest first; `storageText` the pack's take storage already formatted.
  TakeHistoryBody(QList<PracticeTake> takes, QString storageText, TakeDeleteAction onDelete, bool desktopDialog,
                  QWidget* parent = nullptr);

  // Measures the storage again after each delete, so the summary line follows the list.
  void setStorageRefresh(TakeStorageText refresh) { _refreshStorage = std::move(refresh); }

  const QList<PracticeTake>& takes() const { return _takes; }
  bool busy() const { return _busy; }
  // The texts of the rows, top to bottom (title and subtitle).
  QStringList rowTitles() const;
  QString summaryLine() const;

  // Runs the delete action for row `index` (what its delete button does).
  QCoro::Task<void> deleteRow(int index);

 Q_SIGNALS:
  void chosen(vantelo::PracticeTake take);
  void busyChanged(bool busy);

 private:
  void rebuild();

  QList<PracticeTake> _takes;
  QString _storageText;
  TakeDeleteAction _onDelete;
  TakeStorageText _refreshStorage;
  bool _desktopDialog;
  bool _busy = false;
  QLabel* _summary;
  QWidget* _rows;
  QVBoxLayout* _rowsLayout;
};

// Shows the history (a 680-wide dialog titled "录像历史" with a "关闭" action on the desktop);
// answers the take picked for comparison, or none. While a delete runs, the sheet refuses to be
// dismissed (Escape, the barrier, "关闭"); it closes with no answer when `context` goes.
QCoro::Task<std::optional<PracticeTake>> showTakeHistorySheet(QWidget* context, TakeDeleteAction onDelete,
                                                              QString storageText, QList<PracticeTake> takes,
                                                              TakeStorageText refreshStorage = {});

}  // namespace vantelo
