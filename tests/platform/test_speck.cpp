#include "platform/speck/speck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cryptopp/modes.h>
#include <cryptopp/speck.h>
#include <cstring>
#include <random>

#include "platform/speck/speck_blocks.h"
#include "speck/speck_paths.h"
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
  // `count` blocks in one call of the many-block form.
  std::int32_t run(bool encrypt, const std::uint8_t *in, std::uint32_t m, std::uint8_t *out, std::size_t count) const {
    switch (n) {
      case 16: return zc::speck::ecb_blocks(encrypt, reinterpret_cast<const std::uint16_t *>(keys), m, in, out, count);
      case 24:
        return zc::speck::ecb_blocks(encrypt, reinterpret_cast<const std::uint8_t(*)[3]>(keys), m, in, out, count);
      case 32: return zc::speck::ecb_blocks(encrypt, reinterpret_cast<const std::uint32_t *>(keys), m, in, out, count);
      case 48:
        return zc::speck::ecb_blocks(encrypt, reinterpret_cast<const std::uint16_t(*)[3]>(keys), m, in, out, count);
      default: return zc::speck::ecb_blocks(encrypt, reinterpret_cast<const std::uint64_t *>(keys), m, in, out, count);
    }
  }
};

Bytes random_bytes(std::size_t n, std::mt19937 &rng) {
  Bytes b(n);
  for (auto &x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

// The published vectors are written as words, most significant first; as
// byte strings they are the same hexadecimal read backwards.
Bytes paper(const char *hex) {
  Bytes b = zt::unhex(hex);
  std::reverse(b.begin(), b.end());
  return b;
}

struct Vector {
  unsigned n, m;
  Bytes key, plain, cipher;
};

std::vector<Vector> paper_vectors() {
  std::vector<Vector> out;
  for (auto &v : zt::read_vectors(ZC_TEST_DATA_DIR "/speck_vectors.txt")) {
    out.push_back({static_cast<unsigned>(std::stoul(v["N"])), static_cast<unsigned>(std::stoul(v["M"])),
                   paper(v["Key"].c_str()), paper(v["Plain"].c_str()), paper(v["Cipher"].c_str())});
  }
  return out;
}

// Every path: the one-block calls, and runs of many blocks in which each
// lane of every vector set holds a copy of the vector's block.
class SpeckPaths : public zt::CpuPathTest {};
ZT_INSTANTIATE_SPECK_PATHS(SpeckPaths);

TEST_P(SpeckPaths, PaperVectorsAndRoundTrips) {
  std::mt19937 rng(7);
  const auto vectors = paper_vectors();
  ASSERT_EQ(vectors.size(), 10u);
  for (const Vector &v : vectors) {
    SCOPED_TRACE(testing::Message() << "SPECK n=" << v.n << " m=" << v.m);
    const Bytes &key = v.key, &plain = v.plain, &cipher = v.cipher;
    ASSERT_EQ(key.size(), v.m * v.n / 8);
    Cipher c(v.n);
    ASSERT_EQ(c.expand(key.data(), v.m), 0);
    Bytes out(plain.size()), back(plain.size());
    ASSERT_EQ(c.block(true, plain.data(), v.m, out.data()), 0);
    EXPECT_EQ(zt::hex(out), zt::hex(cipher));
    ASSERT_EQ(c.block(false, cipher.data(), v.m, back.data()), 0);
    EXPECT_EQ(zt::hex(back), zt::hex(plain));

    constexpr std::size_t kCopies = 141;  // several groups of sets and a partial set for every layout
    Bytes run, expect;
    for (std::size_t i = 0; i < kCopies; ++i) {
      run.insert(run.end(), plain.begin(), plain.end());
      expect.insert(expect.end(), cipher.begin(), cipher.end());
    }
    ASSERT_EQ(c.run(true, run.data(), v.m, run.data(), kCopies), 0);
    EXPECT_EQ(zt::hex(run), zt::hex(expect));
    ASSERT_EQ(c.run(false, run.data(), v.m, run.data(), kCopies), 0);
    for (std::size_t i = 0; i < kCopies; ++i)
      ASSERT_EQ(zt::hex(&run[i * plain.size()], plain.size()), zt::hex(plain)) << "block " << i;

    // Random blocks with every bit position in play: decryption undoes
    // encryption (this is where a missing mask on 24/48-bit words shows).
    for (int i = 0; i < 200; ++i) {
      Bytes p = random_bytes(plain.size(), rng);
      const Bytes saved = p;
      ASSERT_EQ(c.block(true, p.data(), v.m, out.data()), 0);
      ASSERT_EQ(c.block(false, out.data(), v.m, back.data()), 0);
      ASSERT_EQ(back, saved);
      ASSERT_EQ(p, saved);  // the input block is left alone
    }
  }
}

// A run of distinct random blocks gives, block for block, what the one-block
// calls give, at counts below, on and around every set and group size
// (sets of 4 to 32 blocks, groups of three or four sets), out of place and
// in place, in both directions.
TEST_P(SpeckPaths, RunsEqualOneBlockCalls) {
  std::mt19937 rng(9);
  const struct { unsigned n, m; } sets[] = {{16, 4}, {24, 3}, {24, 4}, {32, 3}, {32, 4},
                                            {48, 2}, {48, 3}, {64, 2}, {64, 3}, {64, 4}};
  const std::size_t counts[] = {1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 24, 31, 32, 33, 47, 48, 49, 64, 96, 127, 128, 129, 389};
  for (const auto &s : sets) {
    const std::size_t b = s.n / 4;
    Cipher c(s.n);
    ASSERT_EQ(c.expand(random_bytes(s.m * s.n / 8, rng).data(), s.m), 0);
    for (std::size_t count : counts) {
      SCOPED_TRACE(testing::Message() << "n=" << s.n << " m=" << s.m << " blocks=" << count);
      const Bytes plain = random_bytes(count * b, rng);
      Bytes expect(plain.size()), back(plain.size());
      for (std::size_t k = 0; k < plain.size(); k += b) ASSERT_EQ(c.block(true, &plain[k], s.m, &expect[k]), 0);
      Bytes in = plain, out(plain.size() + 1, 0xEE);
      ASSERT_EQ(c.run(true, in.data(), s.m, out.data(), count), 0);
      EXPECT_EQ(in, plain);
      EXPECT_EQ(out.back(), 0xEE);  // nothing past the run
      out.pop_back();
      ASSERT_EQ(zt::hex(out), zt::hex(expect));
      ASSERT_EQ(c.run(false, out.data(), s.m, back.data(), count), 0);
      ASSERT_EQ(back, plain);
      ASSERT_EQ(c.run(true, in.data(), s.m, in.data(), count), 0);
      ASSERT_EQ(in, expect);
      ASSERT_EQ(c.run(false, in.data(), s.m, in.data(), count), 0);
      ASSERT_EQ(in, plain);
    }
  }
}

// The many-block form refuses what the one-block calls refuse, before it
// writes anything; an empty run makes no call and so returns 0.
TEST(SpeckBlock, RunsRefuseBadArgumentsFirst) {
  std::uint8_t key[32] = {1, 2, 3}, in[160] = {4, 5, 6}, out[160];
  for (unsigned n : {16u, 24u, 32u, 48u, 64u}) {
    SCOPED_TRACE(testing::Message() << "n=" << n);
    Cipher c(n);
    const std::uint32_t m = n == 48 ? 2 : n == 64 ? 2 : n == 16 ? 4 : 3;
    ASSERT_EQ(c.expand(key, m), 0);
    std::memset(out, 0x55, sizeof out);
    EXPECT_EQ(c.run(true, in, 7, out, 10), -604);
    EXPECT_EQ(c.run(false, in, 1, out, 10), -604);
    EXPECT_EQ(c.run(true, nullptr, m, out, 10), -601);
    EXPECT_EQ(c.run(false, in, m, nullptr, 10), -601);
    EXPECT_EQ(c.run(true, in, 7, out, 0), 0);
    EXPECT_TRUE(std::all_of(std::begin(out), std::end(out), [](std::uint8_t x) { return x == 0x55; }));
  }
}

// Crypto++ has SPECK-64 and SPECK-128 with the same byte order as ours. Its
// mode objects are used, since they go through its checked multi-block path.
// Both our forms are compared: one block per call and whole runs.
TEST_P(SpeckPaths, AgreesWithCryptoppOnRandomKeysAndBlocks) {
  std::mt19937 rng(11);
  const struct { unsigned n, m; } sets[] = {{32, 3}, {32, 4}, {64, 2}, {64, 3}, {64, 4}};
  for (const auto &s : sets) {
    SCOPED_TRACE(testing::Message() << "n=" << s.n << " m=" << s.m);
    const std::size_t b = s.n / 4;
    for (const std::size_t blocks : {32u, 203u}) {
      for (int trial = 0; trial < 10; ++trial) {
        const Bytes key = random_bytes(s.m * s.n / 8, rng), plain = random_bytes(b * blocks, rng);
        Bytes ref(plain.size()), ours(plain.size()), run(plain.size()), back(plain.size());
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
        ASSERT_EQ(c.run(true, plain.data(), s.m, run.data(), blocks), 0);
        ASSERT_EQ(zt::hex(run), zt::hex(ref));
        if (s.n == 32) {
          CryptoPP::ECB_Mode<CryptoPP::SPECK64>::Decryption d(key.data(), key.size());
          d.ProcessData(back.data(), ref.data(), ref.size());
        } else {
          CryptoPP::ECB_Mode<CryptoPP::SPECK128>::Decryption d(key.data(), key.size());
          d.ProcessData(back.data(), ref.data(), ref.size());
        }
        ASSERT_EQ(back, plain);
        ASSERT_EQ(c.run(false, ref.data(), s.m, back.data(), blocks), 0);
        ASSERT_EQ(back, plain);
      }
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
