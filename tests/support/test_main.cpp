// The main of every test program: the tests run with a home of their own (see isolate_home).
#include <gtest/gtest.h>

#include "support/home.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  rg::test::isolate_home();
  return RUN_ALL_TESTS();
}
