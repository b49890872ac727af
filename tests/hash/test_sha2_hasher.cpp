// Incremental SHA-1/SHA-2 against the one-shot entry points: every split of
// a message into two updates, and messages fed last byte first.
#include "hash/sha2_hasher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "hash/sha2.h"
#include "support/cpu_paths.h"
#include "support/testutil.h"

namespace {

using zc::sha2::Algorithm;
using zc::sha2::Hasher;
using zt::Bytes;

// Builds the reference digest through the one-shot buffer functions, which take a 32-bit length.
// The output is sized by digest_size, and the switch picks the entry point for the algorithm, so
// each case fills exactly that many bytes.
Bytes one_shot(Algorithm a, const Bytes &m) {
  Bytes out(zc::sha2::digest_size(a));
  const auto n = static_cast<std::uint32_t>(m.size());
  switch (a) {
    case Algorithm::sha1: SHA1_BufferHash(m.data(), n, out.data()); break;
    case Algorithm::sha256: SHA256_BufferHash(m.data(), n, out.data()); break;
    case Algorithm::sha384: SHA384_BufferHash(m.data(), n, out.data()); break;
    case Algorithm::sha512: SHA512_BufferHash(m.data(), n, out.data()); break;
  }
  return out;
}

class Sha2HasherPaths : public zt::CpuPathTest {};

TEST_P(Sha2HasherPaths, EverySplitEqualsOneShot) {
  for (Algorithm a : {Algorithm::sha1, Algorithm::sha256, Algorithm::sha384, Algorithm::sha512}) {
    // The lengths sit around the padding boundaries. With a 64-byte block and an 8-byte length
    // field, 55 bytes still fit one final block and 56 need another. With the 128-byte block and
    // 16-byte length of SHA-384/512, 111 and 112 do the same, and 128 is exactly one block.
    for (std::size_t len : {0, 1, 55, 56, 64, 111, 112, 128, 300}) {
      Bytes m(len);
      for (std::size_t i = 0; i < len; ++i) m[i] = static_cast<std::uint8_t>(i * 31 + 7);
      const Bytes want = one_shot(a, m);
      // Short messages try every split, including zero bytes in either update. Longer ones step by
      // 13 to keep the count down: for len 300 the splits are 0, 13, …, 299, so the last one
      // leaves a single byte for the second update.
      for (std::size_t split = 0; split <= len; split += (len < 70 ? 1 : 13)) {
        Hasher h(a);
        h.update(m.data(), split);
        h.update(m.data() + split, len - split);
        Bytes got(h.digest_size());
        h.final(got.data());
        ASSERT_EQ(zt::hex(got), zt::hex(want)) << static_cast<int>(a) << " len " << len << " split " << split;
      }
      // The buffer holds the message back to front, and the digest must still equal the forward
      // one-shot digest. So update_reversed is expected to hash its input from the last byte to
      // the first.
      Bytes reversed(m.rbegin(), m.rend());
      Hasher h(a);
      h.update_reversed(reversed.data(), reversed.size());
      Bytes got(h.digest_size());
      h.final(got.data());
      EXPECT_EQ(zt::hex(got), zt::hex(want)) << "reversed, len " << len;
    }
  }
}

// digest_of hashes a state's message followed by more bytes and leaves the
// state as it was, whatever the state holds (a partial block included); it
// may write a shorter digest, and over its own input.
TEST_P(Sha2HasherPaths, DigestOfLeavesTheStateAsItWas) {
  for (Algorithm a : {Algorithm::sha1, Algorithm::sha256, Algorithm::sha384, Algorithm::sha512}) {
    const std::size_t L = zc::sha2::digest_size(a);
    // One Scratch is shared by every call in all iterations, so digest_of cannot rely on it
    // starting fresh.
    Hasher::Scratch scratch;
    for (std::size_t prefix : {0, 1, 63, 64, 65, 127, 128, 200}) {
      for (std::size_t n : {0, 1, 55, 64, 119, 300}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(a)) + " prefix " + std::to_string(prefix) + " n " +
                     std::to_string(n));
        Bytes m(prefix + n);
        for (std::size_t i = 0; i < m.size(); ++i) m[i] = static_cast<std::uint8_t>(i * 29 + 3);
        const Bytes want = one_shot(a, m);
        Hasher h(a);
        h.update(m.data(), prefix);
        Bytes got(L);
        // The state already holds prefix bytes. When prefix is not a multiple of the block size,
        // it carries a partial block into digest_of.
        h.digest_of(m.data() + prefix, n, got.data(), L, scratch);
        EXPECT_EQ(got, want);
        Bytes part(L / 2);
        // Asking for L/2 bytes must give the leading half of the full digest, not a digest of
        // another length.
        h.digest_of(m.data() + prefix, n, part.data(), part.size(), scratch);
        EXPECT_EQ(part, Bytes(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(L / 2)));
        // The in-place buffer starts with the n remaining message bytes. It is grown to at least L
        // so the digest can be written over the very bytes being hashed; e.g. n = 0 or 1 still
        // leaves room for all L bytes.
        Bytes in_place(m.begin() + static_cast<std::ptrdiff_t>(prefix), m.end());
        in_place.resize(std::max(n, L));
        h.digest_of(in_place.data(), n, in_place.data(), L, scratch);
        EXPECT_EQ(Bytes(in_place.begin(), in_place.begin() + static_cast<std::ptrdiff_t>(L)), want);
        // After the three digest_of calls, feeding the same n bytes and finalising must still give
        // the full digest. This shows none of those calls changed the state.
        h.update(m.data() + prefix, n);
        h.final(got.data());
        EXPECT_EQ(got, want);
      }
    }
  }
}

// Runs each test of the suite once per CPU path supplied by the support helper.
ZT_INSTANTIATE_CPU_PATHS(Sha2HasherPaths);

}  // namespace
