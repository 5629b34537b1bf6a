/*
 * Draws a grid of practice marks, slots down and speeds across, and lets a tap move one mark on.
 * The constructor lays out the buttons once and fillCells then paints them from the sheet's pack.
 * A tap runs tapCell, which awaits the cycle callback, swaps in the pack it answers and paints
 * again, so the marks shown come from a pack and are not counted up locally. Rows, speeds and
 * cells are matched by index, so their order has to stay the same after construction.
 */
#include "features/practice/presentation/widgets/progress_matrix_sheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "core/async/run_detached.h"
#include "core/errors.h"
#include "core/logging.h"
#include "ui/theme/vantelo_colors.h"
#include "ui/theme/vantelo_theme.h"
#include "ui/widgets/modal_route.h"
#include "ui/widgets/va_buttons.h"
#include "ui/widgets/va_panel.h"

namespace vantelo {

namespace {

constexpr int kNameWidth = 88;
// The height of a cell; its width is 20 more, so a cell is 64 by 44.
constexpr int kCellSize = 44;
// Light blue for practised, light amber for passed, grey for nothing yet.
constexpr QRgb kPractisedFill = 0xFFD6E6F7;
constexpr QRgb kPassedFill = 0xFFF6E2B3;
constexpr QRgb kNoneFill = 0xFFE6E8EC;

// Levels 1 and 2 have their own fill and any other value falls back to grey. The fill reaches the
// style sheet through QColor::name(), which gives #rrggbb and drops the alpha byte.
QString cellStyle(int level) {
  const QRgb fill = level == 1 ? kPractisedFill : (level == 2 ? kPassedFill : kNoneFill);
  return QStringLiteral(
             "QPushButton{min-height:0px;min-width:0px;border:1px solid %1;border-radius:0px;"
             "background:%2;color:%3;font-weight:600;}")
      .arg(colors::css(colors::outlineFine), QColor::fromRgba(fill).name(), colors::css(colors::ink));
}

// The header may grow with its text but is at least 32 high (44 - 12).
QLabel* headerCell(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setMinimumHeight(kCellSize - 12);
  label->setStyleSheet(
      QStringLiteral("border:1px solid %1;padding:2px 4px;font-weight:600;").arg(colors::css(colors::outlineFine)));
  return label;
}

}  // namespace

// The fallback row keeps the grid from being empty. Its id is used like a slot id, both to look up
// the level and to cycle the mark.
QList<ProgressMatrixRow> progressMatrixRows(const DancePack& pack) {
  QList<ProgressMatrixRow> rows;
  for (const PracticeSlot& slot : pack.slots) rows.append({slot.id, slot.name});
  if (rows.isEmpty()) rows.append({QString::fromLatin1(kWholePackSlotId), QStringLiteral("整段")});
  return rows;
}

QString progressSpeedHeader(double speed) {
  // The tolerance absorbs floating-point error: 0.9999999999 is 1e-10 away from 1 and still gives
  // "1×".
  if (std::abs(speed - std::round(speed)) < 1e-9)
    return QString::number(qint64(std::round(speed))) + QStringLiteral("×");
  // Six significant digits without trailing zeros hide the binary remainder of a double, so 0.9
  // reads "0.9×".
  return QString::number(speed, 'g', 6) + QStringLiteral("×");
}

QString progressCellText(int level) {
  if (level == 1) return QStringLiteral("练");
  if (level == 2) return QStringLiteral("过");
  return QStringLiteral("·");
}

// The cells are created without text or colour; fillCells runs last because it needs both _rows
// and _cells complete.
ProgressMatrixSheet::ProgressMatrixSheet(DancePack pack, QList<double> speeds, ProgressCycle cycle, QWidget* parent)
    : QWidget(parent), _pack(std::move(pack)), _speeds(std::move(speeds)), _cycle(std::move(cycle)) {
  setObjectName(QStringLiteral("progress_matrix_sheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 12, 20, 16);
  column->setSpacing(10);

  auto* header = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("练过标记（段 × 速度）"), this);
  setTextRole(title, "dialogTitle");
  header->addWidget(title, 1);
  _close = new QPushButton(QStringLiteral("✕"), this);
  _close->setObjectName(QStringLiteral("progress_matrix_close"));
  _close->setAccessibleName(QStringLiteral("关闭"));
  _close->setToolTip(QStringLiteral("关闭"));
  setThemeKind(_close, "text");
  // An auto-default button inside a QDialog can be triggered by Enter, so this is switched off
  // here and on each cell.
  _close->setAutoDefault(false);
  connect(_close, &QPushButton::clicked, this, [this] {
    // Outside a modal route there is nothing to close and the click has no effect.
    if (ModalRoute* route = ModalRoute::of(this)) route->closeWith({});
  });
  header->addWidget(_close);
  column->addLayout(header);

  auto* intro = new QLabel(
      QStringLiteral("可选备忘：点格子空→练过→过关。不打分、不上传，只帮你记「这段这倍速练了没」。"), this);
  intro->setWordWrap(true);
  intro->setStyleSheet(QStringLiteral("color:%1;").arg(colors::css(colors::inkSecondary)));
  column->addWidget(intro);

  // The table scrolls sideways when the speeds do not fit.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("progress_matrix_table"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // Made without a parent because setWidget below hands it to the scroll area, which then owns it.
  auto* table = new QWidget;
  table->setProperty("vaKind", QStringLiteral("scrollBody"));
  auto* grid = new QGridLayout(table);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  grid->addWidget(headerCell(QStringLiteral("段 \\ 速"), table), 0, 0);
  for (int c = 0; c < _speeds.size(); ++c)
    grid->addWidget(headerCell(progressSpeedHeader(_speeds[c]), table), 0, c + 1);
  // The rows are taken once, from the first pack. Packs answered later change the marks but
  // neither add, remove nor rename a row.
  _rows = progressMatrixRows(_pack);
  for (int r = 0; r < _rows.size(); ++r) {
    auto* name = new QLabel(_rows[r].name, table);
    name->setFixedWidth(kNameWidth);
    name->setWordWrap(true);
    // At most two lines; a longer name is cut with an ellipsis.
    const QFontMetrics metrics(name->font());
    // The width allowed is that of two lines: (88 - 8) * 2 = 160 pixels, where the 8 is the 4
    // pixel padding on both sides.
    const QString elided = metrics.elidedText(_rows[r].name, Qt::ElideRight, (kNameWidth - 8) * 2);
    name->setText(elided);
    name->setMaximumHeight(metrics.lineSpacing() * 2 + 8);
    // The tooltip keeps the full name, since the label may now hold a shortened one.
    name->setToolTip(_rows[r].name);
    name->setStyleSheet(QStringLiteral("border:1px solid %1;padding:2px 4px;").arg(colors::css(colors::outlineFine)));
    grid->addWidget(name, r + 1, 0);
    QList<QPushButton*> cells;
    for (int c = 0; c < _speeds.size(); ++c) {
      auto* cell = new QPushButton(table);
      cell->setObjectName(QStringLiteral("progress_cell_%1_%2").arg(r).arg(c));
      cell->setFixedSize(kCellSize + 20, kCellSize);
      cell->setAutoDefault(false);
      cell->setCursor(Qt::PointingHandCursor);
      // The indexes are captured by value and stay valid because rows and speeds do not change
      // after construction. A click handler cannot await, so the task is handed to runDetached.
      connect(cell, &QPushButton::clicked, this,
              [this, r, c] { runDetached(tapCell(r, c), lcPractice, "cycling a progress mark"); });
      grid->addWidget(cell, r + 1, c + 1);
      cells.append(cell);
    }
    _cells.append(cells);
  }
  // The spare column and row after the last cell take up the free space, so the cells stay packed
  // at the top left. With four speeds, columns 0 to 4 are in use and column 5 stretches.
  grid->setColumnStretch(_speeds.size() + 1, 1);
  grid->setRowStretch(_rows.size() + 1, 1);
  scroll->setWidget(table);
  column->addWidget(scroll, 1);

  auto* legend = new QLabel(QStringLiteral("图例：灰=未练 · 雾蓝=练过 · 琥珀=过关"), this);
  legend->setObjectName(QStringLiteral("progress_matrix_legend"));
  legend->setStyleSheet(QStringLiteral("color:%1;").arg(colors::css(colors::inkSecondary)));
  column->addWidget(legend);
  fillCells();
}

QPushButton* ProgressMatrixSheet::cell(int row, int column) const {
  if (row < 0 || row >= _cells.size() || column < 0 || column >= _cells[row].size()) return nullptr;
  return _cells[row][column];
}

// Repaints the existing buttons in place from _pack, looking each level up by slot id and speed.
// It has to run after each change of _pack, or the grid shows old marks.
void ProgressMatrixSheet::fillCells() {
  for (int r = 0; r < _cells.size(); ++r) {
    for (int c = 0; c < _cells[r].size(); ++c) {
      const int level = _pack.progressLevel(_rows[r].slotId, _speeds[c]);
      QPushButton* cell = _cells[r][c];
      cell->setText(progressCellText(level));
      cell->setProperty("level", level);
      cell->setStyleSheet(cellStyle(level));
      // Gives the cell its row and column in words, for example "整段 0.75× 练", since the visible
      // text is just the mark.
      cell->setAccessibleName(_rows[r].name + QStringLiteral(" ") + progressSpeedHeader(_speeds[c]) +
                              QStringLiteral(" ") + progressCellText(level));
    }
  }
}

QCoro::Task<void> ProgressMatrixSheet::tapCell(int row, int column) {
  // The sheet can be destroyed while the callback is awaited. This pointer lives in the
  // coroutine's own frame, so it can be checked afterwards without touching the sheet.
  QPointer<ProgressMatrixSheet> self(this);
  if (!_cycle || row < 0 || row >= _rows.size() || column < 0 || column >= _speeds.size()) co_return;
  QCoro::Task<DancePack> cycle = _cycle(_rows[row].slotId, _speeds[column]);
  DancePack answered = co_await std::move(cycle);
  if (!self) co_return;  // the sheet closed while the mark was written
  // If the await throws, these lines are skipped and both pack and grid stay as they were.
  _pack = std::move(answered);
  fillCells();
}

QCoro::Task<void> showProgressMatrixSheet(QWidget* context, ProgressCycle cycle, DancePack pack) {
  VaPanelOptions options;
  options.isScrollControlled = true;
  options.topCornerRadius = 12;
  // The builder owns its copies of the callback and the pack, and copies them again into the sheet
  // it makes, so it does not depend on this function's parameters.
  std::function<QWidget*()> builder = [cycle = std::move(cycle), pack = std::move(pack)] {
    return new ProgressMatrixSheet(pack, kProgressMatrixSpeeds, cycle);
  };
  QCoro::Task<QVariant> shown = showVaPanel(std::move(builder), context, options);
  // The panel's result is dropped: marks are written tap by tap through the callback, so closing
  // has nothing to hand back.
  co_await std::move(shown);
}

}  // namespace vantelo
