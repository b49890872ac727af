// The older PBKDF2 against a Python model written from its definition (a
// 60-byte salt, the block index little-endian, the running value as the key
// of a keyed SHA-512 with a 64-byte pad), and its checks.
#include "hash/legacykdf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/testutil.h"

namespace {

using zt::Bytes;

Bytes Pattern(std::size_t n, unsigned mul) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * mul) % 255 + 1);  // never 0
  return b;
}

using zt::py_bytes;

std::vector<std::string> Oracle(const std::string &body) {
  return zt::python_lines("import sys\nexec(open(sys.argv[1]).read())\n" + body, {ZC_TEST_DATA_DIR "/pbkdf2_oracle.py"});
}

std::string Text(const Bytes &b) { return std::string(b.begin(), b.end()); }

TEST(LegacyKdf, KeyedStepMatchesTheModel) {
  const Bytes key = Pattern(64, 5);
  const std::size_t lengths[] = {0, 1, 63, 64, 65, 200};
  std::string body;
  for (std::size_t n : lengths) body += "print(keyed_sha512(" + py_bytes(Pattern(n, 3)) + ", " + py_bytes(key) + ").hex())\n";
  const auto expected = Oracle(body);
  ASSERT_EQ(expected.size(), std::size(lengths));
  for (std::size_t i = 0; i < std::size(lengths); ++i) {
    const std::string pass = Text(Pattern(lengths[i], 3));
    Bytes out(64);
    ASSERT_EQ(HMAC_SHA2_pbkdf2(pass.c_str(), key.data(), out.data()), 0);
    EXPECT_EQ(zt::hex(out), expected[i]) << lengths[i];
    // The output may be the key's own buffer.
    Bytes inPlace = key;
    ASSERT_EQ(HMAC_SHA2_pbkdf2(pass.c_str(), inPlace.data(), inPlace.data()), 0);
    EXPECT_EQ(inPlace, out);
  }
  Bytes out(64);
  EXPECT_EQ(HMAC_SHA2_pbkdf2(nullptr, key.data(), out.data()), -1101);
  EXPECT_EQ(HMAC_SHA2_pbkdf2("p", nullptr, out.data()), -1101);
  EXPECT_EQ(HMAC_SHA2_pbkdf2("p", key.data(), nullptr), -1101);
}

TEST(LegacyKdf, DerivationMatchesTheModel) {
  struct Case {
    std::size_t pass;
    std::uint32_t counter, outBits;
  };
  // Counter 0 gives zeros; one block and part of one (8, 200, 512 bits), two
  // blocks (520, 1000), passphrases empty and longer than the pad.
  const Case cases[] = {{8, 0, 256},  {8, 1, 512},    {0, 3, 200},   {100, 2, 520},
                        {64, 10, 1000}, {1, 1000, 8},   {129, 1, 1023}};
  const Bytes salt = Pattern(60, 11);
  std::string body;
  for (const Case &c : cases)
    body += "print(pbkdf2_old(" + py_bytes(Pattern(c.pass, 3)) + ", " + py_bytes(salt) + ", " + std::to_string(c.counter) +
            ", " + std::to_string(c.outBits) + ").hex())\n";
  const auto expected = Oracle(body);
  ASSERT_EQ(expected.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    const std::string pass = Text(Pattern(c.pass, 3));
    Bytes out(c.outBits / 8 + 1, 0xA5);
    ASSERT_EQ(PBKDF2_KeyDerivationFunction_OLD(pass.c_str(), salt.data(), c.counter, c.outBits, out.data()), 0);
    EXPECT_EQ(out.back(), 0xA5) << "written past the output";
    out.pop_back();
    EXPECT_EQ(zt::hex(out), expected[i]) << i;
  }
}

// Block 1 starts from the salt followed by 01 00 00 00.
TEST(LegacyKdf, FirstBlockIsKeyedWithTheLittleEndianIndex) {
  Bytes salt = Pattern(60, 11), k0 = salt;
  k0.insert(k0.end(), {1, 0, 0, 0});
  Bytes step(64), derived(64);
  ASSERT_EQ(HMAC_SHA2_pbkdf2("secret", k0.data(), step.data()), 0);
  ASSERT_EQ(PBKDF2_KeyDerivationFunction_OLD("secret", salt.data(), 1, 512, derived.data()), 0);
  EXPECT_EQ(derived, step);
}

TEST(LegacyKdf, ChecksAndEmptyOutputs) {
  const Bytes salt(60, 0);
  Bytes out(16, 0xA5);
  EXPECT_EQ(PBKDF2_KeyDerivationFunction_OLD(nullptr, salt.data(), 1, 128, out.data()), -1101);
  EXPECT_EQ(PBKDF2_KeyDerivationFunction_OLD("p", nullptr, 1, 128, out.data()), -1101);
  EXPECT_EQ(PBKDF2_KeyDerivationFunction_OLD("p", salt.data(), 1, 128, nullptr), -1101);
  EXPECT_EQ(PBKDF2_KeyDerivationFunction_OLD(nullptr, salt.data(), 1, 0, out.data()), -1101);  // NULL comes first
  EXPECT_EQ(PBKDF2_KeyDerivationFunction_OLD("p", salt.data(), 1, 0, out.data()), 0);
  EXPECT_EQ(PBKDF2_KeyDerivationFunction_OLD("p", salt.data(), 5, 7, out.data()), 0);  // one block, no whole byte
  EXPECT_EQ(out, Bytes(16, 0xA5));
  EXPECT_EQ(PBKDF2_KeyDerivationFunction_OLD("", salt.data(), 0, 128, out.data()), 0);
  EXPECT_EQ(out, Bytes(16, 0));
}

}  // namespace

extern "C" int kdf_c_check(void);

TEST(KdfHeaders, UsableFromC) { EXPECT_EQ(kdf_c_check(), 1); }
