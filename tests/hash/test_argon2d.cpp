#include "hash/argon2d.h"

#include <argon2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hash/argon2d_internal.h"
#include "support/cpu_paths.h"
#include "support/testutil.h"

namespace {

using zc::argon2d::FillPath;
using zt::Bytes;

Bytes pattern(std::size_t n, unsigned mul, unsigned add) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * mul + add) & 0xff);
  return b;
}

Bytes reference(std::uint32_t t, std::uint32_t m, const Bytes &pwd, const Bytes &salt, std::size_t taglen) {
  Bytes tag(taglen);
  const int rc = argon2d_hash_raw(t, m, 1, pwd.data(), pwd.size(), salt.data(), salt.size(), tag.data(), taglen);
  EXPECT_EQ(rc, ARGON2_OK) << argon2_error_message(rc);
  return tag;
}

Bytes derive_with(FillPath path, std::uint32_t t, std::uint32_t m, const Bytes &pwd, const Bytes &salt,
                  std::uint32_t taglen) {
  Bytes tag(taglen);
  EXPECT_EQ(zc::argon2d::derive(path, t, m, pwd.data(), static_cast<std::uint32_t>(pwd.size()), salt.data(),
                                tag.data(), taglen),
            0);
  return tag;
}

// Memory 8 (two blocks a segment), 10 and 11 (eight blocks, H0 over the
// requested size) and 32; tags of one BLAKE2b (4, 64) and of the H' chain
// (65: a 32-byte part and a 33-byte digest; 1024); salts with zero bytes.
void check_small_memories(FillPath path) {
  const Bytes salts[] = {Bytes(16, 0), pattern(16, 0x40, 0)};  // the second holds zeros every fourth byte
  const Bytes passwords[] = {zt::bytes_of(""), zt::bytes_of("password"), pattern(100, 29, 0)};
  int row = 0;
  for (std::uint32_t m : {8u, 10u, 11u, 32u}) {
    for (std::uint32_t taglen : {4u, 64u, 65u, 1024u}) {
      for (std::uint32_t t : {1u, 3u}) {
        const Bytes &salt = salts[row % 2];
        const Bytes &pwd = passwords[row % 3];
        ++row;
        EXPECT_EQ(zt::hex(derive_with(path, t, m, pwd, salt, taglen)), zt::hex(reference(t, m, pwd, salt, taglen)))
            << "t=" << t << " m=" << m << " tag=" << taglen << " pwd=" << pwd.size();
      }
    }
  }
}

// Larger memories: many blocks per segment, a size that is not a multiple
// of 4, and sizes that take the separately mapped huge-page memory.
void check_larger_memories(FillPath path) {
  const Bytes pwd = zt::bytes_of("correct horse battery staple"), salt = pattern(16, 7, 0);
  EXPECT_EQ(derive_with(path, 2, 1027, pwd, salt, 32), reference(2, 1027, pwd, salt, 32));
  EXPECT_EQ(derive_with(path, 1, 4096, pwd, salt, 32), reference(1, 4096, pwd, salt, 32));
  EXPECT_EQ(derive_with(path, 1, 6147, pwd, salt, 16), reference(1, 6147, pwd, salt, 16));
}

// The entry point on every CPU path that changes its filling (AVX-512,
// AVX2, and SSE2 as the floor of x86-64), chosen through the CPU-feature
// module exactly as callers get it.
std::vector<zt::CpuPath> argon2d_paths() {
  std::vector<zt::CpuPath> out;
  std::vector<FillPath> seen;
  for (const zt::CpuPath &path : zt::cpu_paths()) {
    zt::CpuPathScope scope(path.disabled);
    const FillPath fill = zc::argon2d::fastest_fill_path();
    if (std::find(seen.begin(), seen.end(), fill) != seen.end()) continue;
    seen.push_back(fill);
    out.push_back(path);
  }
  return out;
}

class Argon2dPaths : public zt::CpuPathTest {};
INSTANTIATE_TEST_SUITE_P(Paths, Argon2dPaths, testing::ValuesIn(argon2d_paths()), zt::cpu_path_label);

TEST_P(Argon2dPaths, MatchesLibargon2) { check_small_memories(zc::argon2d::fastest_fill_path()); }
TEST_P(Argon2dPaths, MatchesLibargon2OnLargerMemory) { check_larger_memories(zc::argon2d::fastest_fill_path()); }

TEST_P(Argon2dPaths, EntryPointMatchesLibargon2) {
  const Bytes pwd = zt::bytes_of("password"), salt = pattern(16, 3, 1);
  Bytes tag(32);
  ASSERT_EQ(Argon2_KeyDerivation(3, 64, pwd.data(), 8, salt.data(), tag.data(), 32), 0);
  EXPECT_EQ(tag, reference(3, 64, pwd, salt, 32));
  ASSERT_EQ(Argon2_KeyDerivation(1, 2048, pwd.data(), 8, salt.data(), tag.data(), 32), 0);
  EXPECT_EQ(tag, reference(1, 2048, pwd, salt, 32));
}

// The plain C filling, which no CPU setting selects (SSE2 is always there).
TEST(Argon2d, PortableFillingMatchesLibargon2) {
  check_small_memories(FillPath::portable);
  check_larger_memories(FillPath::portable);
}

// Checks run in this order and leave the caller's output untouched.
TEST(Argon2d, ErrorsInTheirOrder) {
  const Bytes pwd = zt::bytes_of("pw"), salt(16, 1);
  const struct {
    std::uint32_t counter, memory;
    const std::uint8_t *pwd;
    std::uint32_t pwdlen, outlen;
    int rc;
  } cases[] = {
      {0, 0, nullptr, 5, 3, -1405},           // short output first
      {0, 0, nullptr, 5, 0, -1405},           //
      {0, 0, nullptr, 5, 4, -1401},           // then a NULL passphrase with a length
      {0, 7, pwd.data(), 2, 4, -1409},        // then too little memory
      {0, 8, pwd.data(), 2, 4, -1411},        // then no pass
  };
  for (const auto &c : cases) {
    Bytes out(8, 0xa5);
    EXPECT_EQ(Argon2_KeyDerivation(c.counter, c.memory, c.pwd, c.pwdlen, salt.data(), out.data(), c.outlen), c.rc)
        << c.counter << " " << c.memory << " " << c.outlen;
    EXPECT_EQ(out, Bytes(8, 0xa5));
  }
}

// Under an address-space limit the block memory cannot be had: -1402, the
// output untouched, and nothing kept from the attempt, so derivations that
// fit still run, as often as before. The limit makes the refusal certain:
// a host that allows overcommit would grant even the ~4 TiB of 0xFFFFFFFF
// KiB, and the fill would run into the OOM killer. In a child process,
// which the limit does not outlive.
TEST(Argon2dDeathTest, FailedAllocationReturnsItsCodeAndKeepsNothing) {
#if ZT_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer reserves address space of its own";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto in_child = [] {
    const zt::AddressSpaceCap cap(std::size_t{40} << 20);
    if (!cap.ok()) std::_Exit(3);
    const std::uint8_t salt[16] = {1, 2, 3}, pwd[2] = {'p', 'w'};
    std::uint8_t out[16];
    for (int round = 0; round < 3; ++round) {
      for (const std::uint32_t memory : {std::uint32_t{64} << 10, std::uint32_t{0xFFFFFFFF}}) {
        std::memset(out, 0xA5, sizeof out);
        if (Argon2_KeyDerivation(1, memory, pwd, 2, salt, out, sizeof out) != -1402) std::_Exit(4);
        for (std::uint8_t x : out)
          if (x != 0xA5) std::_Exit(5);
      }
      if (Argon2_KeyDerivation(1, 16 << 10, nullptr, 0, salt, out, sizeof out) != 0) std::_Exit(6);
    }
    std::_Exit(0);
  };
  EXPECT_EXIT(in_child(), testing::ExitedWithCode(0), "");
}

TEST(Argon2d, NullOutputRunsAndReportsSuccess) {
  const Bytes salt(16, 2);
  EXPECT_EQ(Argon2_KeyDerivation(1, 8, nullptr, 0, salt.data(), nullptr, 16), 0);
}

TEST(Argon2d, NullPassphraseOfLengthZeroIsTheEmptyPassphrase) {
  const Bytes salt = pattern(16, 5, 0), empty;
  Bytes tag(16);
  ASSERT_EQ(Argon2_KeyDerivation(2, 16, nullptr, 0, salt.data(), tag.data(), 16), 0);
  EXPECT_EQ(tag, reference(2, 16, empty, salt, 16));
}

// A NULL salt keeps its length word in H0 but contributes no bytes.
TEST(Argon2d, NullSaltHashesTheLengthWordOnly) {
  const Bytes pwd = zt::bytes_of("secret");
  std::uint8_t h0[64];
  ASSERT_EQ(zc::argon2d::initial_hash(3, 10, pwd.data(), 6, nullptr, 32, h0), 0);
  const std::string expected = zt::python(R"(
import hashlib, struct
words = lambda *xs: b''.join(struct.pack('<I', x) for x in xs)
data = words(1, 32, 10, 3, 0x13, 0, 6) + b'secret' + words(16) + words(0, 0)
print(hashlib.blake2b(data, digest_size=64).hexdigest())
)");
  EXPECT_EQ(zt::hex(h0, 64), expected);

  Bytes with_null(32), with_zeros(32);
  ASSERT_EQ(Argon2_KeyDerivation(3, 10, pwd.data(), 6, nullptr, with_null.data(), 32), 0);
  ASSERT_EQ(Argon2_KeyDerivation(3, 10, pwd.data(), 6, Bytes(16, 0).data(), with_zeros.data(), 32), 0);
  EXPECT_NE(with_null, with_zeros);
}

}  // namespace
