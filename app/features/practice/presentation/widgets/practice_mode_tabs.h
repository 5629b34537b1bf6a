#pragma once

// The practice mode tabs ("单练", "并排", and "跟拍" once follow mode is there), placed among the
// app bar's actions; each reports the mode it stands for.

class QWidget;

namespace vantelo {

class PracticeIntents;
struct PracticeState;

QWidget* buildPracticeModeTabs(PracticeIntents* intents, const PracticeState& state, QWidget* parent);
// An app bar made by buildPracticeAppBar with the mode tabs: among its actions while the window
// is at least 700 wide, below that in a horizontally scrollable row of height 56 under the bar.
// Answers the bar itself when there is only one mode.
QWidget* withPracticeModeTabs(QWidget* appBar, PracticeIntents* intents, const PracticeState& state, QWidget* parent);
// Puts the tabs where a window `width` wide shows them (on every resize).
void fitPracticeModeTabs(QWidget* barWithTabs, int width);

}  // namespace vantelo
