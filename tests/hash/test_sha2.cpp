// SHA-1, SHA-2 and HMAC-SHA-2 against FIPS 180-4 and RFC 4231 vectors,
// Python's hashlib/hmac and `openssl dgst`, on every compression path this
// CPU has (portable, SHA extensions + AVX2, AVX-512VL).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/cpu.h"
#include "hash/sha2.h"
#include "hash/sha2_internal.h"
#include "support/cpu_paths.h"
#include "support/testutil.h"

namespace {

using zc::cpu::Feature;
using zt::Bytes;

// One row per algorithm lets each test loop over kAlgs. digest and block are byte counts, and
// buffer and file point at the single-algorithm entry points.
struct Alg {
  const char *name;  // as hashlib and openssl know it
  int bits;          // hashSizeBits for SHA2_*, 0 for SHA-1
  std::size_t digest;
  std::size_t block;
  int32_t (*buffer)(const uint8_t *, uint32_t, uint8_t *);
  int32_t (*file)(const char *, uint8_t *);
};

// The order is relied on: FipsExamples indexes its digest columns by position, and kAlgs[1] is
// used as SHA-256 and kAlgs[0] as SHA-1 below.
const Alg kAlgs[] = {
    {"sha1", 0, 20, 64, SHA1_BufferHash, SHA1_FileHash},
    {"sha256", 256, 32, 64, SHA256_BufferHash, SHA256_FileHash},
    {"sha384", 384, 48, 128, SHA384_BufferHash, SHA384_FileHash},
    {"sha512", 512, 64, 128, SHA512_BufferHash, SHA512_FileHash},
};

// Joins strings by appending (GCC 12 warns falsely on some operator+ chains).
template <class... T>
std::string cat(const T &...parts) {
  // The fold expression appends each part left to right, so any type std::string::append takes can
  // be passed.
  std::string s;
  (s.append(parts), ...);
  return s;
}

// Byte i is (i * 37 + 11) mod 256, giving 11, 48, 85, …; the narrowing cast does what & 255 does
// in kPyPattern.
Bytes pattern(std::size_t n) {
  Bytes m(n);
  for (std::size_t i = 0; i < n; ++i) m[i] = static_cast<uint8_t>(i * 37 + 11);
  return m;
}
// The same bytes, as Python builds them.
const char *const kPyPattern = "def pattern(n): return bytes((i * 37 + 11) & 255 for i in range(n))\n";

// A nonzero return is recorded as a failure, but the buffer is still returned so the caller's
// comparison reports as well.
Bytes hash_buffer(const Alg &alg, const Bytes &m) {
  Bytes out(alg.digest);
  EXPECT_EQ(alg.buffer(m.data(), static_cast<uint32_t>(m.size()), out.data()), 0);
  return out;
}

Bytes hash_file(const Alg &alg, const std::string &path) {
  Bytes out(alg.digest);
  EXPECT_EQ(alg.file(path.c_str(), out.data()), 0) << path;
  return out;
}

// The output length is bits / 8: 32, 48 or 64 bytes for 256, 384 or 512.
Bytes hmac(int bits, const Bytes &key, const Bytes &msg) {
  Bytes out(static_cast<std::size_t>(bits / 8));
  EXPECT_EQ(SHA2_HMAC(msg.data(), static_cast<uint32_t>(msg.size()), key.data(), static_cast<uint32_t>(key.size()),
                      bits, out.data()),
            0);
  return out;
}

// Lines "name length hexdigest" from Python for every algorithm at every
// length, keyed "name/length".
std::map<std::string, std::string> python_digests(const std::vector<std::size_t> &lengths) {
  // The generated loop prints lines such as "sha256/56 <hex>". The trailing comma left in the
  // Python list literal is valid syntax.
  std::ostringstream program;
  program << "import hashlib\n" << kPyPattern << "for n in [";
  for (std::size_t n : lengths) program << n << ",";
  program << "]:\n  for h in ['sha1','sha256','sha384','sha512']:\n"
             "    print(h + '/' + str(n), hashlib.new(h, pattern(n)).hexdigest())\n";
  std::map<std::string, std::string> table;
  std::istringstream lines(zt::python(program.str()));
  std::string key, value;
  while (lines >> key >> value) table[key] = value;
  return table;
}

// Runs every test of a suite once per CPU path this machine has (all
// features, without AVX-512, without AVX2, without the SHA extensions, and
// portable).
class Sha2Paths : public zt::CpuPathTest {};

// Every feature switched off: the portable compressions.
constexpr std::uint32_t kPortable = (1u << zc::cpu::kFeatureCount) - 1;

// ---- Digests ----------------------------------------------------------------

TEST_P(Sha2Paths, FipsExamples) {
  const std::string abc = "abc";
  const std::string two_blocks_256 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  const std::string two_blocks_512 =
      "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
      "nopqrstu";
  const std::string million_a(1000000, 'a');
  struct Case {
    const std::string *message;
    const char *digest[4];  // SHA-1, SHA-256, SHA-384, SHA-512
  };
  static const std::string empty;
  const Case cases[] = {
      {&empty,
       {"da39a3ee5e6b4b0d3255bfef95601890afd80709", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
        "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b",
        "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd474"
        "17a81a538327af927da3e"}},
      {&abc,
       {"a9993e364706816aba3e25717850c26c9cd0d89d", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
        "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7",
        "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643"
        "ce80e2a9ac94fa54ca49f"}},
      {&two_blocks_256,
       {"84983e441c3bd26ebaae4aa1f95129e5e54670f1", "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
        "3391fdddfc8dc7393707a65b1b4709397cf8b1d162af05abfe8f450de5f36bc6b0455a8520bc4e6f5fe95b1fe3c8452b",
        "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea57789ca031ad85c7a71"
        "dd70354ec631238ca3445"}},
      {&two_blocks_512,
       {"a49b2446a02c645bf419f995b67091253a04a259", "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1",
        "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039",
        "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6d"
        "d26545e96e55b874be909"}},
      {&million_a,
       {"34aa973cd4c4daa4f61eeb2bdbad27316534016f", "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
        "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985",
        "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c5c2c4"
        "9aa2e4eadb217ad8cc09b"}},
  };
  for (const Case &c : cases) {
    const Bytes m = zt::bytes_of(*c.message);
    for (int a = 0; a < 4; ++a) {
      const Alg &alg = kAlgs[a];
      SCOPED_TRACE(std::string(alg.name) + " of " + std::to_string(m.size()) + " bytes");
      EXPECT_EQ(zt::hex(hash_buffer(alg, m)), c.digest[a]);
      // SHA-1 has bits 0 and is reachable only through its own function; for the rest,
      // SHA2_BufferHash must pick the same result from bits.
      if (alg.bits != 0) {
        Bytes out(alg.digest);
        // A non-NULL input with a count of 0 is the empty message.
        ASSERT_EQ(SHA2_BufferHash(m.empty() ? reinterpret_cast<const uint8_t *>("") : m.data(),
                                  static_cast<uint32_t>(m.size()), alg.bits, out.data()),
                  0);
        EXPECT_EQ(zt::hex(out), c.digest[a]);
      }
    }
  }
}

// Lengths where the padding moves into a second block (55/56 for 64-byte
// blocks, 111/112 for 128-byte blocks) and where the message fills whole
// blocks, hashed from buffers and from files, checked against Python and
// against `openssl dgst` on the same files.
TEST_P(Sha2Paths, PaddingEdgesAgainstPythonAndOpenssl) {
  // 1000 covers several whole blocks plus a tail: 15 × 64 + 40, or 7 × 128 + 104.
  const std::vector<std::size_t> lengths = {0, 1, 55, 56, 57, 63, 64, 65, 111, 112, 113, 119, 120, 127, 128, 129, 1000};
  // Static, so Python runs once for all CPU-path instantiations; the expected digests do not
  // depend on the path.
  static const auto expected = python_digests(lengths);
  zt::TempDir dir;
  std::string files;
  // Each file is named "m<n>", and all quoted paths are gathered so that openssl hashes every file
  // in one run per algorithm.
  for (std::size_t n : lengths) files += cat(" ", zt::shell_quote(dir.write(cat("m", std::to_string(n)), pattern(n))));

  for (const Alg &alg : kAlgs) {
    // openssl dgst -r prints "<hex> *<path>" per file.
    std::map<std::string, std::string> by_openssl;
    for (const std::string &line : zt::lines(zt::run(std::string("openssl dgst -") + alg.name + " -r" + files))) {
      const auto star = line.find(" *");
      // Lines without " *" are skipped, and the path after it becomes the key.
      if (star != std::string::npos) by_openssl[line.substr(star + 2)] = line.substr(0, star);
    }

    for (std::size_t n : lengths) {
      SCOPED_TRACE(std::string(alg.name) + " of " + std::to_string(n) + " bytes");
      const std::string want = expected.at(cat(alg.name, "/", std::to_string(n)));
      const std::string file = dir.file(cat("m", std::to_string(n)));
      EXPECT_EQ(zt::hex(hash_buffer(alg, pattern(n))), want);
      EXPECT_EQ(zt::hex(hash_file(alg, file)), want);
      // operator[] yields an empty string for a file openssl did not report, so a missing line
      // shows up as a mismatch rather than an exception.
      EXPECT_EQ(by_openssl[file], want);
    }
  }
}

// Files are read in chunks of 32 KiB: a file of exactly one chunk, one that
// ends one block into a chunk, and one with a ragged tail.
TEST_P(Sha2Paths, FilesLongerThanOneRead) {
  zt::TempDir dir;
  // 32768 is one chunk, 65536 + 128 ends one 128-byte block into the third chunk, and 100003
  // leaves 1699 bytes after three chunks.
  for (std::size_t n : {std::size_t{32768}, std::size_t{65536 + 128}, std::size_t{100003}}) {
    const Bytes m = pattern(n);
    const std::string path = dir.write("f", m);
    for (const Alg &alg : kAlgs) {
      SCOPED_TRACE(std::string(alg.name) + " of " + std::to_string(n) + " bytes");
      EXPECT_EQ(hash_file(alg, path), hash_buffer(alg, m));
      if (alg.bits != 0) {
        Bytes out(alg.digest);
        ASSERT_EQ(SHA2_FileHash(path.c_str(), alg.bits, out.data()), 0);
        EXPECT_EQ(out, hash_buffer(alg, m));
      }
    }
  }
  // Also checks a file hash against Python directly, not only against the buffer hash.
  EXPECT_EQ(zt::hex(hash_file(kAlgs[1], dir.write("big", pattern(100003)))),
            zt::python(std::string("import hashlib\n") + kPyPattern +
                       "print(hashlib.sha256(pattern(100003)).hexdigest())"));
}

// A streaming caller drives the block functions with constants from the
// Constants_ functions, the initial value and its own padding.
TEST_P(Sha2Paths, BlockFunctionsDrivenAsAStream) {
  uint32_t k1[80], k256[64];
  uint64_t k512[80];
  Constants_sha1(k1);
  Constants_sha2(k256);
  Constants_sha512(k512);

  // Two padded blocks: 64-byte blocks hold 119 message bytes, 128-byte blocks 239.
  auto padded = [](std::size_t block) {
    // Leaves room for exactly one 0x80 byte and a length field of block/8 bytes: 128 − 1 − 8 = 119
    // for 64-byte blocks and 256 − 1 − 16 = 239 for 128-byte blocks.
    const std::size_t n = 2 * block - 1 - block / 8;
    Bytes m = pattern(n);
    const Bytes digest_input = m;
    m.push_back(0x80);
    // The resize zero-fills the rest, including the high bytes of the length field. Only two
    // length bytes are written because 8n (952 or 1912) fits in 16 bits.
    m.resize(2 * block - 2);
    m.push_back(static_cast<uint8_t>((8 * n) >> 8));
    // The bit length is stored big-endian; for n = 119 it is 952 = 0x03B8, giving bytes 0x03 and
    // 0xB8.
    m.push_back(static_cast<uint8_t>(8 * n));
    return std::make_pair(digest_input, m);
  };

  {
    auto [message, blocks] = padded(64);
    // The block functions start from whatever state they are given, so the caller supplies the
    // algorithm's initial hash value.
    uint32_t h[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
    SHA1_BlockHash(blocks.data(), k1, h);
    SHA1_BlockHash(blocks.data() + 64, k1, h);
    Bytes out(20);
    // Unlike RIPEMD-160, the state words are serialised most significant byte first.
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<uint8_t>(h[i] >> (24 - 8 * j));
    EXPECT_EQ(out, hash_buffer(kAlgs[0], message));
  }
  {
    auto [message, blocks] = padded(64);
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    SHA256_BlockHash(blocks.data(), k256, h);
    SHA256_BlockHash(blocks.data() + 64, k256, h);
    Bytes out(32);
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<uint8_t>(h[i] >> (24 - 8 * j));
    EXPECT_EQ(out, hash_buffer(kAlgs[1], message));
  }
  {
    auto [message, blocks] = padded(128);
    uint64_t h384[8] = {0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
                        0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
    uint64_t h512[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
                        0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
    SHA384_BlockHash(blocks.data(), k512, h384);
    SHA384_BlockHash(blocks.data() + 128, k512, h384);
    SHA512_BlockHash(blocks.data(), k512, h512);
    SHA512_BlockHash(blocks.data() + 128, k512, h512);
    Bytes out384(48), out512(64);
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j) {
        if (i < 6) out384[8 * i + j] = static_cast<uint8_t>(h384[i] >> (56 - 8 * j));
        out512[8 * i + j] = static_cast<uint8_t>(h512[i] >> (56 - 8 * j));
      }
    EXPECT_EQ(out384, hash_buffer(kAlgs[2], message));
    EXPECT_EQ(out512, hash_buffer(kAlgs[3], message));
  }
}

// The block functions compress with the constants they are given, on every
// path: changed constants change the result, and every path agrees on it.
TEST(Sha2Blocks, UseTheConstantsTheyAreGiven) {
  const Bytes block = pattern(128);
  uint32_t k1[80], k256[64];
  uint64_t k512[80];
  Constants_sha1(k1);
  Constants_sha2(k256);
  Constants_sha512(k512);

  // Compresses one block for each algorithm from arbitrary states 1..8 with the masked features
  // off. SHA-1 and SHA-256 read only the first 64 of the 128 bytes.
  auto run = [&](std::uint32_t disabled) {
    const zt::CpuPathScope scope(disabled);
    std::vector<uint64_t> results;
    uint32_t h1[5] = {1, 2, 3, 4, 5}, h256[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint64_t h512[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    SHA1_BlockHash(block.data(), k1, h1);
    SHA256_BlockHash(block.data(), k256, h256);
    SHA512_BlockHash(block.data(), k512, h512);
    results.insert(results.end(), h1, h1 + 5);
    results.insert(results.end(), h256, h256 + 8);
    results.insert(results.end(), h512, h512 + 8);
    return results;
  };

  const auto standard = run(0);
  EXPECT_EQ(run(kPortable), standard);
  // One bit of each table's first constant is flipped. The changed results must still agree across
  // paths, so every path takes its constants from its argument.
  k1[0] ^= 1;
  k256[0] ^= 1;
  k512[0] ^= 1;
  const auto changed = run(0);
  EXPECT_EQ(run(kPortable), changed);
  // Every state word must differ, not merely the result as a whole.
  for (std::size_t i = 0; i < standard.size(); ++i) EXPECT_NE(changed[i], standard[i]) << "word " << i;
}

// Called directly, the vector SHA-512 paths agree with the portable
// compression on any count of blocks, odd ones and a lone block included.
TEST(Sha2Blocks, VectorSha512AgreesWithPortableOnAnyBlockCount) {
  uint64_t k512[80];
  Constants_sha512(k512);
  const Bytes blocks = pattern(5 * 128);
  // Counts 1 to 5 cover a lone block, odd counts and even counts; want comes from the portable
  // path one block at a time.
  for (std::size_t n = 1; n <= 5; ++n) {
    uint64_t want[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    {
      const zt::CpuPathScope portable(kPortable);
      for (std::size_t b = 0; b < n; ++b) SHA512_BlockHash(blocks.data() + 128 * b, k512, want);
    }
    // The vector calls are made only when the CPU has the features they need; otherwise only the
    // portable result is computed.
    if (zc::cpu::has_all(Feature::avx2, Feature::bmi1, Feature::bmi2)) {
      uint64_t h[8] = {1, 2, 3, 4, 5, 6, 7, 8};
      zc::sha2::sha512_compress_avx2(h, blocks.data(), n);
      EXPECT_TRUE(std::equal(h, h + 8, want)) << "AVX2, " << n << " blocks";
    }
    if (zc::cpu::has_all(Feature::avx2, Feature::bmi1, Feature::bmi2, Feature::avx512f, Feature::avx512vl)) {
      uint64_t h[8] = {1, 2, 3, 4, 5, 6, 7, 8};
      zc::sha2::sha512_compress_avx512(h, blocks.data(), n);
      EXPECT_TRUE(std::equal(h, h + 8, want)) << "AVX-512, " << n << " blocks";
    }
  }
}

TEST(Sha2Rounds, MatchTheirDefinitions) {
  const uint32_t x = 0x0123abcd, y = 0xf0e1d2c3, z = 0x5a5a0ff0;
  const uint64_t X = 0x0123456789abcdefULL, Y = 0xfedcba9876543210ULL ^ 0x0f0f, Z = 0x5555aaaa3333ccccULL;
  // Values are joined as space-separated decimals, the same format Python's print uses for the
  // tuple of ints.
  const std::string got =
      std::to_string(Ch_sha256(x, y, z)) + " " + std::to_string(Maj_sha256(x, y, z)) + " " +
      std::to_string(bigsigma0_sha256(x)) + " " + std::to_string(bigsigma1_sha256(x)) + " " +
      std::to_string(littlesigma0_sha256(x)) + " " + std::to_string(littlesigma1_sha256(x)) + " " +
      std::to_string(Ch_sha512(X, Y, Z)) + " " + std::to_string(Maj_sha512(X, Y, Z)) + " " +
      std::to_string(bigsigma0_sha512(X)) + " " + std::to_string(bigsigma1_sha512(X)) + " " +
      std::to_string(littlesigma0_sha512(X)) + " " + std::to_string(littlesigma1_sha512(X)) + " " +
      std::to_string(ROTL_sha1(x, 5)) + " " + std::to_string(ROTL_sha1(x, 32)) + " " +
      std::to_string(Parity_sha1(x, y, z)) + " " + std::to_string(ft_sha1(x, y, z, 0)) + " " +
      std::to_string(ft_sha1(x, y, z, 19)) + " " + std::to_string(ft_sha1(x, y, z, 20)) + " " +
      std::to_string(ft_sha1(x, y, z, 40)) + " " + std::to_string(ft_sha1(x, y, z, 59)) + " " +
      std::to_string(ft_sha1(x, y, z, 60)) + " " + std::to_string(ft_sha1(x, y, z, 79));
  std::ostringstream program;
  // ch masks ~a with the word mask because Python ints are unbounded. ft_sha1 is probed at rounds
  // 0, 19, 20, 40, 59, 60 and 79, expecting ch, parity, maj and parity in turn. ROTL by 5 equals
  // right rotation by 27, and ROTL by 32 returns x.
  program << "x, y, z = " << x << ", " << y << ", " << z << "\nX, Y, Z = " << X << ", " << Y << ", " << Z << "\n"
          << R"(M32, M64 = 2**32 - 1, 2**64 - 1
r32 = lambda v, n: ((v >> n) | (v << (32 - n))) & M32
r64 = lambda v, n: ((v >> n) | (v << (64 - n))) & M64
ch = lambda a, b, c, m: (a & b) ^ (~a & m & c)
maj = lambda a, b, c: (a & b) ^ (a & c) ^ (b & c)
par = x ^ y ^ z
print(ch(x, y, z, M32), maj(x, y, z), r32(x, 2) ^ r32(x, 13) ^ r32(x, 22), r32(x, 6) ^ r32(x, 11) ^ r32(x, 25),
      r32(x, 7) ^ r32(x, 18) ^ (x >> 3), r32(x, 17) ^ r32(x, 19) ^ (x >> 10),
      ch(X, Y, Z, M64), maj(X, Y, Z), r64(X, 28) ^ r64(X, 34) ^ r64(X, 39), r64(X, 14) ^ r64(X, 18) ^ r64(X, 41),
      r64(X, 1) ^ r64(X, 8) ^ (X >> 7), r64(X, 19) ^ r64(X, 61) ^ (X >> 6),
      r32(x, 27), x, par, ch(x, y, z, M32), ch(x, y, z, M32), par, maj(x, y, z), maj(x, y, z), par, par))";
  EXPECT_EQ(got, zt::python(program.str()));
}

// ---- HMAC -------------------------------------------------------------------

TEST_P(Sha2Paths, HmacRfc4231) {
  const auto cases = zt::read_vectors(std::string(ZC_TEST_DATA_DIR) + "/sha2_hmac_rfc4231.txt");
  // The vector file must hold exactly seven cases.
  ASSERT_EQ(cases.size(), 7u);
  for (const auto &c : cases) {
    const Bytes key = zt::unhex(c.at("Key")), data = zt::unhex(c.at("Data"));
    for (int bits : {256, 384, 512}) {
      SCOPED_TRACE("case " + c.at("Case") + ", HMAC-SHA-" + std::to_string(bits));
      const Bytes want = zt::unhex(c.at("HMAC-SHA-" + std::to_string(bits)));
      Bytes mac = hmac(bits, key, data);
      mac.resize(want.size());  // case 5 is truncated
      EXPECT_EQ(mac, want);
      // Verify takes no length, so it is exercised only where the expected MAC is full length.
      if (want.size() == static_cast<std::size_t>(bits / 8)) {
        EXPECT_EQ(SHA2_VerifyHMAC(data.data(), static_cast<uint32_t>(data.size()), key.data(),
                                  static_cast<uint32_t>(key.size()), bits, want.data()),
                  0);
      }
    }
  }
}

// Keys around the block size (used as is up to B bytes, hashed from B + 1)
// and messages whose inner hash crosses the padding edges, against Python.
TEST_P(Sha2Paths, HmacAgainstPython) {
  const std::vector<std::size_t> key_lengths = {0, 1, 63, 64, 65, 127, 128, 129, 200};
  const std::vector<std::size_t> msg_lengths = {0, 55, 56, 64, 111, 112, 128, 1000};
  // A static, immediately invoked lambda runs the Python program once for all path instantiations.
  static const std::string expected = [&] {
    std::ostringstream program;
    program << "import hmac\n" << kPyPattern;
    program << "for bits in (256, 384, 512):\n for k in [";
    for (auto n : key_lengths) program << n << ",";
    program << "]:\n  for m in [";
    for (auto n : msg_lengths) program << n << ",";
    // The key bytes are reversed ([::-1]), matching std::reverse below, so the key is not a prefix
    // of the message pattern.
    program << "]:\n   print(hmac.new(pattern(k)[::-1], pattern(m), 'sha%d' % bits).hexdigest())\n";
    return zt::python(program.str());
  }();
  // The loops nest bits → key length → message length as in the Python program, because the lists
  // are compared by position: 3 × 9 × 8 = 216 MACs.
  std::vector<std::string> got;
  for (int bits : {256, 384, 512})
    for (auto k : key_lengths)
      for (auto m : msg_lengths) {
        Bytes key = pattern(k);
        std::reverse(key.begin(), key.end());
        got.push_back(zt::hex(hmac(bits, key, pattern(m))));
      }
  std::vector<std::string> want;
  std::istringstream lines(expected);
  for (std::string line; std::getline(lines, line);) want.push_back(line);
  EXPECT_EQ(got, want);
}

// PBKDF2 computes U = PRF(P, U) in place: the MAC may overwrite its input.
TEST_P(Sha2Paths, HmacOutputMayAliasTheInput) {
  const Bytes key = pattern(20);
  for (int bits : {256, 384, 512}) {
    const std::size_t len = static_cast<std::size_t>(bits / 8);
    // n = len is the PBKDF2 case of a previous MAC as input; 200 bytes is longer than either block
    // size.
    for (std::size_t n : {len, std::size_t{200}}) {
      Bytes buf = pattern(n);
      // The reference MAC is computed before buf is overwritten in place.
      const Bytes want = hmac(bits, key, buf);
      ASSERT_EQ(SHA2_HMAC(buf.data(), static_cast<uint32_t>(n), key.data(), 20, bits, buf.data()), 0);
      EXPECT_EQ(Bytes(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(len)), want) << bits << "/" << n;
    }
  }
}

TEST(Sha2Hmac, VerifyDetectsAnyChangedByte) {
  const Bytes key = pattern(32), msg = pattern(100);
  for (int bits : {256, 384, 512}) {
    const Bytes mac = hmac(bits, key, msg);
    // Flips the first, middle and last byte; for a 32-byte MAC these are 0, 16 and 31, and each
    // must give -106.
    for (std::size_t i : {std::size_t{0}, mac.size() / 2, mac.size() - 1}) {
      Bytes bad = mac;
      bad[i] ^= 0x01;
      EXPECT_EQ(SHA2_VerifyHMAC(msg.data(), 100, key.data(), 32, bits, bad.data()), -106) << bits << " byte " << i;
    }
    EXPECT_EQ(SHA2_VerifyHMAC(msg.data(), 100, key.data(), 32, bits, mac.data()), 0);
  }
}

// ---- Errors -----------------------------------------------------------------

TEST(Sha2Errors, BufferHashing) {
  const uint8_t msg[3] = {'a', 'b', 'c'};
  uint8_t out[64];
  struct Case {
    const char *what;
    // Wrapping each call in std::function lets one table hold calls with different signatures,
    // each run against a freshly filled out.
    std::function<int32_t()> call;
    int32_t rc;
  };
  const Case cases[] = {
      {"SHA2, NULL input with a count of 0", [&] { return SHA2_BufferHash(nullptr, 0, 256, out); }, -101},
      {"SHA2, NULL input before a bad size", [&] { return SHA2_BufferHash(nullptr, 0, 224, out); }, -101},
      {"SHA2, NULL output", [&] { return SHA2_BufferHash(msg, 3, 256, nullptr); }, -101},
      {"SHA2, 224 bits", [&] { return SHA2_BufferHash(msg, 3, 224, out); }, -104},
      {"SHA2, 0 bits", [&] { return SHA2_BufferHash(msg, 3, 0, out); }, -104},
      {"SHA2, 1024 bits", [&] { return SHA2_BufferHash(msg, 3, 1024, out); }, -104},
      {"SHA2, -256 bits", [&] { return SHA2_BufferHash(msg, 3, -256, out); }, -104},
      {"SHA-1, NULL input with a count of 3", [&] { return SHA1_BufferHash(nullptr, 3, out); }, -101},
      {"SHA-512, NULL output", [&] { return SHA512_BufferHash(msg, 3, nullptr); }, -101},
  };
  for (const Case &c : cases) {
    std::memset(out, 0xa5, sizeof out);
    EXPECT_EQ(c.call(), c.rc) << c.what;
    // No failing call may write any of the 64 output bytes.
    EXPECT_TRUE(std::all_of(out, out + 64, [](uint8_t b) { return b == 0xa5; })) << c.what;
  }
  // The single-algorithm functions take a NULL input with a count of 0 as
  // the empty message.
  ASSERT_EQ(SHA256_BufferHash(nullptr, 0, out), 0);
  EXPECT_EQ(zt::hex(out, 32), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Sha2Errors, FileHashing) {
  zt::TempDir dir;
  const std::string file = dir.write("f", pattern(10));
  const std::string missing = dir.file("missing");
  uint8_t out[64];
  std::memset(out, 0xa5, sizeof out);
  EXPECT_EQ(SHA256_FileHash(missing.c_str(), out), -103);
  EXPECT_EQ(SHA1_FileHash(dir.path().c_str(), out), -103);  // a directory
  EXPECT_EQ(SHA512_FileHash(nullptr, out), -101);
  EXPECT_EQ(SHA384_FileHash(file.c_str(), nullptr), -101);
  EXPECT_EQ(SHA2_FileHash(nullptr, 224, out), -104);  // the size is checked first
  EXPECT_EQ(SHA2_FileHash(file.c_str(), 160, out), -104);
  EXPECT_EQ(SHA2_FileHash(missing.c_str(), 384, out), -103);
  EXPECT_EQ(SHA2_FileHash(nullptr, 512, out), -101);
  // Reading the start of /proc/self/mem fails (nothing is mapped at address
  // 0): a read error, not an empty file.
  EXPECT_EQ(SHA256_FileHash("/proc/self/mem", out), -103);
  EXPECT_EQ(SHA512_FileHash("/proc/self/mem", out), -103);
  // None of the failing file calls wrote output.
  EXPECT_TRUE(std::all_of(out, out + 64, [](uint8_t b) { return b == 0xa5; }));
}

TEST(Sha2Errors, Hmac) {
  const Bytes key = pattern(16), msg = pattern(16);
  uint8_t out[64];
  std::memset(out, 0xa5, sizeof out);
  EXPECT_EQ(SHA2_HMAC(nullptr, 5, nullptr, 5, 224, nullptr), -104);  // the size is checked first
  EXPECT_EQ(SHA2_HMAC(msg.data(), 16, key.data(), 16, 1024, out), -104);
  EXPECT_EQ(SHA2_HMAC(msg.data(), 16, key.data(), 16, 256, nullptr), -101);
  EXPECT_EQ(SHA2_HMAC(msg.data(), 16, nullptr, 5, 256, out), -101);
  // A 200-byte key is longer than SHA-384's 128-byte block, yet a NULL key is still rejected.
  EXPECT_EQ(SHA2_HMAC(msg.data(), 16, nullptr, 200, 384, out), -101);  // a key that would be hashed
  EXPECT_EQ(SHA2_HMAC(nullptr, 3, key.data(), 16, 512, out), -101);
  // None of the failing HMAC calls wrote output.
  EXPECT_TRUE(std::all_of(out, out + 64, [](uint8_t b) { return b == 0xa5; }));

  EXPECT_EQ(SHA2_VerifyHMAC(msg.data(), 16, key.data(), 16, 256, nullptr), -101);
  EXPECT_EQ(SHA2_VerifyHMAC(msg.data(), 16, key.data(), 16, 160, out), -104);
  EXPECT_EQ(SHA2_VerifyHMAC(msg.data(), 16, nullptr, 16, 256, out), -101);

  // An empty key or message may come as NULL with a length of 0.
  ASSERT_EQ(SHA2_HMAC(msg.data(), 16, nullptr, 0, 256, out), 0);
  // A NULL key of length 0 must give the same MAC as an empty key vector.
  EXPECT_EQ(Bytes(out, out + 32), hmac(256, Bytes{}, msg));
  ASSERT_EQ(SHA2_HMAC(nullptr, 0, key.data(), 16, 512, out), 0);
  EXPECT_EQ(Bytes(out, out + 64), hmac(512, key, Bytes{}));
  // The empty key and empty message case is cross-checked against Python.
  EXPECT_EQ(zt::hex(hmac(256, Bytes{}, Bytes{})),
            zt::python("import hmac\nprint(hmac.new(b'', b'', 'sha256').hexdigest())"));
}

// ---- Files that are not regular files ---------------------------------------

// A pipe has no size: the hash covers exactly what was written into it.
TEST(Sha2Files, Pipe) {
  // An odd size is written in 7001-byte pieces, so writes align neither with 64-byte blocks nor
  // with read chunks.
  const Bytes m = pattern(200003);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // A pipe holds only a bounded amount, so the writer runs on its own thread while FileHash reads;
  // writing everything first could block forever.
  std::thread writer([&] {
    std::size_t done = 0;
    while (done < m.size()) {
      const ssize_t w = ::write(fds[1], m.data() + done, std::min<std::size_t>(m.size() - done, 7001));
      // A failed write ends the loop, and closing the write end gives the reader end-of-file,
      // which ends the hash.
      if (w <= 0) break;
      done += static_cast<std::size_t>(w);
    }
    ::close(fds[1]);
  });
  uint8_t out[32];
  // The read end is opened by name through /dev/fd, because FileHash takes a path.
  const int32_t rc = SHA256_FileHash(("/dev/fd/" + std::to_string(fds[0])).c_str(), out);
  // Joins before checking rc so the writer has finished even when the hash failed.
  writer.join();
  ::close(fds[0]);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(Bytes(out, out + 32), hash_buffer(kAlgs[1], m));
}

// Instantiates every Sha2Paths test once for each CPU path this machine supports.
ZT_INSTANTIATE_CPU_PATHS(Sha2Paths);

}  // namespace
