// MAC verification in constant time: with the key and the tag under test
// secret, neither the HMAC computations nor the comparisons may branch on
// them or index memory by them; only the verdict, which the caller is told,
// becomes public. Run by the harness under memcheck (see ct.h).
//
// --plant compares the same secret MACs with an early-exit loop, the fault
// this test exists to catch.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/error_codes.h"
#include "base/secure.h"
#include "ct.h"
#include "hash/sha2.h"
#include "hash/sha3.h"
#include "support/cpu_paths.h"

namespace {

int g_failures = 0;

void expect(bool ok, const char *what, int bits) {
  if (!ok) {
    std::fprintf(stderr, "unexpected verdict: %s, %d bits\n", what, bits);
    ++g_failures;
  }
}

// The leaky comparison the planted run uses: it stops at the first
// difference, so its time tells where the tags part.
__attribute__((noinline)) bool leaky_equal(const std::uint8_t *a, const std::uint8_t *b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

enum class Family { sha2, sha3, shake128, shake256 };

std::int32_t mac(Family f, const std::uint8_t *msg, std::uint32_t n, const std::uint8_t *key, std::uint32_t k, int bits,
                 std::uint8_t *out) {
  switch (f) {
    case Family::sha2: return SHA2_HMAC(msg, n, key, k, bits, out);
    case Family::sha3: return SHA3_HMAC(msg, n, key, k, bits, out);
    case Family::shake128: return SHA3_XOF_HMAC(msg, n, key, k, bits, 256, out);
    case Family::shake256: return SHA3_XOF_HMAC(msg, n, key, k, bits, 512, out);
  }
  return -1;
}

std::int32_t verify(Family f, const std::uint8_t *msg, std::uint32_t n, const std::uint8_t *key, std::uint32_t k,
                    int bits, const std::uint8_t *tag) {
  switch (f) {
    case Family::sha2: return SHA2_VerifyHMAC(msg, n, key, k, bits, tag);
    case Family::sha3: return SHA3_VerifyHMAC(msg, n, key, k, bits, tag);
    case Family::shake128: return SHA3_XOF_VerifyHMAC(msg, n, key, k, bits, 256, tag);
    case Family::shake256: return SHA3_XOF_VerifyHMAC(msg, n, key, k, bits, 512, tag);
  }
  return -1;
}

std::int32_t mismatch_code(Family f) {
  return f == Family::sha2 ? ZC_ERR_SHA2_HMAC_MISMATCH : ZC_ERR_SHA3_HMAC_MISMATCH;
}

// One verification of a right tag and of tags that differ in their first
// and their last byte, with keys shorter and longer than the block (a long
// key is hashed first, a path of its own).
void check(Family f, int bits, bool plant) {
  const std::size_t len = static_cast<std::size_t>(bits) / 8;
  std::vector<std::uint8_t> msg(100);
  for (std::size_t i = 0; i < msg.size(); ++i) msg[i] = static_cast<std::uint8_t>(i * 7 + 1);
  for (std::size_t key_len : {std::size_t{32}, std::size_t{200}}) {
    std::vector<std::uint8_t> key(key_len);
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 13 + 5);
    std::vector<std::uint8_t> good(len);
    if (mac(f, msg.data(), 100, key.data(), static_cast<std::uint32_t>(key_len), bits, good.data()) != 0) {
      std::fprintf(stderr, "HMAC failed, %d bits\n", bits);
      ++g_failures;
      return;
    }
    for (int flip : {-1, 0, static_cast<int>(len) - 1}) {
      std::vector<std::uint8_t> tag = good;
      if (flip >= 0) tag[static_cast<std::size_t>(flip)] ^= 0x40;
      ZC_CT_SECRET(key.data(), key.size());
      ZC_CT_SECRET(tag.data(), tag.size());
      std::int32_t rc;
      if (plant) {
        std::vector<std::uint8_t> computed(len);
        mac(f, msg.data(), 100, key.data(), static_cast<std::uint32_t>(key_len), bits, computed.data());
        bool same = leaky_equal(computed.data(), tag.data(), len);
        ZC_CT_PUBLIC(&same, sizeof same);
        rc = same ? 0 : mismatch_code(f);
      } else {
        rc = verify(f, msg.data(), 100, key.data(), static_cast<std::uint32_t>(key_len), bits, tag.data());
      }
      ZC_CT_PUBLIC(&rc, sizeof rc);
      ZC_CT_PUBLIC(key.data(), key.size());
      expect(rc == (flip < 0 ? 0 : mismatch_code(f)), "HMAC verification", bits);
    }
  }
}

// The shared comparison on its own, at the lengths the units use.
void check_ct_equal(bool plant) {
  for (std::size_t n : {std::size_t{1}, std::size_t{16}, std::size_t{64}}) {
    std::vector<std::uint8_t> a(n, 0x5a), b(n, 0x5a);
    b[n - 1] ^= 1;
    for (int round = 0; round < 2; ++round) {
      ZC_CT_SECRET(a.data(), n);
      ZC_CT_SECRET(b.data(), n);
      bool same = plant ? leaky_equal(a.data(), b.data(), n) : zc::ct_equal(a.data(), b.data(), n);
      ZC_CT_PUBLIC(&same, sizeof same);
      ZC_CT_PUBLIC(a.data(), n);
      ZC_CT_PUBLIC(b.data(), n);
      expect(same == (round == 1), "ct_equal", static_cast<int>(n * 8));
      b = a;
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  const bool plant = argc > 1 && std::strcmp(argv[1], "--plant") == 0;
  check_ct_equal(plant);
  // Every SIMD path this machine (or Valgrind's virtual CPU) offers.
  for (const zt::CpuPath &path : zt::cpu_paths()) {
    zt::CpuPathScope scope(path.disabled);
    for (int bits : {256, 384, 512}) check(Family::sha2, bits, plant);
    for (int bits : {224, 256, 384, 512}) check(Family::sha3, bits, plant);
    check(Family::shake128, 256, plant);
    check(Family::shake256, 512, plant);
  }
  if (g_failures != 0) std::fprintf(stderr, "%d unexpected verdicts\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}
