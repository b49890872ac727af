// Random integers: lengths, byte order, failure paths.
#include <gtest/gtest.h>

#include <cstring>

#include "arith/bigint_core.h"
#include "arith/limbmath.h"
#include "limbmath_testing.h"

namespace {

using lt::same;

// Known bytes 01 02 03 ..., so the byte order shows.
std::int32_t counting_source(std::uint32_t len, std::uint8_t *buf) {
  for (std::uint32_t i = 0; i < len; ++i) buf[i] = static_cast<std::uint8_t>(i + 1);
  return 0;
}

// A device that fails after writing part of the buffer.
std::int32_t failing_source(std::uint32_t len, std::uint8_t *buf) {
  std::memset(buf, 0x5A, len / 2);
  return -12;
}

intbase32 old_record() {
  intbase32 a = lt::rec({11, 22, 33, 44, 55}, 5, true);
  return a;
}

TEST(LimbmathRandom, FillsTheNewLengthAndClearsAboveIt) {
  intbase32 a = old_record();
  ASSERT_EQ(zc::bignum::random_record(a, 3, counting_source), 0);
  EXPECT_TRUE(same(a, lt::rec({0x04030201, 0x08070605, 0x0C0B0A09}, 3, true)));

  a = old_record();
  ASSERT_EQ(zc::bignum::random_record(a, 7, counting_source), 0);
  EXPECT_EQ(a.length, 7u);
  EXPECT_EQ(a.tab[6], 0x1C1B1A19u);
  EXPECT_EQ(a.tab[7], 0u);
}

TEST(LimbmathRandom, FailuresLeaveTheWords) {
  // The device fails: the new length is set, the words below it are the old
  // ones, those above it are cleared.
  intbase32 a = old_record();
  EXPECT_EQ(zc::bignum::random_record(a, 3, failing_source), -12);
  EXPECT_TRUE(same(a, lt::rec({11, 22, 33}, 3, true)));

  // A length past the record is refused and changes nothing.
  a = old_record();
  EXPECT_EQ(Rand_intbase32(&a, INTBASE32_WORDS + 1), -12);
  EXPECT_TRUE(same(a, old_record()));
  EXPECT_EQ(Rand_intbase32(&a, 0xFFFFFFFFu), -12);
  EXPECT_TRUE(same(a, old_record()));
}

TEST(LimbmathRandom, DrawsFromTheDevice) {
  intbase32 a = old_record(), b = old_record();
  ASSERT_EQ(Rand_intbase32(&a, 4), 0);
  ASSERT_EQ(Rand_intbase32(&b, 4), 0);
  EXPECT_EQ(a.length, 4u);
  EXPECT_TRUE(a.negative);
  EXPECT_EQ(a.tab[4], 0u);
  // Two draws of 128 bits agree only by a failure of the source.
  EXPECT_NE(std::memcmp(a.tab, b.tab, 16), 0);

  ASSERT_EQ(Rand_intbase32(&a, 0), 0);
  EXPECT_TRUE(same(a, lt::rec({}, 0, true)));

  ASSERT_EQ(Rand_intbase32(&a, INTBASE32_WORDS), 0);
  EXPECT_EQ(a.length, std::uint32_t{INTBASE32_WORDS});
}

}  // namespace
