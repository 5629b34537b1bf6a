#pragma once

// Follow mode's controls under the stage: the notice line, the selfie mirror switch, the record
// button, the take history and the review of the last recording.

#include <QWidget>

class QLabel;
class QPushButton;

namespace vantelo {

class PracticeIntents;
struct PracticeFollowState;

// Puts the "录像历史" button among the actions of an app bar made by buildPracticeAppBar (before
// its last action), when the workspace has follow mode.
void addPracticeTakeHistoryAction(QWidget* appBar, PracticeIntents* intents, const PracticeFollowState& state);

class PracticeFollowControls : public QWidget {
  Q_OBJECT

 public:
  PracticeFollowControls(PracticeIntents* intents, const PracticeFollowState& state, QWidget* parent = nullptr);

  void refresh(const PracticeFollowState& state);

  QLabel* notice() const { return _notice; }
  QPushButton* mirrorButton() const { return _mirror; }
  QPushButton* recordButton() const { return _record; }
  QPushButton* historyButton() const { return _history; }
  QPushButton* reviewButton() const { return _review; }

 private:
  QLabel* _notice;
  QPushButton* _mirror;
  QPushButton* _record;
  QPushButton* _history;
  QPushButton* _review;
};

}  // namespace vantelo
