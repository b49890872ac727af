/*
 * Passes only when the C-linked edwards_c_check returns 1.
 */
#include <gtest/gtest.h>

extern "C" int edwards_c_check(void);

TEST(EdwardsHeaders, UsableFromC) { EXPECT_EQ(edwards_c_check(), 1); }
