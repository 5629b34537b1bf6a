#pragma once

// "串段练习": the set-up sheet of a training run. It lists the eligible slots as checkbox rows
// and offers repeats, the rest between repeats and the progressive speed switch; "保存并开始串练"
// closes it with the new plan.

#include <QList>
#include <QSet>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

#include "features/media_library/domain/entities/practice_slot.h"
#include "features/media_library/domain/entities/training_plan.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace vantelo {

class TrainingPlanSheet : public QWidget {
  Q_OBJECT

 public:
  TrainingPlanSheet(QList<PracticeSlot> eligible, std::optional<TrainingPlan> stored, QWidget* parent = nullptr);

  // The plan of the current choices; none when no eligible slot is selected.
  std::optional<TrainingPlan> plan() const;

  const QSet<QString>& selected() const { return _selected; }
  QList<QCheckBox*> slotRows() const { return _rows; }
  QComboBox* repeatsBox() const { return _repeatsBox; }
  QComboBox* restBox() const { return _restBox; }
  QCheckBox* increaseSwitch() const { return _increaseBox; }
  QPushButton* startButton() const { return _start; }
  QPushButton* cancelButton() const { return _cancel; }

 private:
  void updateStart();

  QList<PracticeSlot> _eligible;
  QSet<QString> _selected;
  int _repeats;
  int _rest;
  bool _increase;
  QList<QCheckBox*> _rows;
  QComboBox* _repeatsBox;
  QComboBox* _restBox;
  QCheckBox* _increaseBox;
  QPushButton* _start;
  QPushButton* _cancel;
};

// Opens the sheet in a panel over `context` (80 % of the window's height) and awaits the plan.
QCoro::Task<std::optional<TrainingPlan>> showTrainingPlanSheet(QWidget* context, QList<PracticeSlot> eligible,
                                                               std::optional<TrainingPlan> stored);

}  // namespace vantelo
