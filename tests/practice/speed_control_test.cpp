// The speed control as a view: what it draws from the look it is given, and which intent each
// of its buttons reports. The limits and the change itself are the speed part's (speed_part_test).

#include "ui/widgets/practice_speed_control.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vantelo;

// Three looks are set on one control in turn, so each call must also undo what the one before it
// switched off.
TEST(PracticeSpeedControl, DrawsThePercentAndWhichButtonsWork) {
  PracticeSpeedControl control;
  // The arguments are percent, busy, enabled, can slow down, can speed up.
  control.setLook(25, false, true, false, true);
  EXPECT_EQ(control.valueButton()->text(), QString::fromUtf8("25% ▾"));
  EXPECT_FALSE(control.minusButton()->isEnabled()) << "the owner said it cannot slow down";
  EXPECT_TRUE(control.plusButton()->isEnabled());
  EXPECT_TRUE(control.normalButton()->isEnabled());

  control.setLook(125, false, true, true, false);
  EXPECT_TRUE(control.minusButton()->isEnabled());
  EXPECT_FALSE(control.plusButton()->isEnabled());

  // Busy replaces the percent, so 70 appears nowhere. The accessible name says in words what the
  // bare "…" cannot.
  control.setLook(70, true, false, false, false);
  EXPECT_EQ(control.valueButton()->text(), QString::fromUtf8("…")) << "busy shows the spinner";
  EXPECT_EQ(control.valueButton()->accessibleName(), QString::fromUtf8("正在切换速度"));
  // The casts give the list one element type, which the loop needs to deduce it from buttons of
  // different classes.
  for (QAbstractButton* b :
       {static_cast<QAbstractButton*>(control.minusButton()), static_cast<QAbstractButton*>(control.plusButton()),
        static_cast<QAbstractButton*>(control.valueButton()), static_cast<QAbstractButton*>(control.normalButton())}) {
    EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
  }
}

TEST(PracticeSpeedControl, ButtonsReportTheirIntent) {
  PracticeSpeedControl control;
  // Everything is enabled and both directions are open, because click() on a disabled button would
  // report nothing.
  control.setLook(100, false, true, true, true);
  QSignalSpy stepped(&control, &PracticeSpeedControl::stepped);
  QSignalSpy normal(&control, &PracticeSpeedControl::normalChosen);
  control.minusButton()->click();
  control.plusButton()->click();
  control.normalButton()->click();
  // One signal serves both step buttons, and the sign of its argument tells them apart.
  ASSERT_EQ(stepped.size(), 2);
  EXPECT_EQ(stepped[0][0].toInt(), -1);
  EXPECT_EQ(stepped[1][0].toInt(), +1);
  EXPECT_EQ(normal.size(), 1);
}
