// The centred scroll column of the form-like screens: capped at its width and centred in a wide
// window, the full width (less the margins) in a narrow one, and scrolling when taller.

#include "ui/widgets/scroll_column_page.h"

#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "shell_fixture.h"

using namespace vantelo;

namespace {

struct ColumnCase {
  const char* name;
  int windowWidth;
  ScrollColumnLook look;
  int expectedLeft;   // the column's x in the scroll body
  int expectedWidth;  // the column's width
};

void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.name; }

const ColumnCase kCases[] = {
    // 1280 wide, 880 column: (1280 - 880) / 2 on each side.
    {"wide_window_centres_the_column", 1280, {.maxWidth = 880, .spacing = 12}, 200, 880},
    // The outer margins come off the width first: (1000 - 40 - 720) / 2 + 20.
    {"outer_margins_then_centre", 1000, {.maxWidth = 720, .outerMargins = {20, 12, 20, 24}, .spacing = 14}, 140, 720},
    {"narrow_window_fills_between_the_margins", 500, {.maxWidth = 880, .outerMargins = {20, 8, 20, 28}}, 20, 460},
};

class ScrollColumnPageTest : public ::testing::TestWithParam<ColumnCase> {};

}  // namespace

TEST_P(ScrollColumnPageTest, ColumnIsCappedAndCentred) {
  const ColumnCase& c = GetParam();
  ScrollColumnPage page(c.look);
  page.columnLayout()->addWidget(new QLabel(QStringLiteral("内容"), page.column()));
  page.resize(c.windowWidth, 400);
  page.show();
  test::settle();
  EXPECT_EQ(page.widget()->property("vaKind").toString(), QStringLiteral("scrollBody"));
  EXPECT_EQ(page.column()->geometry().x(), c.expectedLeft);
  EXPECT_EQ(page.column()->width(), c.expectedWidth);
  EXPECT_EQ(page.columnLayout()->spacing(), c.look.spacing);
  EXPECT_EQ(page.columnLayout()->contentsMargins(), c.look.columnMargins);
  EXPECT_EQ(page.frameShape(), QFrame::NoFrame);
}

INSTANTIATE_TEST_SUITE_P(Looks, ScrollColumnPageTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScrollColumnPage, TallContentScrollsInsteadOfSqueezing) {
  ScrollColumnPage page({.maxWidth = 600, .spacing = 12});
  for (int i = 0; i < 40; ++i) {
    auto* item = new QLabel(QString::number(i), page.column());
    item->setMinimumHeight(40);
    page.columnLayout()->addWidget(item);
  }
  page.resize(800, 300);
  page.show();
  test::settle();
  EXPECT_GT(page.verticalScrollBar()->maximum(), 0);
  EXPECT_GE(page.column()->height(), 40 * 40);
}
