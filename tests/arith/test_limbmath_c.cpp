/*
 * Runs a C-linkage check routine and expects it to return 1.
 */
#include <gtest/gtest.h>

extern "C" int limbmath_c_check(void);

TEST(LimbmathHeader, UsableFromC) { EXPECT_EQ(limbmath_c_check(), 1); }
