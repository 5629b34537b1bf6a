#pragma once

// The row of eight count cells (with the half-beat "an" cells when they are shown): it shows
// the count at the playback position, jumps to a count when a cell is tapped, toggles the half
// beats and moves one eight-count window back or forth. A pure display: the practice workspace
// holds the state and hands in a new model on every beats repaint.

#include <QFrame>
#include <QList>
#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QPushButton;
class QHBoxLayout;

namespace vantelo {

struct EightCountStripModel {
  std::optional<int> currentCount;  // 1..8
  bool onAnd = false;
  bool loopOn = false;
  bool showAnd = false;
  bool canJump = false;
  friend bool operator==(const EightCountStripModel&, const EightCountStripModel&) = default;
};

struct EightCountStripActions {
  std::function<void(int count, bool half)> onCount;
  // Absent: the "上8" / "下8" chips are not shown.
  std::function<void()> onPrevious;
  std::function<void()> onNext;
  std::function<void()> onToggleAnd;
};

class EightCountStrip : public QFrame {
  Q_OBJECT

 public:
  EightCountStrip(EightCountStripModel model, EightCountStripActions actions, QWidget* parent = nullptr);

  // Applies a new model; the cells are made again only when "an" is switched.
  void setModel(const EightCountStripModel& model);
  const EightCountStripModel& model() const { return _model; }

  // The header's hint line for a model (also its screen-reader text is derived from it).
  static QString hintText(const EightCountStripModel& model);
  static QString accessibleText(const EightCountStripModel& model);

  QLabel* titleLabel() const { return _title; }
  QLabel* hintLabel() const { return _hint; }
  QPushButton* andChip() const { return _andChip; }
  QPushButton* previousChip() const { return _previous; }
  QPushButton* nextChip() const { return _next; }
  QLabel* unusableLine() const { return _unusable; }
  // The beat cell of count n (1..8) and its "an" cell (null while "an" is hidden).
  QPushButton* beatCell(int n) const { return _beatCells.value(n - 1); }
  QPushButton* andCell(int n) const { return _andCells.value(n - 1); }
  // Whether a cell is drawn highlighted.
  static bool highlighted(const QPushButton* cell);

 private:
  void buildCells();
  void applyLook();

  EightCountStripModel _model;
  EightCountStripActions _actions;
  QLabel* _title;
  QLabel* _hint;
  QPushButton* _andChip;
  QPushButton* _previous = nullptr;
  QPushButton* _next = nullptr;
  QWidget* _cellsRow;
  QHBoxLayout* _cells;
  QLabel* _unusable;
  QList<QPushButton*> _beatCells;
  QList<QPushButton*> _andCells;
  std::optional<bool> _builtWithAnd;
  // (loop on, "an" shown) the strip's style sheet was made for.
  std::optional<std::pair<bool, bool>> _sheetKey;
};

}  // namespace vantelo
