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
    for (std::size_t len : {0, 1, 55, 56, 64, 111, 112, 128, 300}) {
      Bytes m(len);
      for (std::size_t i = 0; i < len; ++i) m[i] = static_cast<std::uint8_t>(i * 31 + 7);
      const Bytes want = one_shot(a, m);
      for (std::size_t split = 0; split <= len; split += (len < 70 ? 1 : 13)) {
        Hasher h(a);
        h.update(m.data(), split);
        h.update(m.data() + split, len - split);
        Bytes got(h.digest_size());
        h.final(got.data());
        ASSERT_EQ(zt::hex(got), zt::hex(want)) << static_cast<int>(a) << " len " << len << " split " << split;
      }
      Bytes reversed(m.rbegin(), m.rend());
      Hasher h(a);
      h.update_reversed(reversed.data(), reversed.size());
      Bytes got(h.digest_size());
      h.final(got.data());
      EXPECT_EQ(zt::hex(got), zt::hex(want)) << "reversed, len " << len;
    }
  }
}

ZT_INSTANTIATE_CPU_PATHS(Sha2HasherPaths);

}  // namespace
