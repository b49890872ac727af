#include "platform/speck/speck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cryptopp/modes.h>
#include <cryptopp/speck.h>
#include <cstring>
#include <random>

#include "support/testutil.h"

namespace {

using zt::Bytes;

// One call shape for the five word sizes, so the tables below can run every
// parameter set through the same code. The round-key array is the real one
// of the word size, filled with 0xAA first so an untouched array shows.
struct Cipher {
  unsigned n;
  alignas(8) std::uint8_t keys[SPECK64_ROUNDKEYS * 8];

  explicit Cipher(unsigned bits) : n(bits) { std::memset(keys, 0xAA, sizeof keys); }

  std::int32_t expand(const std::uint8_t *key, std::uint32_t m) {
    switch (n) {
      case 16: return SPECK16_KeyExpansion(key, m, reinterpret_cast<std::uint16_t *>(keys));
      case 24: return SPECK24_KeyExpansion(key, m, reinterpret_cast<std::uint8_t(*)[3]>(keys));
      case 32: return SPECK32_KeyExpansion(key, m, reinterpret_cast<std::uint32_t *>(keys));
      case 48: return SPECK48_KeyExpansion(key, m, reinterpret_cast<std::uint16_t(*)[3]>(keys));
      default: return SPECK64_KeyExpansion(key, m, reinterpret_cast<std::uint64_t *>(keys));
    }
  }
  std::int32_t block(bool encrypt, const std::uint8_t *in, std::uint32_t m, std::uint8_t *out) const {
    switch (n) {
      case 16: {
        auto *k = reinterpret_cast<const std::uint16_t *>(keys);
        return encrypt ? SPECK16_Encryption(in, k, m, out) : SPECK16_Decryption(in, k, m, out);
      }
      case 24: {
        auto *k = reinterpret_cast<const std::uint8_t(*)[3]>(keys);
        return encrypt ? SPECK24_Encryption(in, k, m, out) : SPECK24_Decryption(in, k, m, out);
      }
      case 32: {
        auto *k = reinterpret_cast<const std::uint32_t *>(keys);
        return encrypt ? SPECK32_Encryption(in, k, m, out) : SPECK32_Decryption(in, k, m, out);
      }
      case 48: {
        auto *k = reinterpret_cast<const std::uint16_t(*)[3]>(keys);
        return encrypt ? SPECK48_Encryption(in, k, m, out) : SPECK48_Decryption(in, k, m, out);
      }
      default: {
        auto *k = reinterpret_cast<const std::uint64_t *>(keys);
        return encrypt ? SPECK64_Encryption(in, k, m, out) : SPECK64_Decryption(in, k, m, out);
      }
    }
  }
};

// The published vectors are written as words, most significant first; as
// byte strings they are the same hexadecimal read backwards.
Bytes paper(const char *hex) {
  Bytes b = zt::unhex(hex);
  std::reverse(b.begin(), b.end());
  return b;
}

struct Vector {
  unsigned n, m;
  const char *key, *plain, *cipher;
};

const Vector kPaperVectors[] = {
    {16, 4, "1918 1110 0908 0100", "6574 694c", "a868 42f2"},
    {24, 3, "121110 0a0908 020100", "20796c 6c6172", "c049a5 385adc"},
    {24, 4, "1a1918 121110 0a0908 020100", "6d2073 696874", "735e10 b6445d"},
    {32, 3, "13121110 0b0a0908 03020100", "74614620 736e6165", "9f7952ec 4175946c"},
    {32, 4, "1b1a1918 13121110 0b0a0908 03020100", "3b726574 7475432d", "8c6fa548 454e028b"},
    {48, 2, "0d0c0b0a0908 050403020100", "65776f68202c 656761737520", "9e4d09ab7178 62bdde8f79aa"},
    {48, 3, "151413121110 0d0c0b0a0908 050403020100", "656d6974206e 69202c726576",
     "2bf31072228a 7ae440252ee6"},
    {64, 2, "0f0e0d0c0b0a0908 0706050403020100", "6c61766975716520 7469206564616d20",
     "a65d985179783265 7860fedf5c570d18"},
    {64, 3, "1716151413121110 0f0e0d0c0b0a0908 0706050403020100", "7261482066656968 43206f7420746e65",
     "1be4cf3a13135566 f9bc185de03c1886"},
    {64, 4, "1f1e1d1c1b1a1918 1716151413121110 0f0e0d0c0b0a0908 0706050403020100",
     "65736f6874206e49 202e72656e6f6f70", "4109010405c0f53e 4eeeb48d9c188f43"},
};

TEST(SpeckBlock, PaperVectorsAndRoundTrips) {
  std::mt19937 rng(7);
  for (const Vector &v : kPaperVectors) {
    SCOPED_TRACE(testing::Message() << "SPECK n=" << v.n << " m=" << v.m);
    const Bytes key = paper(v.key), plain = paper(v.plain), cipher = paper(v.cipher);
    ASSERT_EQ(key.size(), v.m * v.n / 8);
    Cipher c(v.n);
    ASSERT_EQ(c.expand(key.data(), v.m), 0);
    Bytes out(plain.size()), back(plain.size());
    ASSERT_EQ(c.block(true, plain.data(), v.m, out.data()), 0);
    EXPECT_EQ(zt::hex(out), zt::hex(cipher));
    ASSERT_EQ(c.block(false, cipher.data(), v.m, back.data()), 0);
    EXPECT_EQ(zt::hex(back), zt::hex(plain));

    // Random blocks with every bit position in play: decryption undoes
    // encryption (this is where a missing mask on 24/48-bit words shows).
    for (int i = 0; i < 200; ++i) {
      Bytes p(plain.size());
      for (auto &x : p) x = static_cast<std::uint8_t>(rng());
      const Bytes saved = p;
      ASSERT_EQ(c.block(true, p.data(), v.m, out.data()), 0);
      ASSERT_EQ(c.block(false, out.data(), v.m, back.data()), 0);
      ASSERT_EQ(back, saved);
      ASSERT_EQ(p, saved);  // the input block is left alone
    }
  }
}

// Crypto++ has SPECK-64 and SPECK-128 with the same byte order as ours. Its
// mode objects are used, since they go through its checked multi-block path.
TEST(SpeckBlock, AgreesWithCryptoppOnRandomKeysAndBlocks) {
  std::mt19937 rng(11);
  const struct { unsigned n, m; } sets[] = {{32, 3}, {32, 4}, {64, 2}, {64, 3}, {64, 4}};
  for (const auto &s : sets) {
    SCOPED_TRACE(testing::Message() << "n=" << s.n << " m=" << s.m);
    const std::size_t b = s.n / 4, blocks = 32;
    for (int trial = 0; trial < 20; ++trial) {
      Bytes key(s.m * s.n / 8), plain(b * blocks), ref(plain.size()), ours(plain.size());
      for (auto &x : key) x = static_cast<std::uint8_t>(rng());
      for (auto &x : plain) x = static_cast<std::uint8_t>(rng());
      if (s.n == 32) {
        CryptoPP::ECB_Mode<CryptoPP::SPECK64>::Encryption e(key.data(), key.size());
        e.ProcessData(ref.data(), plain.data(), plain.size());
      } else {
        CryptoPP::ECB_Mode<CryptoPP::SPECK128>::Encryption e(key.data(), key.size());
        e.ProcessData(ref.data(), plain.data(), plain.size());
      }
      Cipher c(s.n);
      ASSERT_EQ(c.expand(key.data(), s.m), 0);
      for (std::size_t k = 0; k < plain.size(); k += b) ASSERT_EQ(c.block(true, &plain[k], s.m, &ours[k]), 0);
      ASSERT_EQ(zt::hex(ours), zt::hex(ref));
    }
  }
}

TEST(SpeckBlock, RefusesOtherKeyLengthsBeforeTouchingAnything) {
  const struct { unsigned n; std::vector<unsigned> good; } sizes[] = {
      {16, {4}}, {24, {3, 4}}, {32, {3, 4}}, {48, {2, 3}}, {64, {2, 3, 4}}};
  std::uint8_t key[64] = {1, 2, 3}, block[16] = {4, 5, 6}, out[16];
  for (const auto &s : sizes) {
    for (unsigned m = 0; m <= 6; ++m) {
      SCOPED_TRACE(testing::Message() << "n=" << s.n << " m=" << m);
      Cipher c(s.n);
      const bool good = std::find(s.good.begin(), s.good.end(), m) != s.good.end();
      if (good) {
        EXPECT_EQ(c.expand(key, m), 0);
        continue;
      }
      EXPECT_EQ(c.expand(key, m), -604);
      EXPECT_TRUE(std::all_of(std::begin(c.keys), std::end(c.keys), [](std::uint8_t x) { return x == 0xAA; }));
      std::memset(out, 0x55, sizeof out);
      EXPECT_EQ(c.block(true, block, m, out), -604);
      EXPECT_EQ(c.block(false, block, m, out), -604);
      EXPECT_TRUE(std::all_of(std::begin(out), std::end(out), [](std::uint8_t x) { return x == 0x55; }));
    }
    Cipher c(s.n);
    EXPECT_EQ(c.expand(nullptr, s.good[0]), -601);
    EXPECT_EQ(c.block(true, nullptr, s.good[0], out), -601);
    EXPECT_EQ(c.block(false, block, s.good[0], nullptr), -601);
  }
}

}  // namespace
