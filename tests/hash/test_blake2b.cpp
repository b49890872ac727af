/*
 * Tests the BLAKE2b module against several oracles: a fixed digest of "abc", Python's hashlib and
 * small Python models run through zt::python, and the openssl command line run through zt::run.
 * The helpers pattern, message and key build the same byte sequences as the Python expressions,
 * and one_shot wraps Blake2B_BufferHash. The streaming tests drive init, update and final on one
 * blake2b_state. The error tests pin the return codes and also the order in which the checks run,
 * since later calls reuse a state left behind by earlier ones.
 */
#include "hash/blake2b.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace {

using zt::Bytes;

// Test message and key bytes; the Python oracles build the same ones.
Bytes pattern(std::size_t n, unsigned mul, unsigned add) {
  Bytes b(n);
  // Byte i is (i*mul+add) mod 256. For message, byte 2 is 2*7+3 = 17 = 0x11. For key, byte 0 is
  // 0xa0, and byte 96 wraps to 0x00.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * mul + add) & 0xff);
  return b;
}
Bytes message(std::size_t n) { return pattern(n, 7, 3); }
Bytes key(std::size_t n) { return pattern(n, 1, 0xa0); }

Bytes one_shot(const Bytes &in, const Bytes &k, std::uint32_t size) {
  Bytes out(size);
  // An empty key is passed as nullptr with length 0, which the hash accepts as unkeyed. EXPECT
  // rather than ASSERT means a failing call still returns the untouched zero buffer.
  EXPECT_EQ(Blake2B_BufferHash(in.data(), static_cast<std::uint32_t>(in.size()), k.empty() ? nullptr : k.data(),
                               static_cast<std::uint32_t>(k.size()), out.data(), size),
            0);
  return out;
}

TEST(Blake2b, Rfc7693AbcDigest) {
  const Bytes abc = zt::bytes_of("abc");
  EXPECT_EQ(zt::hex(one_shot(abc, {}, 64)),
            "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
            "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923");
}

// Every digest size 1..64 with every key size 0..64 against hashlib, over
// messages whose lengths cross the block boundaries.
TEST(Blake2b, EveryDigestAndKeySizeMatchesHashlib) {
  // Prints one "d k n hex" line per size pair, and (d+k) mod 12 picks the message length. For
  // example, d=1, k=0 gives index 1, so n=1. Each length then meets many size pairs.
  const std::string oracle = zt::python(R"(
import hashlib
lengths = [0, 1, 3, 64, 127, 128, 129, 200, 255, 256, 257, 300]
for d in range(1, 65):
    for k in range(0, 65):
        n = lengths[(d + k) % len(lengths)]
        msg = bytes((i * 7 + 3) & 0xff for i in range(n))
        key = bytes((i + 0xa0) & 0xff for i in range(k))
        print(d, k, n, hashlib.blake2b(msg, digest_size=d, key=key).hexdigest())
)");
  std::istringstream lines(oracle);
  int d, k, n, rows = 0;
  std::string expected;
  // Reading stops at the first line that does not parse, so the row count below catches oracle
  // output that was cut short.
  while (lines >> d >> k >> n >> expected) {
    ++rows;
    // ASSERT stops at the first mismatch instead of reporting thousands of them.
    ASSERT_EQ(zt::hex(one_shot(message(n), key(k), d)), expected) << "digest " << d << " key " << k << " len " << n;
  }
  // One row per digest size 1..64 and key size 0..64, which is 4160 rows.
  EXPECT_EQ(rows, 64 * 65);
}

TEST(Blake2b, KeyedDigestsMatchOpensslMac) {
  zt::TempDir dir;
  const Bytes msg = message(1000);
  const std::string file = dir.write("msg", msg);
  for (std::uint32_t keylen : {1u, 32u, 64u}) {
    for (std::uint32_t size : {16u, 32u, 64u}) {
      const Bytes k = key(keylen);
      // openssl takes the key as hex and the size in bytes, and prints the MAC as hex followed by
      // a line end, which is trimmed before unhex.
      std::string mac = zt::run("openssl mac -macopt hexkey:" + zt::hex(k) + " -macopt size:" +
                                std::to_string(size) + " -in " + zt::shell_quote(file) + " BLAKE2BMAC");
      while (!mac.empty() && (mac.back() == '\n' || mac.back() == '\r')) mac.pop_back();
      EXPECT_EQ(zt::hex(one_shot(msg, k, size)), zt::hex(zt::unhex(mac))) << keylen << " " << size;
    }
  }
}

// Absorbing in two parts split at any offset, or in many uneven parts with
// empty updates among them, gives the one-shot digest.
TEST(Blake2b, SplitUpdatesEqualOneShot) {
  const Bytes msg = message(300);
  for (std::uint32_t keylen : {0u, 37u}) {
    const Bytes k = key(keylen);
    const Bytes expected = one_shot(msg, k, 64);
    // The split runs from 0 to 300 inclusive, so both an empty first update and an empty second
    // update are covered.
    for (std::uint32_t split = 0; split <= msg.size(); ++split) {
      blake2b_state s;
      ASSERT_EQ(keylen ? initKey_blake2b(&s, 64, k.data(), keylen) : init_blake2b(&s, 64), 0);
      ASSERT_EQ(update_blake2b(&s, msg.data(), split), 0);
      ASSERT_EQ(update_blake2b(&s, msg.data() + split, static_cast<std::uint32_t>(msg.size() - split)), 0);
      Bytes out(64);
      ASSERT_EQ(finalHash_blake2b(&s, out.data(), 64), 0);
      ASSERT_EQ(out, expected) << "split at " << split << " key " << keylen;
    }
    blake2b_state s;
    ASSERT_EQ(keylen ? initKey_blake2b(&s, 64, k.data(), keylen) : init_blake2b(&s, 64), 0);
    const std::uint32_t parts[] = {0, 1, 127, 0, 128, 5, 0, 39};
    std::size_t at = 0;
    for (std::uint32_t part : parts) {
      ASSERT_EQ(update_blake2b(&s, msg.data() + at, part), 0);
      at += part;
    }
    ASSERT_EQ(at, msg.size());
    Bytes out(64);
    ASSERT_EQ(finalHash_blake2b(&s, out.data(), 64), 0);
    EXPECT_EQ(out, expected);
  }
}

// The 128-bit byte counter carries from t0 into t1: a state whose t0 is
// 128 short of wrapping, against a Python model of the compression that
// starts from the same counter.
TEST(Blake2b, ByteCounterCarriesIntoHighWord) {
  const std::string oracle = zt::python(R"(
import struct
IV = [0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
      0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179]
S = [[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15],[14,10,4,8,9,15,13,6,1,12,0,2,11,7,5,3],
     [11,8,12,0,5,2,15,13,10,14,3,6,7,1,9,4],[7,9,3,1,13,12,11,14,2,6,5,10,4,0,15,8],
     [9,0,5,7,2,4,10,15,14,1,11,12,6,8,3,13],[2,12,6,10,0,11,8,3,4,13,7,5,15,14,1,9],
     [12,5,1,15,14,13,4,10,0,7,6,3,9,2,8,11],[13,11,7,14,12,1,3,9,5,0,15,4,8,6,2,10],
     [6,15,14,9,11,3,0,8,12,2,13,7,1,4,10,5],[10,2,8,4,7,6,1,5,15,11,9,14,3,12,13,0]]
M64 = (1 << 64) - 1
def rotr(x, n): return ((x >> n) | (x << (64 - n))) & M64
def F(h, block, t, last):
    m = struct.unpack('<16Q', block)
    v = h + IV[:]
    v[12] ^= t & M64; v[13] ^= t >> 64
    if last: v[14] ^= M64
    for r in range(12):
        s = S[r % 10]
        for i, (a, b, c, d) in enumerate([(0,4,8,12),(1,5,9,13),(2,6,10,14),(3,7,11,15),
                                          (0,5,10,15),(1,6,11,12),(2,7,8,13),(3,4,9,14)]):
            x, y = m[s[2*i]], m[s[2*i+1]]
            v[a] = (v[a] + v[b] + x) & M64; v[d] = rotr(v[d] ^ v[a], 32)
            v[c] = (v[c] + v[d]) & M64; v[b] = rotr(v[b] ^ v[c], 24)
            v[a] = (v[a] + v[b] + y) & M64; v[d] = rotr(v[d] ^ v[a], 16)
            v[c] = (v[c] + v[d]) & M64; v[b] = rotr(v[b] ^ v[c], 63)
    return [h[i] ^ v[i] ^ v[i + 8] for i in range(8)]
h = IV[:]; h[0] ^= 0x01010040
t = (1 << 64) - 128
msg = bytes((i * 7 + 3) & 0xff for i in range(300))
blocks = [msg[0:128], msg[128:256], msg[256:300]]
t += 128; h = F(h, blocks[0], t, False)
t += 128; h = F(h, blocks[1], t, False)
t += 44;  h = F(h, blocks[2].ljust(128, b'\0'), t, True)
print(struct.pack('<8Q', *h).hex())
)");
  blake2b_state s;
  ASSERT_EQ(init_blake2b(&s, 64), 0);
  // Sets t0 to 2^64-128 to match the model's starting t. The first 128-byte block then brings it
  // to exactly 2^64, so t0 wraps to 0 and 1 carries into number_bytes[1].
  s.number_bytes[0] = ~std::uint64_t{0} - 127;
  const Bytes msg = message(300);
  ASSERT_EQ(update_blake2b(&s, msg.data(), 300), 0);
  EXPECT_EQ(s.number_bytes[1], 1u);
  Bytes out(64);
  ASSERT_EQ(finalHash_blake2b(&s, out.data(), 64), 0);
  EXPECT_EQ(zt::hex(out), oracle);
}

TEST(Blake2b, FinishWritesTheStateDigestLengthAndWipes) {
  const Bytes msg = message(50);
  blake2b_state s;
  ASSERT_EQ(init_blake2b(&s, 20), 0);
  ASSERT_EQ(update_blake2b(&s, msg.data(), 50), 0);
  Bytes out(64, 0xee);
  // The room given is 64 but the digest length is 20, so only the first 20 bytes may be written
  // and the rest must keep 0xee.
  ASSERT_EQ(finalHash_blake2b(&s, out.data(), 64), 0);  // more room than the digest
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 20), one_shot(msg, {}, 20));
  EXPECT_EQ(Bytes(out.begin() + 20, out.end()), Bytes(44, 0xee));
  // A value-initialized state is all zero, so these compares show that finishing cleared the
  // chaining words and the buffer.
  const blake2b_state zero{};
  EXPECT_EQ(std::memcmp(s.hash_state, zero.hash_state, sizeof s.hash_state), 0);
  EXPECT_EQ(std::memcmp(s.buf, zero.buf, sizeof s.buf), 0);
}

TEST(Blake2b, StateErrorsInTheirOrder) {
  const Bytes k = key(65);
  std::uint8_t in[1] = {0}, out[64];
  blake2b_state s;

  // A zero length succeeds before anything is checked.
  EXPECT_EQ(update_blake2b(nullptr, nullptr, 0), 0);
  EXPECT_EQ(update_blake2b(nullptr, in, 1), -1501);
  ASSERT_EQ(init_blake2b(&s, 64), 0);
  EXPECT_EQ(update_blake2b(&s, nullptr, 1), -1501);

  // A bad length at init leaves a finished state behind.
  for (std::uint32_t bad : {0u, 65u}) {
    EXPECT_EQ(init_blake2b(&s, bad), -1);
    EXPECT_EQ(update_blake2b(&s, in, 1), -1506);
    EXPECT_EQ(finalHash_blake2b(&s, out, 64), -1506);
  }
  EXPECT_EQ(init_blake2b(nullptr, 64), -1501);

  // Finishing twice; too little room is reported before the reuse.
  ASSERT_EQ(init_blake2b(&s, 32), 0);
  EXPECT_EQ(finalHash_blake2b(&s, out, 31), -1501);
  EXPECT_EQ(finalHash_blake2b(&s, nullptr, 64), -1501);
  EXPECT_EQ(finalHash_blake2b(nullptr, out, 64), -1501);
  EXPECT_EQ(finalHash_blake2b(&s, out, 32), 0);
  EXPECT_EQ(finalHash_blake2b(&s, out, 32), -1506);
  EXPECT_EQ(finalHash_blake2b(&s, out, 31), -1501);
  EXPECT_EQ(update_blake2b(&s, in, 1), -1506);

  // Keyed start: bad sizes or key give -1513, a NULL state -1501.
  EXPECT_EQ(initKey_blake2b(nullptr, 64, k.data(), 64), -1501);
  // Key length 65 here, and below: key length 0, a NULL key with a length, and digest lengths 0
  // and 65. All give -1513.
  EXPECT_EQ(initKey_blake2b(&s, 64, k.data(), 65), -1513);
  EXPECT_EQ(initKey_blake2b(&s, 64, k.data(), 0), -1513);
  EXPECT_EQ(initKey_blake2b(&s, 64, nullptr, 16), -1513);
  EXPECT_EQ(initKey_blake2b(&s, 0, k.data(), 16), -1513);
  EXPECT_EQ(initKey_blake2b(&s, 65, k.data(), 16), -1513);
  EXPECT_EQ(initKey_blake2b(&s, 64, k.data(), 64), 0);

  // Parameter blocks: NULL pointers, and digest lengths the finish could not write.
  blake2b_param p{};
  // Only fanout and depth are set; the other fields stay zero from value-initialization, and
  // digest_length is set by the loop.
  p.fanout = p.depth = 1;
  EXPECT_EQ(initParam_blake2b(nullptr, &p), -1501);
  EXPECT_EQ(initParam_blake2b(&s, nullptr), -1501);
  for (std::uint8_t bad : {0, 65, 255}) {
    p.digest_length = bad;
    EXPECT_EQ(initParam_blake2b(&s, &p), -1513);
  }
  p.digest_length = 64;
  ASSERT_EQ(initParam_blake2b(&s, &p), 0);
  ASSERT_EQ(finalHash_blake2b(&s, out, 64), 0);
  // A block with digest length 64, fanout 1, depth 1 and no key yields the unkeyed 64-byte digest
  // of empty input.
  EXPECT_EQ(Bytes(out, out + 64), one_shot({}, {}, 64));
}

TEST(Blake2b, OneShotArgumentErrors) {
  const Bytes k = key(65), msg = message(10);
  std::uint8_t out[64];
  struct Case {
    const std::uint8_t *in;
    std::uint32_t inlen;
    const std::uint8_t *key;
    std::uint32_t keylen;
    std::uint8_t *out;
    std::uint32_t outlen;
    int rc;
  } cases[] = {
      {nullptr, 1, nullptr, 0, out, 64, -1501},    {msg.data(), 10, k.data(), 65, out, 64, -1501},
      {msg.data(), 10, nullptr, 1, out, 64, -1501}, {msg.data(), 10, nullptr, 0, out, 0, -1501},
      {msg.data(), 10, nullptr, 0, out, 65, -1501}, {msg.data(), 10, nullptr, 0, nullptr, 64, -1501},
      {nullptr, 0, nullptr, 0, out, 64, 0},         {msg.data(), 10, k.data(), 64, out, 1, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(Blake2B_BufferHash(c.in, c.inlen, c.key, c.keylen, c.out, c.outlen), c.rc);
}

TEST(Blake2b, FileHashEqualsBufferHashAndOpenssl) {
  zt::TempDir dir;
  // 100000 bytes spans several read chunks and ends mid-block.
  for (std::size_t n : {std::size_t{0}, std::size_t{128}, std::size_t{100000}}) {
    const Bytes msg = message(n);
    const std::string file = dir.write(std::to_string(n) + ".bin", msg);
    for (std::uint32_t keylen : {0u, 64u}) {
      const Bytes k = key(keylen);
      Bytes out(64);
      ASSERT_EQ(Blake2B_FileHash(file.c_str(), k.data(), keylen, out.data(), 64), 0);
      EXPECT_EQ(out, one_shot(msg, k, 64)) << n << " " << keylen;
    }
    // With -r, openssl prints the hex digest first, so its first 128 characters are the 64 digest
    // bytes.
    const std::string dgst = zt::run("openssl dgst -blake2b512 -r " + zt::shell_quote(file));
    Bytes out(64);
    ASSERT_EQ(Blake2B_FileHash(file.c_str(), nullptr, 0, out.data(), 64), 0);
    EXPECT_EQ(zt::hex(out), dgst.substr(0, 128));
  }
}

TEST(Blake2b, FileHashErrors) {
  zt::TempDir dir;
  const std::string file = dir.write("f", message(10));
  const std::string missing = dir.file("missing");
  Bytes out(64, 0x5a);
  const Bytes untouched = out;
  EXPECT_EQ(Blake2B_FileHash(nullptr, nullptr, 0, out.data(), 64), -1501);
  EXPECT_EQ(Blake2B_FileHash(missing.c_str(), nullptr, 0, out.data(), 64), -1503);
  // Passing a directory fails like a missing file does, with -1503.
  EXPECT_EQ(Blake2B_FileHash(dir.path().c_str(), nullptr, 0, out.data(), 64), -1503);
  // The file is opened before the arguments are checked.
  EXPECT_EQ(Blake2B_FileHash(missing.c_str(), nullptr, 0, nullptr, 64), -1503);
  EXPECT_EQ(Blake2B_FileHash(file.c_str(), nullptr, 0, nullptr, 64), -1501);
  EXPECT_EQ(Blake2B_FileHash(file.c_str(), nullptr, 0, out.data(), 65), -1501);
  // A NULL key with length 5 gives -1501.
  EXPECT_EQ(Blake2B_FileHash(file.c_str(), nullptr, 5, out.data(), 64), -1501);
  // A read that fails (this file opens but every read from offset 0 is an
  // I/O error) fails the hash and writes nothing.
  EXPECT_EQ(Blake2B_FileHash("/proc/self/mem", nullptr, 0, out.data(), 64), -1503);
  // None of the failing calls above changed the caller's buffer.
  EXPECT_EQ(out, untouched);
}

TEST(Blake2b, BlaMkaMixingMatchesModel) {
  // a + b + 2 * lo32(a) * lo32(b) must use the full 64-bit product.
  std::uint64_t v[16];
  // The constant times (i+1) wraps mod 2^64, and adding 0xffffffff leaves both 32-bit halves
  // large, so the product of the low halves needs more than 32 bits.
  for (int i = 0; i < 16; ++i) v[i] = 0xfedcba9876543210ULL * static_cast<std::uint64_t>(i + 1) + 0xffffffffULL;
  std::ostringstream words;
  for (int i = 0; i < 16; ++i) words << v[i] << ",";
  const std::string oracle = zt::python(R"(
M = (1 << 64) - 1
v = [)" + words.str() + R"(]
def rotr(x, n): return ((x >> n) | (x << (64 - n))) & M
def f(x, y): return (x + y + 2 * (x & 0xffffffff) * (y & 0xffffffff)) & M
def g(a, b, c, d):
    v[a] = f(v[a], v[b]); v[d] = rotr(v[d] ^ v[a], 32); v[c] = f(v[c], v[d]); v[b] = rotr(v[b] ^ v[c], 24)
    v[a] = f(v[a], v[b]); v[d] = rotr(v[d] ^ v[a], 16); v[c] = f(v[c], v[d]); v[b] = rotr(v[b] ^ v[c], 63)
idx = [3, 14, 1, 9, 0, 7, 12, 5, 10, 2, 15, 6, 8, 11, 4, 13]
for a, b, c, d in [(0,4,8,12),(1,5,9,13),(2,6,10,14),(3,7,11,15),(0,5,10,15),(1,6,11,12),(2,7,8,13),(3,4,9,14)]:
    g(idx[a], idx[b], idx[c], idx[d])
print(' '.join('%016x' % x for x in v))
)");
  // The sixteen indices say which word of v stands in for each of positions 0..15. They must match
  // idx in the Python model.
  permutation_blake2b(v, 3, 14, 1, 9, 0, 7, 12, 5, 10, 2, 15, 6, 8, 11, 4, 13);
  std::ostringstream got;
  for (int i = 0; i < 16; ++i) {
    char word[17];
    // Each word is written as 16 lowercase hex digits, separated by single spaces, the same format
    // as the model's '%016x' join.
    std::snprintf(word, sizeof word, "%016llx", static_cast<unsigned long long>(v[i]));
    got << (i ? " " : "") << word;
  }
  EXPECT_EQ(got.str(), oracle);
}

}  // namespace
