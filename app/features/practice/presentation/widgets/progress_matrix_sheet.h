#pragma once

// "练过标记（段 × 速度）": a grid of the pack's slots (or the one whole-video row "整段") against
// the practice speeds, where each cell shows and cycles whether that stretch was practised ("练")
// or passed ("过") at that speed. The sheet keeps its own copy of the pack and replaces it with
// the answer of every tap.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

#include "features/media_library/domain/entities/dance_pack.h"

class QGridLayout;
class QPushButton;

namespace vantelo {

// The speeds of the matrix, in column order.
inline const QList<double> kProgressMatrixSpeeds{0.5, 0.75, 0.9, 1.0};
// The row of a pack without slots; marks made there are stored under its id.
inline constexpr char kWholePackSlotId[] = "__pack__";

struct ProgressMatrixRow {
  QString slotId;
  QString name;
  friend bool operator==(const ProgressMatrixRow&, const ProgressMatrixRow&) = default;
};

// One row per slot in stored order, or the single row "整段" when the pack has none.
QList<ProgressMatrixRow> progressMatrixRows(const DancePack& pack);
// A column's header: the speed followed by "×", whole numbers without decimals ("1×", "0.75×").
QString progressSpeedHeader(double speed);
// A cell's text: "练" for practised, "过" for passed, "·" otherwise.
QString progressCellText(int level);

// Cycles the mark of (slot id, speed) and answers the pack as written.
using ProgressCycle = std::function<QCoro::Task<DancePack>(QString slotId, double speed)>;

class ProgressMatrixSheet : public QWidget {
  Q_OBJECT

 public:
  ProgressMatrixSheet(DancePack pack, QList<double> speeds, ProgressCycle cycle, QWidget* parent = nullptr);

  const DancePack& pack() const { return _pack; }
  // The cell of row `row` and column `column` (null outside the grid).
  QPushButton* cell(int row, int column) const;
  QPushButton* closeButton() const { return _close; }

  // A tap on a cell: cycles it and, while the sheet is still shown, takes the answered pack.
  // A failed write leaves the sheet's pack as it was (the failure is logged).
  QCoro::Task<void> tapCell(int row, int column);

 private:
  void fillCells();

  DancePack _pack;
  QList<double> _speeds;
  ProgressCycle _cycle;
  QList<ProgressMatrixRow> _rows;
  QList<QList<QPushButton*>> _cells;
  QPushButton* _close = nullptr;
};

// Opens the sheet in a scroll-controlled panel over `context` and completes when it closes.
QCoro::Task<void> showProgressMatrixSheet(QWidget* context, ProgressCycle cycle, DancePack pack);

}  // namespace vantelo
