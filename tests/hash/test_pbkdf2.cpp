// PBKDF2 against RFC 7914's PBKDF2-HMAC-SHA256 vectors, hashlib.pbkdf2_hmac
// over SHA-2 and SHA-3 (on every SHA-2 compression path), a Python model of
// the SHAKE128 HMAC for the other sizes, and its order of checks.
#include "hash/pbkdf2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cpu_paths.h"
#include "support/testutil.h"

namespace {

using zt::Bytes;

Bytes Pattern(std::size_t n, unsigned mul) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * mul + 3);
  return b;
}

using zt::py_bytes;

std::vector<std::string> Oracle(const std::string &body) {
  return zt::python_lines("import sys\nexec(open(sys.argv[1]).read())\n" + body, {ZC_TEST_DATA_DIR "/pbkdf2_oracle.py"});
}

// Runs the derivation into a buffer one byte larger than the output and
// checks that the byte behind it is never written.
struct Result {
  int32_t code;
  Bytes out;
};
Result Derive(const Bytes &pass, const Bytes &salt, std::uint32_t counter, hashFunctions h, int32_t hashBits,
              std::uint32_t outBits) {
  Bytes out(outBits / 8 + 1, 0xA5);
  static const std::uint8_t kEmpty = 0;  // an empty passphrase, not a NULL one
  const int32_t code = PBKDF2_KeyDerivationFunction(pass.empty() ? &kEmpty : pass.data(), static_cast<std::uint32_t>(pass.size()), salt.data(),
                                                    static_cast<std::uint32_t>(salt.size()), counter, h, hashBits,
                                                    outBits, out.data());
  EXPECT_EQ(out.back(), 0xA5) << "written past the output";
  out.pop_back();
  return {code, out};
}

class Pbkdf2Sha2Path : public zt::CpuPathTest {};

TEST_P(Pbkdf2Sha2Path, Rfc7914Vectors) {
  Result r = Derive(zt::bytes_of("passwd"), zt::bytes_of("salt"), 1, hSHA2, 256, 512);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(zt::hex(r.out),
            "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
            "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
  r = Derive(zt::bytes_of("Password"), zt::bytes_of("NaCl"), 80000, hSHA2, 256, 512);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(zt::hex(r.out),
            "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
            "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
}

// Passphrases below, at and above the HMAC block (64 / 128 bytes), salts
// empty and longer than a block, counts 0 to 1000, outputs of part of a
// block (200 bits: 25 bytes), across blocks (300 bits: 37 bytes) and not a
// whole number of bytes (260 bits: 32 bytes).
struct Case {
  std::size_t pass, salt;
  std::uint32_t counter, outBits;
};
const Case kCases[] = {{8, 4, 1, 256},    {0, 0, 2, 200},    {64, 16, 3, 300},  {65, 200, 1, 1024},
                       {128, 8, 1000, 260}, {129, 129, 5, 520}, {20, 10, 0, 512}};

// Every case at every size of family h against hashlib.pbkdf2_hmac, which
// names the hash `prefix` followed by the size (a counter of 0 derives as 1).
void ExpectHashlib(hashFunctions h, const std::string &prefix, const std::vector<int> &sizes) {
  std::string body;
  for (int bits : sizes)
    for (const Case &c : kCases)
      body += "print(hashlib.pbkdf2_hmac('" + prefix + std::to_string(bits) + "', " + py_bytes(Pattern(c.pass, 7)) +
              ", " + py_bytes(Pattern(c.salt, 13)) + ", " + std::to_string(c.counter == 0 ? 1 : c.counter) + ", " +
              std::to_string(c.outBits / 8) + ").hex())\n";
  const auto expected = Oracle(body);
  ASSERT_EQ(expected.size(), std::size(sizes) * std::size(kCases));
  std::size_t i = 0;
  for (int bits : sizes)
    for (const Case &c : kCases) {
      const Result r = Derive(Pattern(c.pass, 7), Pattern(c.salt, 13), c.counter, h, bits, c.outBits);
      EXPECT_EQ(r.code, 0);
      EXPECT_EQ(zt::hex(r.out), expected[i++]) << bits << " pass " << c.pass << " counter " << c.counter;
    }
}

TEST_P(Pbkdf2Sha2Path, MatchesHashlibOverSha2) { ExpectHashlib(hSHA2, "sha", {256, 384, 512}); }

ZT_INSTANTIATE_CPU_PATHS(Pbkdf2Sha2Path);

TEST(Pbkdf2, MatchesHashlibOverSha3) { ExpectHashlib(hSHA3, "sha3_", {224, 256, 384, 512}); }

// Every other SHA-3 size is the SHAKE128 HMAC with hashSizeBits/8 bytes per
// block: 128 (16-byte blocks), 8 (one byte), 300 (37-byte blocks: 600 bits
// of output need three of them, though 600/300 is two), 1400 (past the
// 168-byte block), with keys longer than that block too.
TEST(Pbkdf2, ShakeSizesMatchThePythonModel) {
  struct ShakeCase {
    int bits;
    std::size_t pass, salt;
    std::uint32_t counter, outBits;
  };
  const ShakeCase cases[] = {{128, 8, 4, 2, 256}, {8, 5, 5, 3, 40},     {300, 10, 10, 2, 600},
                             {1400, 20, 3, 2, 1400}, {264, 200, 8, 2, 512}, {168 * 8, 169, 1, 1, 2000}};
  std::string body;
  for (const ShakeCase &c : cases)
    body += "print(pbkdf2_shake(" + py_bytes(Pattern(c.pass, 7)) + ", " + py_bytes(Pattern(c.salt, 13)) + ", " +
            std::to_string(c.counter) + ", " + std::to_string(c.bits) + ", " + std::to_string(c.outBits / 8) +
            ").hex())\n";
  const auto expected = Oracle(body);
  ASSERT_EQ(expected.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const ShakeCase &c = cases[i];
    const Result r = Derive(Pattern(c.pass, 7), Pattern(c.salt, 13), c.counter, hSHA3, c.bits, c.outBits);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(zt::hex(r.out), expected[i]) << c.bits;
  }
}

TEST(Pbkdf2, CounterZeroActsAsOne) {
  for (hashFunctions h : {hSHA2, hSHA3})
    EXPECT_EQ(Derive(zt::bytes_of("pw"), zt::bytes_of("s"), 0, h, 256, 300).out,
              Derive(zt::bytes_of("pw"), zt::bytes_of("s"), 1, h, 256, 300).out);
}

TEST(Pbkdf2, ErrorsAndTheirOrder) {
  const Bytes pw = zt::bytes_of("pw"), salt = zt::bytes_of("salt");
  struct Row {
    const char *what;
    bool nullPass, nullSalt, nullOut;
    hashFunctions h;
    int32_t hashBits;
    std::uint32_t outBits;
    int32_t code;
  };
  const Row rows[] = {
      {"null passphrase", true, false, false, hSHA2, 256, 256, -1101},
      {"null output", false, false, true, hSHA2, 256, 256, -1101},
      {"null salt with a length", false, true, false, hSHA2, 256, 256, -1101},
      {"null checked before the hash", true, false, false, 7, 0, 256, -1101},
      {"no output blocks", false, false, false, hSHA2, 256, 0, 0},
      {"no output blocks, unknown hash", false, false, false, 2, 256, 0, 0},
      {"unknown hash", false, false, false, 2, 256, 256, -1104},
      {"negative selector", false, false, false, -1, 512, 8, -1104},
      {"unknown hash of size 0", false, false, false, 2, 0, 256, -1104},
      {"SHA-2 size 128", false, false, false, hSHA2, 128, 256, -104},
      {"SHA-2 size 0", false, false, false, hSHA2, 0, 256, -104},
      {"SHA-2 bad size, no output", false, false, false, hSHA2, 1000, 0, -104},
      {"SHA-3 size 0", false, false, false, hSHA3, 0, 256, -1004},
      {"SHA-3 size below a byte", false, false, false, hSHA3, 7, 256, -1004},
      {"SHA-3 negative size", false, false, false, hSHA3, -256, 0, -1004},
      {"outputs below a byte", false, false, false, hSHA3, 256, 7, 0},
  };
  for (const Row &r : rows) {
    Bytes out(40, 0xA5);
    const int32_t code = PBKDF2_KeyDerivationFunction(r.nullPass ? nullptr : pw.data(), 2,
                                                      r.nullSalt ? nullptr : salt.data(), 4, 1, r.h, r.hashBits,
                                                      r.outBits, r.nullOut ? nullptr : out.data());
    EXPECT_EQ(code, r.code) << r.what;
    EXPECT_EQ(out, Bytes(40, 0xA5)) << r.what << ": output written";
  }
  // An empty salt may be NULL, and the empty passphrase is accepted.
  Bytes out(32);
  const std::uint8_t empty = 0;
  EXPECT_EQ(PBKDF2_KeyDerivationFunction(&empty, 0, nullptr, 0, 2, hSHA2, 256, 256, out.data()), 0);
  EXPECT_EQ(zt::hex(out), Oracle("print(hashlib.pbkdf2_hmac('sha256', b'', b'', 2, 32).hex())").at(0));
}

}  // namespace
