/*
 * Shows eight count cells, optionally with a half-beat cell after each, under a header with title,
 * hint and chips. The strip keeps a copy of its model: setModel() ignores an equal one, rebuilds
 * the cells only when showAnd changes, and lets applyLook() bring texts, style sheet and
 * highlights up to date. Clicks do not touch the model; they call the actions given at
 * construction, and the look changes when a new model is set.
 */
#include "features/practice/presentation/widgets/eight_count_strip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/practice/presentation/widgets/eight_count_cell.h"
#include "ui/theme/vantelo_colors.h"

namespace vantelo {

namespace {

// Property key shared by buildCells(), styleCell() and highlighted(), kept in one place because a
// misspelt dynamic property would silently read as unset.
const char* const kHighlighted = "eightCountHighlighted";

// The small bordered chip of the header; without an action it is drawn muted.
QPushButton* navChip(const QString& text, const QString& tooltip, bool selected, bool enabled, QWidget* parent) {
  auto* chip = new QPushButton(text, parent);
  chip->setToolTip(tooltip);
  chip->setAccessibleName(text);
  chip->setCursor(Qt::PointingHandCursor);
  chip->setEnabled(enabled);
  const QString borderColour = selected ? colors::css(colors::accent) : colors::css(colors::outlineFine);
  const QString fill = selected ? colors::css(colors::selectedFill) : QStringLiteral("transparent");
  const QString ink = enabled ? colors::css(colors::ink) : QStringLiteral("#9aa1ab");
  chip->setStyleSheet(QStringLiteral("QPushButton{font-size:11px;font-weight:700;padding:2px 8px;border-radius:8px;"
                                     "border:1px solid %1;background:%2;color:%3;}")
                          .arg(borderColour, fill, ink));
  return chip;
}

// The cell draws its own look and fades between plain and highlighted; the property is what
// the strip (and its readers) take as the cell's state.
void styleCell(QPushButton* cell, bool on) {
  // An unset property also reads as false, so isValid() is needed to tell a cell that was never
  // marked from a plain one. New cells are marked false in buildCells(), which matches the plain
  // look they start with.
  if (cell->property(kHighlighted).isValid() && cell->property(kHighlighted).toBool() == on) return;
  cell->setProperty(kHighlighted, on);
  if (auto* counted = qobject_cast<EightCountCell*>(cell)) counted->setHighlighted(on);
}

// Each arg() fills the lowest marker still open, so the calls have to follow the numbers and not
// the order in the text: %3, the chip's ink, is used last but filled third. loopOn changes the
// frame and the title, showAnd only the chip.
QString stripSheet(bool loopOn, bool showAnd) {
  const QString accent = colors::css(colors::accent);
  return QStringLiteral(
             "#eight_count_strip{border:%1px solid %2;border-radius:12px;}"
             "#eight_count_title{font-weight:700;color:%4;}"
             "#eight_count_and_chip{font-size:11px;font-weight:700;padding:2px 8px;border-radius:8px;"
             "border:1px solid %5;background:%6;color:%3;}")
      .arg(loopOn ? 2 : 1)
      .arg(colors::css(loopOn ? colors::accent : colors::outlineFine))
      .arg(colors::css(colors::ink))
      .arg(loopOn ? accent : colors::css(colors::ink))
      .arg(colors::css(showAnd ? colors::accent : colors::outlineFine))
      .arg(showAnd ? colors::css(colors::selectedFill) : QStringLiteral("transparent"));
}

}  // namespace

EightCountStrip::EightCountStrip(EightCountStripModel model, EightCountStripActions actions, QWidget* parent)
    : QFrame(parent), _model(model), _actions(std::move(actions)) {
  setObjectName(QStringLiteral("eight_count_strip"));
  setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 8, 10, 8);
  column->setSpacing(6);
  auto* header = new QHBoxLayout;
  _title = new QLabel(this);
  _title->setObjectName(QStringLiteral("eight_count_title"));
  _hint = new QLabel(this);
  _hint->setStyleSheet(QStringLiteral("color:%1;font-size:12px;").arg(colors::css(colors::inkSecondary)));
  _hint->setMinimumWidth(0);
  // With its size hint ignored, a long hint is cut off instead of forcing the strip wider, and a
  // change of text does not shift the chips.
  _hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  header->addWidget(_title);
  header->addWidget(_hint, 1);
  _andChip = new QPushButton(QStringLiteral("an"), this);
  _andChip->setCursor(Qt::PointingHandCursor);
  _andChip->setObjectName(QStringLiteral("eight_count_and_chip"));
  connect(_andChip, &QPushButton::clicked, this, [this] {
    // Actions are optional, so each one is tested before it is called.
    if (_actions.onToggleAnd) _actions.onToggleAnd();
  });
  header->addWidget(_andChip);
  // One action is enough to create both chips: with only onNext given, the previous chip is there
  // too but disabled.
  if (_actions.onPrevious || _actions.onNext) {
    _previous = navChip(QStringLiteral("上8"), QStringLiteral("上一个 8 拍（,）"), false, bool(_actions.onPrevious),
                        this);
    _previous->setObjectName(QStringLiteral("eight_count_previous"));
    _next = navChip(QStringLiteral("下8"), QStringLiteral("下一个 8 拍（.）"), false, bool(_actions.onNext), this);
    _next->setObjectName(QStringLiteral("eight_count_next"));
    connect(_previous, &QPushButton::clicked, this, [this] {
      if (_actions.onPrevious) _actions.onPrevious();
    });
    connect(_next, &QPushButton::clicked, this, [this] {
      if (_actions.onNext) _actions.onNext();
    });
    header->addWidget(_previous);
    header->addWidget(_next);
  }
  column->addLayout(header);
  _cellsRow = new QWidget(this);
  _cellsRow->setFixedHeight(38);
  _cells = new QHBoxLayout(_cellsRow);
  _cells->setContentsMargins(0, 0, 0, 0);
  _cells->setSpacing(4);
  column->addWidget(_cellsRow);
  _unusable = new QLabel(QStringLiteral("点格需先有 BPM + 数拍的「1」"), this);
  _unusable->setStyleSheet(QStringLiteral("color:%1;font-size:11px;").arg(colors::css(colors::inkSecondary)));
  column->addWidget(_unusable);
  // The cells have to exist before applyLook(), which sets their highlights.
  buildCells();
  applyLook();
}

// Without a count this is a tip that depends on showAnd. With count 3 on the half beat it reads
// "当前：3 的 an", but with showAnd off the same moment reads "当前：第 3 拍".
QString EightCountStrip::hintText(const EightCountStripModel& m) {
  if (!m.currentCount) {
    return m.showAnd ? QStringLiteral("设 BPM + 数拍的「1」；点格跳拍；先听重拍再开 an")
                     : QStringLiteral("只显示 1–8 重拍（好卡点）。需要半拍再开「an」");
  }
  if (m.showAnd && m.onAnd)
    return QStringLiteral("当前：") + QString::number(*m.currentCount) + QStringLiteral(" 的 an");
  return QStringLiteral("当前：第 ") + QString::number(*m.currentCount) + QStringLiteral(" 拍");
}

// Follows the same half-beat rule as hintText(), but without a count it names the strip instead of
// giving a tip.
QString EightCountStrip::accessibleText(const EightCountStripModel& m) {
  if (!m.currentCount) return QStringLiteral("八拍数拍条");
  QString text = QStringLiteral("当前第 ") + QString::number(*m.currentCount) + QStringLiteral(" 拍");
  if (m.onAnd && m.showAnd) text += QStringLiteral(" an");
  return text;
}

// Accepts null, and a cell without the property counts as not highlighted. The answer is the
// target state, so it can be true while the cell is still fading in.
bool EightCountStrip::highlighted(const QPushButton* cell) { return cell && cell->property(kHighlighted).toBool(); }

void EightCountStrip::setModel(const EightCountStripModel& model) {
  if (model == _model) return;
  _model = model;
  // The new model has to be stored first, since buildCells() reads showAnd from it. A mere change
  // of count keeps the widgets, so a fade in progress can finish.
  if (_builtWithAnd != _model.showAnd) buildCells();
  applyLook();
}

void EightCountStrip::buildCells() {
  // takeAt() hands over the layout item but not its widget, so the two are released separately.
  // deleteLater() keeps a cell alive until control is back in the event loop, in case the rebuild
  // was reached from that cell's own click.
  while (QLayoutItem* item = _cells->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // The old cells still exist until they are deleted, so the lists are emptied now to keep
  // applyLook() away from them.
  _beatCells.clear();
  _andCells.clear();
  _builtWithAnd = _model.showAnd;
  for (int n = 1; n <= 8; ++n) {
    auto* beat = new EightCountCell(EightCountCell::Kind::beat, QString::number(n), _cellsRow);
    beat->setObjectName(QStringLiteral("eight_count_beat_%1").arg(n));
    beat->setAccessibleName(QStringLiteral("第 %1 拍").arg(n));
    beat->setFixedHeight(38);
    // The text width is ignored, so the stretch factors alone share out the row.
    beat->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    beat->setProperty("eightCountCell", QStringLiteral("beat"));
    beat->setProperty(kHighlighted, false);
    // n is captured by value, so each cell reports its own count from 1 to 8; the flag is false
    // for the beat and true for its half.
    connect(beat, &QPushButton::clicked, this, [this, n] {
      if (_actions.onCount) _actions.onCount(n, false);
    });
    // With half cells shown, a beat and its half share their width 5 to 3; without them the eight
    // beats are equally wide. Bottom alignment puts the 26 px halves on the same base as the 38 px
    // beats.
    _cells->addWidget(beat, _model.showAnd ? 5 : 1, Qt::AlignBottom);
    _beatCells.append(beat);
    if (_model.showAnd) {
      auto* half = new EightCountCell(EightCountCell::Kind::half, QStringLiteral("an"), _cellsRow);
      half->setObjectName(QStringLiteral("eight_count_and_%1").arg(n));
      half->setAccessibleName(QStringLiteral("%1 的 an").arg(n));
      half->setFixedHeight(26);
      half->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
      half->setProperty("eightCountCell", QStringLiteral("and"));
      half->setProperty(kHighlighted, false);
      connect(half, &QPushButton::clicked, this, [this, n] {
        if (_actions.onCount) _actions.onCount(n, true);
      });
      _cells->addWidget(half, 3, Qt::AlignBottom);
      _andCells.append(half);
    }
  }
}

void EightCountStrip::applyLook() {
  const EightCountStripModel& m = _model;
  const std::pair<bool, bool> sheetKey{m.loopOn, m.showAnd};
  // Setting a style sheet makes Qt restyle the strip and its children, so it is done only when one
  // of the two flags changes and not on every count.
  if (_sheetKey != sheetKey) {
    _sheetKey = sheetKey;
    setStyleSheet(stripSheet(m.loopOn, m.showAnd));
    _title->setText(m.loopOn ? QStringLiteral("数拍中") : QStringLiteral("数拍"));
    _andChip->setText(m.showAnd ? QStringLiteral("an开") : QStringLiteral("an"));
    _andChip->setToolTip(m.showAnd ? QStringLiteral("隐藏 an，只留重拍") : QStringLiteral("显示 an 弱拍（进阶）"));
  }
  const QString hint = hintText(m);
  if (_hint->text() != hint) _hint->setText(hint);
  setAccessibleName(accessibleText(m));
  for (int i = 0; i < _beatCells.size(); ++i) {
    // Index 0 holds count 1. Without a current count the comparison is false for all eight, which
    // clears every highlight.
    const int n = i + 1;
    const bool current = m.currentCount == n;
    // At most one cell of a pair is lit: count 3 on the half beat lights the third "an" cell and
    // not the 3. With showAnd off there is no half cell to take over, so the 3 stays lit through
    // the whole beat.
    styleCell(_beatCells[i], current && !(m.showAnd && m.onAnd));
    if (i < _andCells.size()) styleCell(_andCells[i], current && m.onAnd);
  }
  _unusable->setVisible(!m.canJump);
}

}  // namespace vantelo
