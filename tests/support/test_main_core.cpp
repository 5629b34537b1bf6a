#include <QCoreApplication>
#include <clocale>
#include <gtest/gtest.h>

#include "support/test_support.h"

int main(int argc, char** argv) {
  // Before anything else: no test may see the user's own home.
  vantelo::test::isolateHome();
  QCoreApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
