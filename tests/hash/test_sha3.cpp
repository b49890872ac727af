// SHA-3, SHAKE and their HMACs against published values, Python's hashlib
// and OpenSSL's libcrypto.
#include "hash/sha3.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace {

using zt::Bytes;
using zt::hex;
using zt::unhex;

// The message pattern shared with the Python oracles below.
Bytes pattern(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 7 + 3) & 0xFF);
  return b;
}
const char kPythonPattern[] = "def pattern(n): return bytes((i * 7 + 3) & 0xFF for i in range(n))\n";

// Narrows a size_t to the 32-bit lengths that the C API takes.
std::uint32_t u32(std::size_t n) { return static_cast<std::uint32_t>(n); }

// The output is bits/8 bytes. A non-zero return is reported through EXPECT, and the test goes on
// with whatever the buffer then holds.
Bytes sha3(int bits, const Bytes &m) {
  Bytes out(bits / 8);
  EXPECT_EQ(SHA3_BufferHash(m.data(), u32(m.size()), bits, out.data()), 0);
  return out;
}

// The XOF API takes the output length in bits as a signed 32-bit value. version is the capacity in
// bits: 256 gives SHAKE128 and 512 gives SHAKE256, as the trace labels below show.
Bytes shake(int version, const Bytes &m, std::size_t out_len) {
  Bytes out(out_len);
  EXPECT_EQ(SHA3_XOF_BufferHash(m.data(), u32(m.size()), static_cast<std::int32_t>(8 * out_len),
                                version, out.data()),
            0);
  return out;
}

// ---- Published values and hashlib ------------------------------------------

TEST(Sha3, KnownAnswersFromFips202Examples) {
  using Fixed = void (*)(const std::uint8_t *, std::uint32_t, std::uint8_t *);
  // Pairs each size with its fixed-size FIPS202 function, so both entry points are checked against
  // the same expected digest.
  struct Case {
    int bits;
    Fixed fixed;
    Bytes msg;
    const char *digest;
  };
  // 200 bytes of A3 exceed every SHA-3 rate (at most 144 bytes), so that message spans more than
  // one absorbed block.
  const Bytes abc = zt::bytes_of("abc"), a3(200, 0xA3);
  const Case cases[] = {
      {224, FIPS202_SHA3_224, {}, "6b4e03423667dbb73b6e15454f0eb1abd4597f9a1b078e3f5b5a6bc7"},
      {224, FIPS202_SHA3_224, abc, "e642824c3f8cf24ad09234ee7d3c766fc9a3a5168d0c94ad73b46fdf"},
      {224, FIPS202_SHA3_224, a3, "9376816aba503f72f96ce7eb65ac095deee3be4bf9bbc2a1cb7e11e0"},
      {256, FIPS202_SHA3_256, {}, "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a"},
      {256, FIPS202_SHA3_256, abc, "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532"},
      {256, FIPS202_SHA3_256, a3, "79f38adec5c20307a98ef76e8324afbfd46cfd81b22e3973c65fa1bd9de31787"},
      {384, FIPS202_SHA3_384, {},
       "0c63a75b845e4f7d01107d852e4c2485c51a50aaaa94fc61995e71bbee983a2ac3713831264adb47fb6bd1e058d5f004"},
      {384, FIPS202_SHA3_384, abc,
       "ec01498288516fc926459f58e2c6ad8df9b473cb0fc08c2596da7cf0e49be4b298d88cea927ac7f539f1edf228376d25"},
      {384, FIPS202_SHA3_384, a3,
       "1881de2ca7e41ef95dc4732b8f5f002b189cc1e42b74168ed1732649ce1dbcdd76197a31fd55ee989f2d7050dd473e8f"},
      {512, FIPS202_SHA3_512, {},
       "a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a6"
       "15b2123af1f5f94c11e3e9402c3ac558f500199d95b6d3e301758586281dcd26"},
      {512, FIPS202_SHA3_512, abc,
       "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e"
       "10e116e9192af3c91a7ec57647e3934057340b4cf408d5a56592f8274eec53f0"},
      {512, FIPS202_SHA3_512, a3,
       "e76dfad22084a8b1467fcf2ffa58361bec7628edf5f3fdc0e4805dc48caeeca8"
       "1b7c13c30adf52a3659584739a2df46be589c51ca1a4a8416df6545a1ce8ba00"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.msg.size() << " bytes");
    EXPECT_EQ(hex(sha3(c.bits, c.msg)), c.digest);
    Bytes out(c.bits / 8);
    c.fixed(c.msg.data(), u32(c.msg.size()), out.data());
    EXPECT_EQ(hex(out), c.digest);
  }

  // SHAKE of the empty string, and bytes 480..511 of a 512-byte output of
  // 200 bytes of A3 (three and four squeeze blocks).
  EXPECT_EQ(hex(shake(256, {}, 32)), "7f9c2ba4e88f827d616045507605853ed73b8093f6efbc88eb1a6eacfa66ef26");
  EXPECT_EQ(hex(shake(512, {}, 64)),
            "46b9dd2b0ba88d13233b3feb743eeb243fcd52ea62b81b82b50c27646ed5762f"
            "d75dc4ddd8c0f200cb05019d67b592f6fc821c49479ab48640292eacb3b7c4be");
  // SHAKE128 squeezes 168-byte blocks, so bytes 480..511 straddle the boundary at 504. SHAKE256
  // squeezes 136-byte blocks, so the same window lies inside the block covering 408..543.
  const Bytes long128 = shake(256, a3, 512), long256 = shake(512, a3, 512);
  EXPECT_EQ(hex(Bytes(long128.begin() + 480, long128.end())),
            "44c9fb359fd56ac0a9a75a743cff6862f17d7259ab075216c0699511643b6439");
  EXPECT_EQ(hex(Bytes(long256.begin() + 480, long256.end())),
            "6a1a9d7846436e4dca5728b6f760eef0ca92bf0be5615e96959d767197a0beeb");
  // The fixed-size SHAKE functions take the output length in bytes, here 512, while the XOF entry
  // point takes bits.
  Bytes fixed128(512), fixed256(512);
  FIPS202_SHAKE128(a3.data(), 200, fixed128.data(), 512);
  FIPS202_SHAKE256(a3.data(), 200, fixed256.data(), 512);
  EXPECT_EQ(fixed128, long128);
  EXPECT_EQ(fixed256, long256);
}

// Every message length around the block boundaries of all six functions,
// SHAKE outputs around its squeeze boundaries.
TEST(Sha3, MatchesHashlibAroundBlockBoundaries) {
  // 72, 104, 136 and 144 are the byte rates of SHA3-512, -384, -256 and -224, and 168 is the
  // SHAKE128 rate. Each appears with its neighbours. 271..273 surround two 136-byte blocks, 336 is
  // two 168-byte blocks, and 1000 and 4099 run many blocks.
  const std::vector<std::size_t> lengths = {0,   1,   71,  72,  73,  103, 104, 105, 135, 136, 137,
                                            143, 144, 145, 167, 168, 169, 271, 272, 273, 336, 1000,
                                            4099};
  // Output lengths around one 136- or 168-byte squeeze block, plus a multi-block 500.
  const std::vector<std::size_t> outs = {1, 135, 136, 137, 167, 168, 169, 500};
  // The program prints, for each length, four SHA-3 lines and then a SHAKE128 and a SHAKE256 line
  // per output size. Lines are matched purely by position, so the C++ loops below must keep this
  // same nesting and order.
  std::ostringstream program;
  program << "import hashlib\n" << kPythonPattern;
  program << "for n in [";
  for (auto n : lengths) program << n << ",";
  program << "]:\n"
             "  m = pattern(n)\n"
             "  for b in (224, 256, 384, 512): print(getattr(hashlib, 'sha3_%d' % b)(m).hexdigest())\n"
             "  for o in [";
  for (auto o : outs) program << o << ",";
  program << "]:\n"
             "    print(hashlib.shake_128(m).hexdigest(o))\n"
             "    print(hashlib.shake_256(m).hexdigest(o))\n";
  // zt::python runs the program and returns its standard output, read back one line per expected
  // digest.
  std::istringstream expected(zt::python(program.str()));

  std::string line;
  for (auto n : lengths) {
    SCOPED_TRACE(testing::Message() << n << " bytes");
    const Bytes m = pattern(n);
    for (int bits : {224, 256, 384, 512}) {
      std::getline(expected, line);
      EXPECT_EQ(hex(sha3(bits, m)), line) << "SHA3-" << bits;
    }
    for (auto o : outs) {
      std::getline(expected, line);
      EXPECT_EQ(hex(shake(256, m, o)), line) << "SHAKE128 out " << o;
      std::getline(expected, line);
      EXPECT_EQ(hex(shake(512, m, o)), line) << "SHAKE256 out " << o;
    }
  }
}

// A caller that drives the permutation itself (the stream-hashing component)
// XORs bytes into the byte view of the lanes. An input of exactly one rate is
// one full block and then a block holding only the padding.
TEST(Sha3, ExactlyOneRateIsAFullBlockThenAPaddingBlock) {
  // rate is in bytes, and suffix is the domain byte: 0x06 for SHA-3, 0x1F for SHAKE. version 0
  // selects the fixed-size hash; otherwise it is the SHAKE capacity passed to shake.
  struct Case {
    unsigned rate;
    std::uint8_t suffix;
    int bits, version;
  };
  for (const Case c : {Case{144, 0x06, 224, 0}, Case{136, 0x06, 256, 0}, Case{104, 0x06, 384, 0},
                       Case{72, 0x06, 512, 0}, Case{168, 0x1F, 256, 256},
                       Case{136, 0x1F, 512, 512}}) {
    SCOPED_TRACE(testing::Message() << "rate " << c.rate << " suffix " << int(c.suffix));
    const Bytes m = pattern(c.rate);
    // The 25 lanes make the 200-byte Keccak state. XORing through the byte view fills the first
    // rate bytes with the message, as a caller driving the permutation itself would.
    tKeccakLane state[25] = {};
    auto *bytes = reinterpret_cast<std::uint8_t *>(state);
    for (unsigned i = 0; i < c.rate; ++i) bytes[i] ^= m[i];
    KeccakF1600_StatePermute(state);
    // The second block holds only padding: the suffix in byte 0 and 0x80 in the last rate byte.
    // Both land in different bytes, since every rate here is at least 72.
    bytes[0] ^= c.suffix;
    bytes[c.rate - 1] ^= 0x80;
    KeccakF1600_StatePermute(state);
    // The digest is the first bits/8 bytes of the state after the padding permutation. At most 64
    // bytes are taken, below every rate, so no further squeeze is needed.
    const Bytes manual(bytes, bytes + c.bits / 8);
    EXPECT_EQ(c.version == 0 ? sha3(c.bits, m) : shake(c.version, m, c.bits / 8), manual);
  }
}

// ---- Errors of the buffer functions ------------------------------------------

TEST(Sha3, BufferHashErrorsLeaveTheOutputUntouched) {
  const Bytes m = pattern(10);
  const std::uint8_t fill = 0xAB;
  Bytes out(200, fill);
  const Bytes untouched = out;
  // Any size other than 224, 256, 384 or 512, whether oversized, zero, negative or not a multiple
  // of 8, gives -1004.
  for (int bits : {200, 0, -256, 225, 1024}) {
    EXPECT_EQ(SHA3_BufferHash(m.data(), 10, bits, out.data()), -1004) << bits;
  }
  // A bad SHAKE version is -1005 here (the file hash and cSHAKE use others).
  for (int version : {384, 0, 128, 1600, -256}) {
    EXPECT_EQ(SHA3_XOF_BufferHash(m.data(), 10, 256, version, out.data()), -1005) << version;
  }
  // A negative output size is a size error (-1004) even with a valid version.
  EXPECT_EQ(SHA3_XOF_BufferHash(m.data(), 10, -8, 256, out.data()), -1004);
  // None of the failing calls above wrote into the output buffer.
  EXPECT_EQ(out, untouched);

  // NULL where bytes would be read or written; NULL with nothing to read or
  // write is fine.
  EXPECT_EQ(SHA3_BufferHash(nullptr, 10, 256, out.data()), -1001);
  EXPECT_EQ(SHA3_BufferHash(m.data(), 10, 256, nullptr), -1001);
  EXPECT_EQ(SHA3_XOF_BufferHash(nullptr, 10, 256, 256, out.data()), -1001);
  EXPECT_EQ(SHA3_XOF_BufferHash(m.data(), 10, 256, 256, nullptr), -1001);
  EXPECT_EQ(out, untouched);
  // A zero-length message may be NULL. The result is the SHA3-256 of the empty string, the same
  // value as the known answer earlier.
  EXPECT_EQ(SHA3_BufferHash(nullptr, 0, 256, out.data()), 0);
  EXPECT_EQ(hex(out.data(), 32), "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a");
  // 0 bits, or 7 bits (less than one whole byte), write nothing, so a NULL output is accepted.
  EXPECT_EQ(SHA3_XOF_BufferHash(m.data(), 10, 0, 512, nullptr), 0);
  EXPECT_EQ(SHA3_XOF_BufferHash(m.data(), 10, 7, 512, nullptr), 0);
}

TEST(Sha3, XofWritesWholeBytesOnly) {
  const Bytes m = zt::bytes_of("zarncrypt");
  Bytes out(130, 0xEE);
  // The demonstration's call: SHAKE256, 1024 bits.
  ASSERT_EQ(SHA3_XOF_BufferHash(m.data(), u32(m.size()), 1024, 512, out.data()), 0);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 128), shake(512, m, 128));
  // 1024 bits are exactly 128 bytes, so the byte after them keeps its fill.
  EXPECT_EQ(out[128], 0xEE);
  std::fill(out.begin(), out.end(), 0xEE);
  // 1020 bits are 127.5 bytes. Only 127 whole bytes are written, and the leftover 4 bits leave
  // byte 127 untouched.
  ASSERT_EQ(SHA3_XOF_BufferHash(m.data(), u32(m.size()), 1020, 512, out.data()), 0);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 127), shake(512, m, 127));
  EXPECT_EQ(out[127], 0xEE);
}

TEST(Sha3, FixedSizeFunctionsIgnoreNegativeOrZeroOutputs) {
  const Bytes m = pattern(5);
  Bytes out(8, 0x11);
  // The byte counts are signed; -1 and 0 must leave all 8 bytes at their fill.
  FIPS202_SHAKE128(m.data(), 5, out.data(), -1);
  FIPS202_SHAKE256(m.data(), 5, out.data(), 0);
  EXPECT_EQ(out, Bytes(8, 0x11));
}

// The sponge refuses parameters that leave no rate or that only add up to
// 1600 after wrapping around 32 bits.
TEST(Sha3, KeccakRefusesImpossibleRates) {
  const Bytes m = pattern(300);
  struct Params {
    std::uint32_t rate, capacity;
  };
  // Rates and capacities are in bits. The refused pairs are: a rate of 0; 1608 + 0xFFFFFFF8, which
  // wraps to 1600 in 32 bits (both orders); 1088 + 256 = 1344; 1084 + 516 = 1600, but the rate is
  // not whole bytes; and 1600 + 8 = 1608. A refused call leaves all 64 bytes at 0x5A.
  for (const Params p : {Params{0, 1600}, Params{1608, 0xFFFFFFF8u}, Params{0xFFFFFFF8u, 1608},
                         Params{1088, 256}, Params{1084, 516}, Params{1600, 8}}) {
    Bytes out(64, 0x5A);
    Keccak(p.rate, p.capacity, m.data(), m.size(), 0x1F, out.data(), out.size());
    EXPECT_EQ(out, Bytes(64, 0x5A)) << p.rate << "/" << p.capacity;
  }
  // 1088/512 with suffix 0x06 is a 136-byte rate, which must reproduce SHA3-256.
  Bytes out(32);
  Keccak(1088, 512, m.data(), m.size(), 0x06, out.data(), out.size());
  EXPECT_EQ(out, sha3(256, m));
}

// A rate that is not whole lanes (50 bytes) against the sponge driven byte
// by byte over the permutation: several blocks, then padding and squeezing.
TEST(Sha3, OddRateMatchesAHandDrivenSponge) {
  const unsigned rate = 50;
  // 50 bytes is 6.25 lanes. A 157-byte message makes three full blocks and leaves 7 bytes in the
  // fourth.
  const Bytes m = pattern(3 * rate + 7);
  tKeccakLane state[25] = {};
  auto *bytes = reinterpret_cast<std::uint8_t *>(state);
  unsigned pos = 0;
  for (std::uint8_t b : m) {
    bytes[pos++] ^= b;
    if (pos == rate) {
      KeccakF1600_StatePermute(state);
      pos = 0;
    }
  }
  // Padding goes after the 7 leftover bytes (pos 7) and into the last rate byte, 49.
  bytes[pos] ^= 0x1F;
  bytes[rate - 1] ^= 0x80;
  KeccakF1600_StatePermute(state);
  // The first squeeze yields the whole 50-byte rate. One more permutation supplies the remaining
  // 10 of the 60 output bytes.
  Bytes manual(bytes, bytes + rate);
  KeccakF1600_StatePermute(state);
  manual.insert(manual.end(), bytes, bytes + 10);

  Bytes out(rate + 10);
  // 8 * 50 = 400 bits of rate and 1200 of capacity, with the SHAKE suffix used by the hand-driven
  // sponge.
  Keccak(8 * rate, 1600 - 8 * rate, m.data(), m.size(), 0x1F, out.data(), out.size());
  EXPECT_EQ(out, manual);
}

// ---- Files ---------------------------------------------------------------------

// Two full read chunks for the 136-byte rate (10000 blocks per read, then a
// read at end of file); one chunk and a partial one for the 168-byte rate.
TEST(Sha3File, WholeFileEqualsTheBufferAcrossReadChunks) {
  zt::TempDir dir;
  // 2,720,000 bytes. At a 136-byte rate that is 1,360,000 bytes per read, two full reads, then a
  // read at end of file. At a 168-byte rate one read is 1,680,000 bytes, leaving a partial chunk
  // of 1,040,000.
  const Bytes big = pattern(2 * 10000 * 136);
  const std::string big_path = dir.write("big.bin", big);
  const std::string empty_path = dir.write("empty.bin", {});
  // The empty file checks the case where the first read already hits end of file.
  for (const auto &[path, content] : {std::pair{big_path, big}, std::pair{empty_path, Bytes{}}}) {
    SCOPED_TRACE(path);
    for (int bits : {224, 256, 384, 512}) {
      Bytes out(bits / 8);
      ASSERT_EQ(SHA3_FileHash(path.c_str(), bits, out.data()), 0);
      EXPECT_EQ(out, sha3(bits, content)) << bits;
    }
    for (int version : {256, 512}) {
      Bytes out(300);
      // 2400 bits are 300 bytes, more than two squeeze blocks for either version.
      ASSERT_EQ(SHA3_XOF_FileHash(path.c_str(), 2400, version, out.data()), 0);
      EXPECT_EQ(out, shake(version, content, 300)) << version;
    }
    // Other capacities that are multiples of 8 run the sponge of that
    // capacity with the SHAKE suffix (1200 leaves a 50-byte rate, not whole
    // lanes).
    for (std::uint32_t version : {384u, 0u, 1200u}) {
      Bytes out(40), expected(40);
      ASSERT_EQ(SHA3_XOF_FileHash(path.c_str(), 320, static_cast<std::int32_t>(version), out.data()),
                0);
      Keccak(1600 - version, version, content.data(), content.size(), 0x1F, expected.data(), 40);
      EXPECT_EQ(out, expected) << version;
    }
  }

  // An outside tool on the same file.
  Bytes out(32);
  ASSERT_EQ(SHA3_FileHash(big_path.c_str(), 256, out.data()), 0);
  // With -r, openssl prints the hex digest first, followed by the file name, so the first 64
  // characters are the SHA3-256 digest.
  const std::string dgst = zt::run("openssl dgst -sha3-256 -r " + zt::shell_quote(big_path));
  EXPECT_EQ(dgst.substr(0, 64), hex(out));
}

TEST(Sha3File, ErrorsInOrderAndNothingWritten) {
  zt::TempDir dir;
  const std::string file = dir.write("f.bin", pattern(100));
  const std::string missing = dir.file("missing.bin");
  Bytes out(64, 0x77);
  const Bytes untouched = out;
  struct Case {
    const char *what;
    std::int32_t got, want;
  };
  // Each call runs as the array is built, all sharing one output buffer. The pairs fix the order
  // of checks: NULL arguments (-1001) before the size (-1004), and size before opening (-1003).
  // The file XOF refuses capacities not below 1600 or not multiples of 8 with -1006, where the
  // buffer XOF uses -1005.
  const Case cases[] = {
      {"NULL path", SHA3_FileHash(nullptr, 256, out.data()), -1001},
      {"NULL output", SHA3_FileHash(file.c_str(), 256, nullptr), -1001},
      {"NULL before size", SHA3_FileHash(nullptr, 200, out.data()), -1001},
      {"bad size", SHA3_FileHash(file.c_str(), 200, out.data()), -1004},
      {"size before open", SHA3_FileHash(missing.c_str(), 200, out.data()), -1004},
      {"missing file", SHA3_FileHash(missing.c_str(), 256, out.data()), -1003},
      {"directory", SHA3_FileHash(dir.path().c_str(), 256, out.data()), -1003},
      {"XOF NULL path", SHA3_XOF_FileHash(nullptr, 256, 256, out.data()), -1001},
      {"XOF NULL output", SHA3_XOF_FileHash(file.c_str(), 256, 256, nullptr), -1001},
      {"version not a multiple of 8", SHA3_XOF_FileHash(file.c_str(), 256, 12, out.data()), -1006},
      {"version 1600", SHA3_XOF_FileHash(file.c_str(), 256, 1600, out.data()), -1006},
      {"version above 1600", SHA3_XOF_FileHash(file.c_str(), 256, 1608, out.data()), -1006},
      {"negative version", SHA3_XOF_FileHash(file.c_str(), 256, -8, out.data()), -1006},
      {"negative size", SHA3_XOF_FileHash(file.c_str(), -8, 256, out.data()), -1004},
      {"XOF missing file", SHA3_XOF_FileHash(missing.c_str(), 256, 512, out.data()), -1003},
      {"XOF directory", SHA3_XOF_FileHash(dir.path().c_str(), 256, 512, out.data()), -1003},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(out, untouched);
}

// A read that fails after the file opened (reading this process's own memory
// from address 0 gives EIO) must not yield the digest of what was read.
TEST(Sha3File, ReadErrorFailsWithoutWriting) {
  Bytes out(64, 0x77);
  // The file opens but its first read fails, so both entry points must take the read-error path
  // (-1003) and leave the 0x77 fill intact.
  ASSERT_EQ(SHA3_FileHash("/proc/self/mem", 256, out.data()), -1003);
  ASSERT_EQ(SHA3_XOF_FileHash("/proc/self/mem", 512, 256, out.data()), -1003);
  EXPECT_EQ(out, Bytes(64, 0x77));
}

// ---- HMAC over SHA-3 -------------------------------------------------------------

Bytes openssl_hmac(int bits, const Bytes &key, const Bytes &msg) {
  // Fetches OpenSSL's HMAC and names the digest "SHA3-<bits>"; a length of 0 in the parameter lets
  // OpenSSL take the string length.
  EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(mac);
  std::string digest = "SHA3-" + std::to_string(bits);
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest.data(), 0),
      OSSL_PARAM_construct_end()};
  // An empty vector's data() may be null, so a static byte gives OpenSSL a valid pointer with a
  // zero length.
  static const std::uint8_t no_key = 0;
  Bytes out(64);
  std::size_t out_len = 0;
  // The && chain skips later steps after a failure, while the context and MAC are freed either
  // way.
  const bool ok = EVP_MAC_init(ctx, key.empty() ? &no_key : key.data(), key.size(), params) == 1 &&
                  EVP_MAC_update(ctx, msg.data(), msg.size()) == 1 &&
                  EVP_MAC_final(ctx, out.data(), &out_len, out.size()) == 1;
  EVP_MAC_CTX_free(ctx);
  EVP_MAC_free(mac);
  EXPECT_TRUE(ok);
  // Trims the 64-byte buffer to the length OpenSSL reports, bits/8.
  out.resize(out_len);
  return out;
}

Bytes sha3_hmac(int bits, const Bytes &key, const Bytes &msg) {
  Bytes out(bits / 8);
  EXPECT_EQ(SHA3_HMAC(msg.data(), u32(msg.size()), key.data(), u32(key.size()), bits, out.data()),
            0);
  return out;
}

// Keys shorter than, equal to and one longer than the block B = 200 - bits/4
// (a B-byte key is used as is, B + 1 bytes are hashed first).
TEST(Sha3Hmac, MatchesOpenSsl) {
  for (int bits : {224, 256, 384, 512}) {
    // This is the SHA-3 rate in bytes: 200 - 256/4 = 136 for SHA3-256 and 200 - 512/4 = 72 for
    // SHA3-512.
    const std::size_t block = 200 - bits / 4;
    for (std::size_t key_len : {std::size_t{0}, std::size_t{1}, block - 1, block, block + 1,
                                std::size_t{300}}) {
      for (std::size_t msg_len : {0, 3, 200}) {
        SCOPED_TRACE(testing::Message() << bits << " bits, key " << key_len << ", msg " << msg_len);
        // The key is the pattern shifted by 5 bytes, so key and message bytes differ at the same
        // index.
        Bytes key = pattern(key_len + 5);
        key.erase(key.begin(), key.begin() + 5);
        const Bytes msg = pattern(msg_len);
        const Bytes mac = sha3_hmac(bits, key, msg);
        EXPECT_EQ(mac, openssl_hmac(bits, key, msg));
        EXPECT_EQ(SHA3_VerifyHMAC(msg.data(), u32(msg_len), key.data(), u32(key_len), bits,
                                  mac.data()),
                  0);
      }
    }
  }
}

TEST(Sha3Hmac, VerifyRejectsAnyChangedByte) {
  const Bytes key = pattern(20), msg = pattern(50);
  for (int bits : {224, 512}) {
    Bytes mac = sha3_hmac(bits, key, msg);
    // One bit is flipped at the first, middle and last byte, then restored, so each check sees
    // exactly one changed byte.
    for (std::size_t at : {std::size_t{0}, mac.size() / 2, mac.size() - 1}) {
      mac[at] ^= 0x01;
      EXPECT_EQ(SHA3_VerifyHMAC(msg.data(), 50, key.data(), 20, bits, mac.data()), -1007) << at;
      mac[at] ^= 0x01;
    }
  }
}

TEST(Sha3Hmac, Errors) {
  const Bytes key = pattern(20), msg = pattern(50);
  Bytes out(64, 0x33);
  // The size is checked first, whatever the other arguments.
  EXPECT_EQ(SHA3_HMAC(msg.data(), 50, key.data(), 20, 200, out.data()), -1004);
  // The size error wins even when every pointer is NULL.
  EXPECT_EQ(SHA3_HMAC(nullptr, 50, nullptr, 20, -256, nullptr), -1004);
  EXPECT_EQ(SHA3_VerifyHMAC(msg.data(), 50, key.data(), 20, 128, out.data()), -1004);
  EXPECT_EQ(SHA3_HMAC(nullptr, 50, key.data(), 20, 256, out.data()), -1001);
  EXPECT_EQ(SHA3_HMAC(msg.data(), 50, nullptr, 20, 256, out.data()), -1001);
  EXPECT_EQ(SHA3_HMAC(msg.data(), 50, key.data(), 20, 256, nullptr), -1001);
  EXPECT_EQ(SHA3_VerifyHMAC(msg.data(), 50, key.data(), 20, 256, nullptr), -1001);
  EXPECT_EQ(out, Bytes(64, 0x33));
  // An empty key or message may come without a buffer.
  ASSERT_EQ(SHA3_HMAC(nullptr, 0, nullptr, 0, 256, out.data()), 0);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 32), openssl_hmac(256, {}, {}));
}

// ---- HMAC over SHAKE -------------------------------------------------------------

// The construction with a 168-byte block for both versions and every SHAKE
// output L bytes long; a key longer than the block becomes min(L, 168) bytes
// of SHAKE(key).
const char kPythonShakeHmac[] =
    "import hashlib\n"
    "def xhmac(version, key, msg, L):\n"
    "  h = hashlib.shake_128 if version == 256 else hashlib.shake_256\n"
    "  if len(key) > 168: key = h(key).digest(min(L, 168))\n"
    "  k0 = key.ljust(168, b'\\0')\n"
    "  inner = h(bytes(b ^ 0x36 for b in k0) + msg).digest(L)\n"
    "  return h(bytes(b ^ 0x5C for b in k0) + inner).digest(L)\n";

TEST(Sha3XofHmac, MatchesTheConstructionInPython) {
  // The key lengths straddle the 136- and 168-byte blocks and exceed them (169, 300). The output
  // lengths include 0 and sizes below and above 168, which change how a long key is shortened.
  const std::vector<std::size_t> key_lens = {0, 100, 136, 168, 169, 300};
  const std::vector<std::size_t> out_lens = {0, 32, 136, 168, 169, 400};
  const std::vector<std::size_t> msg_lens = {0, 50, 200};
  std::ostringstream program;
  program << kPythonShakeHmac << kPythonPattern << "for v in (256, 512):\n"
          << " for k in [";
  for (auto k : key_lens) program << k << ",";
  program << "]:\n  for o in [";
  for (auto o : out_lens) program << o << ",";
  program << "]:\n   for m in [";
  for (auto m : msg_lens) program << m << ",";
  // Python prints '-' for an empty MAC, so the line is never blank; the C++ side compares against
  // "-" in the same case. The key is the pattern shifted by 9 bytes, matching the construction
  // below.
  program << "]:\n    print(xhmac(v, pattern(k + 9)[9:], pattern(m), o).hex() or '-')\n";
  std::istringstream expected(zt::python(program.str()));

  std::string line;
  for (int version : {256, 512}) {
    for (auto key_len : key_lens) {
      for (auto out_len : out_lens) {
        for (auto msg_len : msg_lens) {
          SCOPED_TRACE(testing::Message() << "version " << version << ", key " << key_len
                                          << ", out " << out_len << ", msg " << msg_len);
          Bytes key = pattern(key_len + 9);
          key.erase(key.begin(), key.begin() + 9);
          const Bytes msg = pattern(msg_len);
          Bytes out(out_len);
          // A zero output length is 0 bits, which SHA3_XOF_HMAC accepts; it writes nothing.
          const auto bits = static_cast<std::int32_t>(8 * out_len);
          ASSERT_EQ(SHA3_XOF_HMAC(msg.data(), u32(msg_len), key.data(), u32(key_len), bits,
                                  version, out.data()),
                    0);
          std::getline(expected, line);
          EXPECT_EQ(out.empty() ? "-" : hex(out), line);
          // An empty MAC is skipped here because zero-length MACs never verify, as the next test
          // checks.
          if (!out.empty()) {
            EXPECT_EQ(SHA3_XOF_VerifyHMAC(msg.data(), u32(msg_len), key.data(), u32(key_len),
                                          bits, version, out.data()),
                      0);
          }
        }
      }
    }
  }
}

TEST(Sha3XofHmac, VerifyAndErrors) {
  const Bytes key = pattern(20), msg = pattern(50);
  Bytes mac(300);
  // 2400 bits give a 300-byte SHAKE256 MAC, so position 299 tests the last squeezed byte.
  ASSERT_EQ(SHA3_XOF_HMAC(msg.data(), 50, key.data(), 20, 2400, 512, mac.data()), 0);
  for (std::size_t at : {std::size_t{0}, std::size_t{250}, std::size_t{299}}) {
    mac[at] ^= 0x80;
    EXPECT_EQ(SHA3_XOF_VerifyHMAC(msg.data(), 50, key.data(), 20, 2400, 512, mac.data()), -1007);
    mac[at] ^= 0x80;
  }
  // A MAC of no bytes never verifies.
  EXPECT_EQ(SHA3_XOF_VerifyHMAC(msg.data(), 50, key.data(), 20, 0, 256, mac.data()), -1007);
  // 7 bits round down to no whole bytes, so this fails verification before the NULL MAC pointer
  // matters.
  EXPECT_EQ(SHA3_XOF_VerifyHMAC(msg.data(), 50, key.data(), 20, 7, 256, nullptr), -1007);

  Bytes out(64, 0x44);
  // Versions other than 256 and 512 give -1005 from both the MAC and its verification, and a
  // negative size gives -1004.
  EXPECT_EQ(SHA3_XOF_HMAC(msg.data(), 50, key.data(), 20, 256, 384, out.data()), -1005);
  EXPECT_EQ(SHA3_XOF_VerifyHMAC(msg.data(), 50, key.data(), 20, 256, 1024, mac.data()), -1005);
  EXPECT_EQ(SHA3_XOF_HMAC(msg.data(), 50, key.data(), 20, -256, 256, out.data()), -1004);
  EXPECT_EQ(SHA3_XOF_HMAC(nullptr, 50, key.data(), 20, 256, 256, out.data()), -1001);
  EXPECT_EQ(SHA3_XOF_HMAC(msg.data(), 50, nullptr, 20, 256, 256, out.data()), -1001);
  EXPECT_EQ(SHA3_XOF_HMAC(msg.data(), 50, key.data(), 20, 256, 256, nullptr), -1001);
  EXPECT_EQ(SHA3_XOF_VerifyHMAC(msg.data(), 50, key.data(), 20, 256, 256, nullptr), -1001);
  // None of the failing calls wrote into the 0x44-filled buffer.
  EXPECT_EQ(out, Bytes(64, 0x44));
}

// ---- Output over input --------------------------------------------------------------

// PBKDF2 computes U = PRF(P, U) with U as both message and MAC; the MAC may
// also be written over the key.
TEST(Sha3HmacAliasing, OutputMayOverwriteTheMessageOrTheKey) {
  const Bytes key = pattern(40), msg = pattern(70);
  for (int bits : {224, 256, 384, 512}) {
    const Bytes expected = sha3_hmac(bits, key, msg);
    Bytes buf = msg;
    ASSERT_EQ(SHA3_HMAC(buf.data(), 70, key.data(), 40, bits, buf.data()), 0);
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + bits / 8), expected) << bits;
    Bytes k = key;
    // The key buffer is grown to 64 bytes so the largest MAC fits over it, while the key length
    // passed stays 40.
    k.resize(64);
    ASSERT_EQ(SHA3_HMAC(msg.data(), 70, k.data(), 40, bits, k.data()), 0);
    EXPECT_EQ(Bytes(k.begin(), k.begin() + bits / 8), expected) << bits;
  }
  for (int version : {256, 512}) {
    // 70 bytes equals the message length, so the MAC overwrites the whole message buffer it was
    // computed from.
    for (std::size_t out_len : {32, 70}) {
      const auto bits = static_cast<std::int32_t>(8 * out_len);
      Bytes expected(out_len);
      ASSERT_EQ(SHA3_XOF_HMAC(msg.data(), 70, key.data(), 40, bits, version, expected.data()), 0);
      Bytes buf = msg;
      ASSERT_EQ(SHA3_XOF_HMAC(buf.data(), 70, key.data(), 40, bits, version, buf.data()), 0);
      EXPECT_EQ(Bytes(buf.begin(), buf.begin() + out_len), expected) << version << "/" << out_len;
    }
  }
}

}  // namespace
