// The self-tests notice a spoiled constant. This suite links a build of the
// unit with ZC_ECDSA_CORRUPT_CONSTANTS set (see ecdsa/curves.h):
//   variant 1: P-256's constant 2, the x of P-384's base point, a bit of
//              P-521's order;
//   variant 2: P-256's b, P-384's constant 1, the x of P-521's base point.
#include <gtest/gtest.h>

#include "ecdsa/primesign.h"

namespace {

TEST(EcdsaSelfTestsNotice, SpoiledConstants) {
  const int variant = ZC_CORRUPT_VARIANT;
  // Test_EC_Functions_ uses 2 (the halving in addition) and 1 (Z of affine
  // points), not b, G or n; Test_ECDSA_ uses all of them.
  EXPECT_EQ(Test_EC_Functions_p256(), variant == 1 ? -926 : 0);
  EXPECT_EQ(Test_EC_Functions_p384(), variant == 2 ? -926 : 0);
  EXPECT_EQ(Test_EC_Functions_p521(), 0);
  EXPECT_EQ(Test_ECDSA_p256(), -926);
  EXPECT_EQ(Test_ECDSA_p384(), -926);
  EXPECT_EQ(Test_ECDSA_p521(), -926);
}

}  // namespace
