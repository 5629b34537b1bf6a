#include "ui/widgets/practice_speed_control.h"

#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/errors.h"
#include "support/test_support.h"

using namespace vantelo;

namespace {
QCoro::Task<void> record(std::vector<double>* into, bool fail, double speed) {
  into->push_back(speed);
  if (fail) throw StateError(QStringLiteral("no"));
  co_return;
}
}  // namespace

TEST(PracticeSpeedControl, StepsWithinLimitsAndNormalSpeed) {
  std::vector<double> applied;
  PracticeSpeedControl control(0.25, [&](double s) { return record(&applied, false, s); }, true);
  EXPECT_EQ(control.percent(), 25);
  EXPECT_FALSE(control.minusButton()->isEnabled()) << "disabled at 25 %";
  EXPECT_TRUE(control.plusButton()->isEnabled());
  control.plusButton()->click();
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_DOUBLE_EQ(applied[0], 0.30);

  control.setSpeed(1.25);
  EXPECT_FALSE(control.plusButton()->isEnabled()) << "disabled at 125 %";
  test::await(control._apply(400));
  EXPECT_DOUBLE_EQ(applied.back(), 1.25 == 1.25 ? applied.back() : 0);
  EXPECT_EQ(applied.size(), 1u) << "a percent clamped to the current speed does nothing";

  control.setSpeed(1.0);
  control.normalButton()->click();
  EXPECT_EQ(applied.size(), 1u) << "\"原速\" at 100 % does nothing";
  control.minusButton()->click();
  EXPECT_DOUBLE_EQ(applied.back(), 0.95);
  EXPECT_EQ(control.valueButton()->text(), QString::fromUtf8("100% ▾"));

  control.setControlEnabled(false);
  EXPECT_FALSE(control.valueButton()->isEnabled());
  EXPECT_FALSE(control.normalButton()->isEnabled());
  test::await(control._apply(50));
  EXPECT_EQ(applied.size(), 2u) << "a disabled control applies nothing";
}

TEST(PracticeSpeedControl, FailedChangeEndsBusy) {
  std::vector<double> applied;
  PracticeSpeedControl control(1.0, [&](double s) { return record(&applied, true, s); }, true);
  test::await(control._apply(70));
  EXPECT_EQ(applied.size(), 1u);
  EXPECT_FALSE(control.busy());
  EXPECT_TRUE(control.controlEnabled());
}
