/*
 * Tests the RIPEMD-160 code at three levels: the one-shot buffer hash, the block layer of init,
 * compress and finish, and the file hash. Results are checked against fixed digests, Python's
 * hashlib, openssl and a padded final block built by hand. message() builds a byte pattern that
 * the Python oracle rebuilds with the same formula, so both sides hash identical bytes at any
 * length. digest() wraps the buffer hash and returns hex, and every other path is compared with
 * it. The error test fixes the return codes and checks that failing calls leave the output buffer
 * untouched.
 */
#include "hash/ripemd160.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "support/testutil.h"

namespace {

using zt::Bytes;

// Byte i is (i * 13 + 5) mod 256, so byte 0 is 5, byte 1 is 18 and byte 20 is 265 & 0xff = 9; the
// Python oracle uses the same expression.
Bytes message(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 13 + 5) & 0xff);
  return b;
}

// The size is narrowed to 32 bits, so messages passed here must stay below 4 GiB.
std::string digest(const Bytes &in) {
  std::uint8_t out[20];
  RIPEMD160_BufferHash(in.data(), static_cast<std::uint32_t>(in.size()), out);
  return zt::hex(out, 20);
}

TEST(Ripemd160, PublishedTestMessages) {
  std::string eight_times;
  // 80 bytes, more than one 64-byte block, so the tail is hashed after a full compression.
  for (int i = 0; i < 8; ++i) eight_times += "1234567890";
  const struct {
    std::string text;
    const char *digest;
  } vectors[] = {
      {"", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
      {"a", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
      {"abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
      {"message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36"},
      {"abcdefghijklmnopqrstuvwxyz", "f71c27109c692c1b56bbdceb5b9d2865b3708dbc"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "b0e20b6e3116640286ed3a87a5713079b21f5189"},
      {eight_times, "9b752e45573d4b39f4dbd3323cab82bf63326bfb"},
      {std::string(1000000, 'a'), "52783243c1697bdbe16d37f97f68f08325dc1528"},
  };
  for (const auto &v : vectors) {
    // Only the first 20 characters label a failure, which keeps the one-million-byte case
    // readable.
    EXPECT_EQ(digest(zt::bytes_of(v.text)), v.digest) << v.text.substr(0, 20);
  }
}

// Every length 0..300 covers the one- and two-block paddings (55, 56, 63,
// 64 bytes of tail) and several whole blocks.
TEST(Ripemd160, EveryLengthMatchesHashlib) {
  // The script prints one "n hexdigest" line for every length from 0 to 300, read back pairwise
  // below.
  const std::string oracle = zt::python(R"(
import hashlib
for n in range(301):
    msg = bytes((i * 13 + 5) & 0xff for i in range(n))
    print(n, hashlib.new('ripemd160', msg).hexdigest())
)");
  std::istringstream lines(oracle);
  std::size_t n;
  std::string expected;
  int rows = 0;
  // ASSERT stops at the first mismatching length, so one padding error does not flood the log.
  while (lines >> n >> expected) {
    ++rows;
    ASSERT_EQ(digest(message(n)), expected) << "length " << n;
  }
  // Catches a Python run that printed fewer rows, which would otherwise end the loop early and
  // pass.
  EXPECT_EQ(rows, 301);
}

// finish_ripemd160 places the 64-bit bit length from its two byte-count
// halves: compare with the padded final block built byte by byte.
TEST(Ripemd160, FinishEncodesTheSixtyFourBitLength) {
  const struct {
    std::uint32_t lsw, msw;
  } lengths[] = {{5, 0}, {0xE0000005, 3}, {0x2000003C, 0x1FFFFFFF}, {56, 1}};
  const Bytes tail = message(63);
  for (const auto &len : lengths) {
    // Only the partial final block reaches finish, so t = lsw mod 64 bytes of the tail are used;
    // 0xE0000005 gives 5.
    const std::uint32_t t = len.lsw & 63;
    // tail || 0x80 || zeros || LE64(8 * length), in one or two blocks.
    Bytes padded(tail.begin(), tail.begin() + t);
    padded.push_back(0x80);
    while (padded.size() % 64 != 56) padded.push_back(0);
    const std::uint64_t bits = ((static_cast<std::uint64_t>(len.msw) << 32) | len.lsw) << 3;
    // The bit count is appended least significant byte first.
    for (int i = 0; i < 8; ++i) padded.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    std::uint32_t expected[5], got[5];
    init_ripemd160(expected);
    for (std::size_t off = 0; off < padded.size(); off += 64) {
      std::uint32_t X[16];
      // Copies the block as host-order words; on a little-endian host this equals the explicit
      // byte assembly used in BlockLayerEqualsBufferHash.
      std::memcpy(X, padded.data() + off, 64);
      compress_ripemd160(expected, X);
    }
    init_ripemd160(got);
    // The same 63-byte tail serves every length, so finish must read only lsw & 63 bytes of it;
    // the total length is passed as low and high 32-bit halves.
    finish_ripemd160(got, tail.data(), len.lsw, len.msw);
    EXPECT_EQ(std::memcmp(got, expected, sizeof got), 0) << std::hex << len.lsw << " " << len.msw;
  }
}

// The block layer driven as a streaming caller does: whole blocks as 16
// little-endian words, then the tail with the total length.
TEST(Ripemd160, BlockLayerEqualsBufferHash) {
  // 0 goes straight to finish; 55 and 56 straddle the one-block padding limit; 64 leaves an empty
  // tail; 1023–1025 sit around 16 whole blocks.
  for (std::size_t n : {0, 55, 56, 64, 1023, 1024, 1025}) {
    const Bytes msg = message(n);
    std::uint32_t h[5];
    init_ripemd160(h);
    std::size_t off = 0;
    for (; off + 64 <= n; off += 64) {
      std::uint32_t X[16];
      // The words are built little-endian from bytes, so the result does not depend on host order.
      // The top byte is cast before shifting by 24 so that the promoted int is not shifted into
      // its sign bit.
      for (int i = 0; i < 16; ++i)
        X[i] = msg[off + 4 * i] | msg[off + 4 * i + 1] << 8 | msg[off + 4 * i + 2] << 16 |
               static_cast<std::uint32_t>(msg[off + 4 * i + 3]) << 24;
      compress_ripemd160(h, X);
    }
    // The high length word is 0 because every n here fits in 32 bits; off now points at the n mod
    // 64 remaining bytes.
    finish_ripemd160(h, msg.data() + off, static_cast<std::uint32_t>(n), 0);
    std::uint8_t out[20];
    // The five state words are written out little-endian to form the 20-byte digest.
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<std::uint8_t>(h[i] >> (8 * j));
    EXPECT_EQ(zt::hex(out, 20), digest(msg)) << n;
  }
}

TEST(Ripemd160, FileHashEqualsBufferHashAndOpenssl) {
  zt::TempDir dir;
  // 0, 1024 and 1025 bytes, and one that spans several read chunks.
  for (std::size_t n : {0, 1024, 1025, 40000}) {
    const Bytes msg = message(n);
    const std::string file = dir.write(std::to_string(n) + ".bin", msg);
    std::uint8_t out[20];
    ASSERT_EQ(RIPEMD160_FileHash(file.c_str(), out), 0);
    EXPECT_EQ(zt::hex(out, 20), digest(msg)) << n;
    // With -r, openssl prints the hex digest first, so its first 40 characters are the 20-byte
    // digest.
    EXPECT_EQ(zt::hex(out, 20), zt::run("openssl dgst -ripemd160 -r " + zt::shell_quote(file)).substr(0, 40)) << n;
  }
}

TEST(Ripemd160, NullArgumentsAndFileErrors) {
  zt::TempDir dir;
  const std::string file = dir.write("f", message(10));
  std::uint8_t out[20];
  // Filling out with 0x5a shows whether any failing call wrote to it.
  std::memset(out, 0x5a, sizeof out);
  // A NULL path or a NULL output gives -1601, while files that cannot be opened or read give
  // -1603.
  EXPECT_EQ(RIPEMD160_FileHash(nullptr, out), -1601);
  EXPECT_EQ(RIPEMD160_FileHash(file.c_str(), nullptr), -1601);
  EXPECT_EQ(RIPEMD160_FileHash(dir.file("missing").c_str(), out), -1603);
  // A directory path fails with the same code as a missing file.
  EXPECT_EQ(RIPEMD160_FileHash(dir.path().c_str(), out), -1603);
  // Opens, but every read from offset 0 is an I/O error: nothing is written.
  EXPECT_EQ(RIPEMD160_FileHash("/proc/self/mem", out), -1603);
  // None of the failing file calls above wrote any output.
  EXPECT_EQ(zt::hex(out, 20), zt::hex(Bytes(20, 0x5a)));

  // The buffer hash reports nothing: NULL arguments leave it a no-op.
  RIPEMD160_BufferHash(nullptr, 5, out);
  RIPEMD160_BufferHash(out, 5, nullptr);
  EXPECT_EQ(out[0], 0x5a);
  // A NULL input with a count of 0 is hashed as the empty message and yields the empty-string
  // digest from PublishedTestMessages.
  RIPEMD160_BufferHash(nullptr, 0, out);
  EXPECT_EQ(zt::hex(out, 20), "9c1185a5c5e9fc54612808977ee8f548b2258d31");
}

}  // namespace
