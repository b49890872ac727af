// Key generation and signing with the random device replaced: this suite
// links its own RandomBuffer and RandomUBuffer, which hand out queued byte
// strings and fail like a missing device once the queue is empty. Fixed
// nonces reproduce published signatures through the public entry points;
// the queue shows which device each draw uses and how rejections redraw.
#include <gtest/gtest.h>

#include <deque>

#include "ecdsa_testing.h"

namespace {

struct Draw {
  bool urandom;
  std::uint32_t len;
};
std::deque<zt::Bytes> g_queue;
std::vector<Draw> g_draws;

int32_t next(bool urandom, uint32_t len, uint8_t *buf) {
  g_draws.push_back({urandom, len});
  if (g_queue.empty()) return -12;
  const zt::Bytes b = g_queue.front();
  g_queue.pop_front();
  std::memcpy(buf, b.data(), std::min<std::size_t>(len, b.size()));
  return 0;
}

}  // namespace

extern "C" int32_t RandomBuffer(uint32_t len, uint8_t *buf) { return next(false, len, buf); }
extern "C" int32_t RandomUBuffer(uint32_t len, uint8_t *buf) { return next(true, len, buf); }

namespace {

using zt::gmp::mpz_of_be;
using zt::Bytes;

template <class C>
class EcdsaFixedRandom : public ::testing::Test {
 protected:
  void SetUp() override {
    g_queue.clear();
    g_draws.clear();
  }
};
TYPED_TEST_SUITE(EcdsaFixedRandom, et::Curves);

// RFC 6979 A.2.5-A.2.7 ("sample"), whose nonces we queue: the message is
// given reversed, since the unit hashes it last byte first.
struct Rfc6979 {
  const char *x, *k, *r, *s;
};
template <class C>
Rfc6979 vector();
template <>
Rfc6979 vector<et::P256>() {
  return {"C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721",
          "A6E3C57DD01ABE90086538398355DD4C3B17AA873382B0F24D6129493D8AAD60",
          "EFD48B2AACB6A8FD1140DD9CD45E81D69D2C877B56AAF991C34D0EA84EAF3716",
          "F7CB1C942D657C41D436C7A1B6E29F65F3E900DBB9AFF4064DC4AB2F843ACDA8"};
}
template <>
Rfc6979 vector<et::P384>() {
  return {"6B9D3DAD2E1B8C1C05B19875B6659F4DE23C3B667BF297BA9AA47740787137D896D5724E4C70A825F872C9EA60D2EDF5",
          "94ED910D1A099DAD3254E9242AE85ABDE4BA15168EAF0CA87A555FD56D10FBCA2907E3E83BA95368623B8C4686915CF9",
          "94EDBB92A5ECB8AAD4736E56C691916B3F88140666CE9FA73D64C4EA95AD133C81A648152E44ACF96E36DD1E80FABE46",
          "99EF4AEB15F178CEA1FE40DB2603138F130E740A19624526203B6351D0A3A94FA329C145786E679E7B82C71A38628AC8"};
}
template <>
Rfc6979 vector<et::P521>() {
  return {"0FAD06DAA62BA3B25D2FB40133DA757205DE67F5BB0018FEE8C86E1B68C7E75CAA896EB32F1F47C70855836A6D16FCC1466F6D8FBEC67DB89EC0C08B0E996B83538",
          "1DAE2EA071F8110DC26882D4D5EAE0621A3256FC8847FB9022E2B7D28E6F10198B1574FDD03A9053C08A1854A168AA5A57470EC97DD5CE090124EF52A2F7ECBFFD3",
          "0C328FAFCBD79DD77850370C46325D987CB525569FB63C5D3BC53950E6D4C5F174E25A1EE9017B5D450606ADD152B534931D7D4E8455CC91F9B15BF05EC36E377FA",
          "0617CCE7CF5064806C467F678D3B4080D6F1CC50AF26CA209417308281B68AF282623EAA63E5B5C0723D8B8C37FF0777B1A20F8CCB1DCCC43997F1EE0E44DA4A67A"};
}

TYPED_TEST(EcdsaFixedRandom, PublishedSignatureWithItsNonce) {
  using C = TypeParam;
  constexpr std::size_t L = C::L;
  const Rfc6979 v = vector<C>();
  const mpz_class k(v.k, 16), n = et::N<C>();
  // Candidates n, 0 and 2^(8L) - 1 (on P-521 cleared to 2^521 - 1) are
  // drawn first and refused.
  g_queue = {zt::gmp::le_of(n, L), Bytes(L, 0), Bytes(L, 0xFF), zt::gmp::le_of(k, L)};
  const std::size_t draws = g_queue.size();
  const Bytes msg = et::reversed(zt::bytes_of("sample"));
  const Bytes priv = zt::gmp::be_of(mpz_class(v.x, 16), L);
  Bytes sig(1 + 2 * L);
  ASSERT_EQ(C::o_sign(msg.data(), 6, priv.data(), sig.data()), 0);
  Bytes expect{0x04};
  for (const char *h : {v.r, v.s}) {
    const Bytes b = zt::gmp::be_of(mpz_class(h, 16), L);
    expect.insert(expect.end(), b.begin(), b.end());
  }
  EXPECT_EQ(sig, expect);
  ASSERT_EQ(g_draws.size(), draws);
  for (const Draw &d : g_draws) {
    EXPECT_FALSE(d.urandom);  // nonces come from /dev/random
    EXPECT_EQ(d.len, L);
  }

  // The device failing: -12 and nothing written.
  Bytes out(1 + 2 * L, 0x33);
  EXPECT_EQ(C::o_sign(msg.data(), 6, priv.data(), out.data()), -12);
  EXPECT_EQ(out, Bytes(1 + 2 * L, 0x33));
}

TYPED_TEST(EcdsaFixedRandom, KeyGenerationDrawsByRejection) {
  using C = TypeParam;
  constexpr std::size_t L = C::L;
  const mpz_class n = et::N<C>();
  // A P-521 candidate keeps its low 521 bits, so 0xFF..FF becomes
  // 2^521 - 1, still at least n and refused.
  const mpz_class d("123456789abcdef", 16);
  g_queue = {Bytes(L, 0xFF), Bytes(L, 0), zt::gmp::le_of(n, L), zt::gmp::le_of(d, L)};
  Bytes pub(1 + 2 * L), priv(L);
  ASSERT_EQ(C::o_gen(pub.data(), priv.data()), 0);
  EXPECT_EQ(mpz_of_be(priv.data(), L), d);
  EXPECT_EQ(pub, et::openssl_public<C>(d));
  ASSERT_EQ(g_draws.size(), 4u);
  for (const Draw &dr : g_draws) EXPECT_EQ(dr.urandom, L == 32);  // P-256 keys from /dev/urandom

  // A P-521 candidate with bits above 521 keeps the rest: below n, accepted.
  if (L == 66) {
    Bytes cand = zt::gmp::le_of(d, L);
    cand[65] = 0xFE;  // bit 520 clear, bits 521.. set
    g_queue = {cand};
    ASSERT_EQ(C::o_gen(pub.data(), priv.data()), 0);
    EXPECT_EQ(mpz_of_be(priv.data(), L), d);
  }

  Bytes p2(1 + 2 * L, 0x44), k2(L, 0x44);
  EXPECT_EQ(C::o_gen(p2.data(), k2.data()), -12);
  EXPECT_EQ(p2, Bytes(1 + 2 * L, 0x44));
  EXPECT_EQ(k2, Bytes(L, 0x44));
}

}  // namespace
