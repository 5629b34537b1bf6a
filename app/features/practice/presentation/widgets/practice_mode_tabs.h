#pragma once

// The practice mode tabs ("单练", "并排", and "跟拍" once follow mode is there), placed among the
// app bar's actions; each reports the mode it stands for.

class QWidget;

namespace vantelo {

class PracticeIntents;
struct PracticeState;

QWidget* buildPracticeModeTabs(PracticeIntents* intents, const PracticeState& state, QWidget* parent);
// Appends the tabs to an app bar made by buildPracticeAppBar.
void addPracticeModeTabs(QWidget* appBar, PracticeIntents* intents, const PracticeState& state);

}  // namespace vantelo
