/*
 * Checks the constant-time helpers, the byte-order loads, stores and rotations, and FileReader
 * from the arith headers. ct_equal must catch a single flipped byte at any position, the select
 * and swap helpers must follow an all-ones or all-zero mask, and FileReader must hand back a file
 * in chunks until it reports zero.
 */
#include "arith/bytes.h"
#include "arith/fileio.h"
#include "arith/secure.h"

#include <gtest/gtest.h>

#include "support/testutil.h"

namespace {

TEST(Secure, CtEqualFindsADifferenceAnywhere) {
  std::uint8_t a[64], b[64];
  for (int i = 0; i < 64; ++i) a[i] = b[i] = static_cast<std::uint8_t>(i * 7);
  EXPECT_TRUE(zc::ct_equal(a, b, 64));
  EXPECT_TRUE(zc::ct_equal(a, b, 0));
  for (int i = 0; i < 64; ++i) {
    // Each pass flips one byte's top bit and restores it, so exactly one position differs per
    // check.
    b[i] ^= 0x80;
    EXPECT_FALSE(zc::ct_equal(a, b, 64)) << i;
    b[i] ^= 0x80;
  }
}

TEST(Secure, SelectAndSwapFollowTheMask) {
  EXPECT_EQ(zc::ct_select<std::uint32_t>(zc::ct_mask_nonzero(5), 1, 2), 1u);
  EXPECT_EQ(zc::ct_select<std::uint32_t>(zc::ct_mask_nonzero(0), 1, 2), 2u);
  EXPECT_EQ(zc::ct_mask_zero(0), 0xFFFFFFFFu);
  // Only bit 31 is set here, so the mask must depend on the high bit too.
  EXPECT_EQ(zc::ct_mask_zero(0x80000000u), 0u);
  std::uint32_t x[2] = {1, 2}, y[2] = {3, 4};
  zc::ct_swap<std::uint32_t>(0, x, y, 2);
  EXPECT_EQ(x[0], 1u);
  zc::ct_swap<std::uint32_t>(~0u, x, y, 2);
  EXPECT_EQ(x[0], 3u);
  EXPECT_EQ(y[1], 2u);
}

TEST(Bytes, LoadsAndStoresInBothOrders) {
  const std::uint8_t b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(zc::load_le32(b), 0x04030201u);
  EXPECT_EQ(zc::load_be32(b), 0x01020304u);
  EXPECT_EQ(zc::load_be64(b), 0x0102030405060708ull);
  std::uint8_t o[8];
  zc::store_be64(o, 0x0102030405060708ull);
  EXPECT_EQ(0, std::memcmp(o, b, 8));
  // Bit 31 wraps to bit 0 and bit 0 moves to bit 1, giving 3.
  EXPECT_EQ(zc::rotl32(0x80000001u, 1), 3u);
  EXPECT_EQ(zc::rotr64(1, 1), 0x8000000000000000ull);
}

TEST(FileReader, ReadsToEndAndRefusesDirectories) {
  zt::TempDir dir;
  zt::Bytes content(100000);
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 31);
  const std::string path = dir.write("f.bin", content);

  zc::FileReader r(path.c_str());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.size(), 100000);
  zt::Bytes got(65536);
  EXPECT_EQ(r.read_full(got.data(), got.size()), 65536);
  // 100000 bytes in 65536-byte reads: a full chunk, then the 34464 left, then 0 at end of file.
  EXPECT_EQ(r.read_full(got.data(), got.size()), 100000 - 65536);
  EXPECT_EQ(0, std::memcmp(got.data(), content.data() + 65536, 100000 - 65536));
  EXPECT_EQ(r.read_full(got.data(), got.size()), 0);

  EXPECT_FALSE(zc::FileReader(dir.path().c_str()).ok());
  EXPECT_FALSE(zc::FileReader(dir.file("missing").c_str()).ok());
  EXPECT_FALSE(zc::FileReader(nullptr).ok());
}

}  // namespace
