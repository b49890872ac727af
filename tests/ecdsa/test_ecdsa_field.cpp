// Curve constants against OpenSSL's curve parameters and GMP, the word
// helpers, and the arithmetic modulo p and n against GMP on random and
// boundary values.
#include <gtest/gtest.h>

#include <random>

#include "ecdsa_testing.h"

namespace {

using zt::gmp::mpz_of;
using et::Words;
using zt::gmp::words_of;

// The suite is a typed test, so each test below runs once for each of P256, P384 and P521.
template <class C>
class EcdsaField : public ::testing::Test {};
TYPED_TEST_SUITE(EcdsaField, et::Curves);

TYPED_TEST(EcdsaField, ConstantsMatchOpenSslAndGmp) {
  using C = TypeParam;
  constexpr std::size_t W = C::W;
  EC_GROUP *g = EC_GROUP_new_by_curve_name(C::kNid);
  BIGNUM *p = BN_new(), *a = BN_new(), *b = BN_new(), *x = BN_new(), *y = BN_new();
  // EC_GROUP_get_curve returns p, a and b for the curve y^2 = x^3 + ax + b.
  EC_GROUP_get_curve(g, p, a, b, nullptr);
  EC_POINT_get_affine_coordinates(g, EC_GROUP_get0_generator(g), x, y, nullptr);
  // Values are converted through hex text: BN_bn2hex allocates a string that mpz_class parses in
  // base 16, and the string is then freed with OPENSSL_free.
  auto mpz_of_bn = [](const BIGNUM *bn) {
    char *hex = BN_bn2hex(bn);
    const mpz_class v(hex, 16);
    OPENSSL_free(hex);
    return v;
  };
  const mpz_class P = mpz_of_bn(p), N = mpz_of_bn(EC_GROUP_get0_order(g));
  EXPECT_EQ(mpz_of(C::p(), W), P);
  EXPECT_EQ(mpz_of(C::p1(), W + 1), P);
  EXPECT_EQ(mpz_of(C::n(), W), N);
  EXPECT_EQ(mpz_of(C::n1(), W + 1), N);
  // The traits hold no constant for a; this line only confirms that OpenSSL's a equals p - 3 on
  // every curve.
  EXPECT_EQ(mpz_of_bn(a), P - 3);
  EXPECT_EQ(mpz_of(C::b(), W), mpz_of_bn(b));
  // G's x fills the first W words and y the next W.
  EXPECT_EQ(mpz_of(C::G(), W), mpz_of_bn(x));
  EXPECT_EQ(mpz_of(C::G() + W, W), mpz_of_bn(y));
  EXPECT_EQ(mpz_of(C::one(), W), 1);
  EXPECT_EQ(mpz_of(C::two(), W), 2);
  // mu is floor(2^(64W) / n), that is floor((2^32)^(2W) / n), stored in W + 1 words; on P-256 it
  // is floor(2^512 / n).
  mpz_class mu = mpz_class(1) << (64 * W);
  mu /= N;
  EXPECT_EQ(mpz_of(C::mu(), W + 1), mu);
  EXPECT_EQ(C::p1()[W], 0u);
  EXPECT_EQ(C::n1()[W], 0u);
  BN_free(p), BN_free(a), BN_free(b), BN_free(x), BN_free(y);
  EC_GROUP_free(g);
}

TEST(EcdsaWords, ConversionsAndHelpers) {
  // 66 bytes give 17 words, the 17th holding bytes 64 and 65.
  std::uint8_t bytes[66];
  for (int i = 0; i < 66; ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
  std::uint32_t w[17] = {};
  w[16] = 0xDEADBEEF;
  EXPECT_EQ(UChartoUInt32(bytes, w, 66), 0);
  EXPECT_EQ(w[0], 0x04030201u);
  EXPECT_EQ(w[16], 0x00004241u);

  // Only the bytes a word reaches are written.
  const std::uint32_t words[3] = {0, 0x00000100, 0x12345678};
  std::uint8_t out[12];
  std::memset(out, 0xAA, sizeof out);
  EXPECT_EQ(UInt32toUChar(words, out, 3), 0);
  // The zero word writes no bytes, 0x100 writes only 00 01, and the full word writes all four, so
  // each word writes bytes up to its highest nonzero one.
  const std::uint8_t expect[12] = {0xAA, 0xAA, 0xAA, 0xAA, 0x00, 0x01, 0xAA, 0xAA, 0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(0, std::memcmp(out, expect, 12));

  std::uint32_t a[3] = {0x80000001, 0x00000003, 0};
  // The value is 3·2^32 + 0x80000001, whose highest set bit is bit 33, which gives 34 bits.
  EXPECT_EQ(Numberbits_UInt(a, 3), 34);
  EXPECT_EQ(Testbit_UInt(a, 31), 1);
  EXPECT_EQ(Testbit_UInt(a, 30), 0);
  // The arguments are array, bit value and bit index; bit 70 is bit 6 of word 2, which is 0x40.
  Setbit_UInt(a, 1, 70);
  EXPECT_EQ(a[2], 0x40u);
  Setbit_UInt(a, 0, 70);
  EXPECT_EQ(a[2], 0u);
  // The low bit of word 1 moves into the top of word 0: 0x80000001 >> 1 is 0x40000000, and with
  // that bit added it becomes 0xC0000000, while word 1 goes from 3 to 1.
  Rightshiftonebit_UInt(a, 3);
  EXPECT_EQ(a[0], 0xC0000000u);
  EXPECT_EQ(a[1], 1u);
  std::uint32_t zero[2] = {0, 0}, one[2] = {1, 0}, big[2] = {1, 1};
  EXPECT_EQ(Numberbits_UInt(zero, 2), 0);
  EXPECT_EQ(Equalzero_UInt(zero, 2), 1);
  EXPECT_EQ(Equalzero_UInt(big, 0), 1);
  EXPECT_EQ(Equalone_UInt(one, 2), 1);
  EXPECT_EQ(Equalone_UInt(big, 2), 0);
  EXPECT_EQ(Comparison_UInt(big, one, 2), 1);
  EXPECT_EQ(Comparison_UInt(one, big, 2), -1);
  EXPECT_EQ(Comparison_UInt(one, big, 0), 0);
  const std::uint8_t x1[2] = {2, 1}, x2[2] = {1, 2};
  // Bytes are compared from the highest index down: over two bytes the top bytes decide (1 < 2),
  // while over one byte 2 > 1 decides.
  EXPECT_EQ(Comparison_UChar(x1, x2, 2), -1);
  EXPECT_EQ(Comparison_UChar(x1, x2, 1), 1);
  std::uint32_t copy[2] = {7, 7};
  Copy_UInt(big, copy, 2);  // source first
  EXPECT_EQ(copy[1], 1u);
  EXPECT_EQ(Memset_UInt(copy, 2), 0);
  EXPECT_EQ(copy[0] | copy[1], 0u);

  std::uint32_t s[3];
  const std::uint32_t m1[2] = {0xFFFFFFFF, 0xFFFFFFFF};
  // Add_UInt writes n + 1 words: (2^64 - 1) + 1 leaves two zero words and a carry of 1 in s[2].
  Add_UInt(m1, one, s, 2);
  EXPECT_EQ(s[0] | s[1], 0u);
  EXPECT_EQ(s[2], 1u);
  std::uint32_t d[2] = {9, 9};
  // When the result would be negative, the call returns -911 and leaves d unchanged.
  EXPECT_EQ(Subtraction_UInt(one, big, d, 2), -911);
  EXPECT_EQ(d[0], 9u);  // untouched
  EXPECT_EQ(Subtraction_UInt(big, one, d, 2), 0);
  EXPECT_EQ(d[0], 0u);
  EXPECT_EQ(d[1], 1u);

  std::uint32_t hi, lo;
  // (2^32 - 1)^2 = 2^64 - 2^33 + 1, whose high word is 0xFFFFFFFE and low word is 1.
  Mult_p_UInt(&hi, &lo, 0xFFFFFFFF, 0xFFFFFFFF);
  EXPECT_EQ(hi, 0xFFFFFFFEu);
  EXPECT_EQ(lo, 1u);
  std::uint32_t prod[4] = {};
  std::uint32_t f[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0, 0};
  Mult_UInt(f, f, f, 2);  // the result may overlap an operand
  EXPECT_EQ(mpz_of(f, 4), ((mpz_class(1) << 64) - 1) * ((mpz_class(1) << 64) - 1));
  Mult_UInt(zero, big, prod, 2);
  EXPECT_EQ(mpz_of(prod, 4), 0);
}

// Every modular operation against GMP, modulo p and modulo n, on random
// values and on 0, 1, m - 1, m and values near 2^(32W).
TYPED_TEST(EcdsaField, ModularArithmeticMatchesGmp) {
  using C = TypeParam;
  constexpr std::size_t W = C::W;
  gmp_randclass rng(gmp_randinit_default);
  // A fixed seed makes the random values, and so any failure, the same on every run.
  rng.seed(2024 + W);
  const mpz_class top = mpz_class(1) << (32 * W);
  for (const bool order : {false, true}) {
    SCOPED_TRACE(order ? "mod n" : "mod p");
    const mpz_class m = order ? et::N<C>() : et::P<C>();
    std::vector<mpz_class> values = {0, 1, 2, m - 1, m - 2, (m + 1) / 2};
    for (int i = 0; i < 12; ++i) values.push_back(et::random_below(rng, m));
    // Picking the function pointers here lets one loop body test both moduli.
    auto add = order ? C::modn_add : C::mod_add;
    auto sub = order ? C::modn_sub : C::mod_sub;
    auto mult = order ? C::modn_mult : C::mod_mult;
    auto inv = order ? C::modn_inv : C::mod_inv;
    for (const mpz_class &x : values) {
      const Words a = words_of(x, W);
      for (const mpz_class &y : values) {
        const Words b = words_of(y, W);
        Words r(W);
        ASSERT_EQ(add(a.data(), b.data(), r.data()), 0);
        EXPECT_EQ(mpz_of(r.data(), W), (x + y) % m);
        ASSERT_EQ(sub(a.data(), b.data(), r.data()), 0);
        mpz_class d = (x - y) % m;
        if (d < 0) d += m;
        EXPECT_EQ(mpz_of(r.data(), W), d);
        ASSERT_EQ(mult(a.data(), b.data(), r.data()), 0);
        EXPECT_EQ(mpz_of(r.data(), W), x * y % m);
      }
      Words r(W, 0xEEEEEEEE);
      if (x == 0) {
        EXPECT_EQ(inv(a.data(), r.data()), -916);
        EXPECT_EQ(r[0], 0xEEEEEEEEu);
      } else {
        ASSERT_EQ(inv(a.data(), r.data()), 0);
        mpz_class expect;
        mpz_invert(expect.get_mpz_t(), x.get_mpz_t(), m.get_mpz_t());
        EXPECT_EQ(mpz_of(r.data(), W), expect);
      }
      // The result may be the same array as an operand.
      Words alias = a;
      ASSERT_EQ(add(alias.data(), alias.data(), alias.data()), 0);
      EXPECT_EQ(mpz_of(alias.data(), W), 2 * x % m);
    }

    // Operands equal to m are accepted (acting as 0, and (m, m) stays m);
    // larger ones are refused and leave the result alone.
    const Words mw = words_of(m, W), zero(W, 0), m1 = words_of(m + 1, W);
    Words r(W);
    ASSERT_EQ(add(mw.data(), zero.data(), r.data()), 0);
    EXPECT_EQ(mpz_of(r.data(), W), 0);
    ASSERT_EQ(add(mw.data(), mw.data(), r.data()), 0);
    EXPECT_EQ(mpz_of(r.data(), W), m);
    r.assign(W, 0x55555555);
    EXPECT_EQ(add(m1.data(), zero.data(), r.data()), -914);
    EXPECT_EQ(sub(zero.data(), m1.data(), r.data()), -915);
    EXPECT_EQ(r, Words(W, 0x55555555));
    // Inversion of m (or of anything at or above it) reduces first.
    EXPECT_EQ(inv(mw.data(), r.data()), -916);
    // 2^(32W) - 1 is above m, so it is inverted as (2^(32W) - 1) mod m.
    const Words above = words_of(top - 1, W);
    ASSERT_EQ(inv(above.data(), r.data()), 0);
    mpz_class expect, t = (top - 1) % m;
    mpz_invert(expect.get_mpz_t(), t.get_mpz_t(), m.get_mpz_t());
    EXPECT_EQ(mpz_of(r.data(), W), expect);
  }
}

// The reductions of `size` words: any value up to the limit, then the codes.
TYPED_TEST(EcdsaField, ReductionsOfLongValues) {
  using C = TypeParam;
  constexpr std::size_t W = C::W;
  const mpz_class p = et::P<C>(), n = et::N<C>();
  // Only P-521 uses 17 words, so W == 17 identifies it.
  const bool p521 = W == 17;
  gmp_randclass rng(gmp_randinit_default);
  rng.seed(99);
  // The fast reduction accepts values that fill all 2W words (512 bits on P-256), except on P-521,
  // where the limit is 1042 = 2·521 bits.
  const std::size_t bits_limit = p521 ? 1042 : 64 * W;
  std::vector<mpz_class> values = {0, p, n, p * p - 1, (mpz_class(1) << bits_limit) - 1, mpz_class(1) << (bits_limit - 1)};
  for (int i = 0; i < 20; ++i) values.push_back(rng.get_z_bits(bits_limit));
  for (const mpz_class &x : values) {
    const Words a = words_of(x, 2 * W);
    Words r(W);
    ASSERT_EQ(C::mod(a.data(), r.data(), 2 * W), 0);
    EXPECT_EQ(mpz_of(r.data(), W), x % p);
    ASSERT_EQ(C::modn(a.data(), r.data(), 2 * W), 0);
    EXPECT_EQ(mpz_of(r.data(), W), x % n);
  }
  // A value below n passes Barrett reduction unchanged; n gives 0.
  Words r(W);
  const Words nw = words_of(n, W), below = words_of(n - 5, W);
  ASSERT_EQ(C::modn(nw.data(), r.data(), W), 0);
  EXPECT_EQ(mpz_of(r.data(), W), 0);
  ASSERT_EQ(C::modn(below.data(), r.data(), W), 0);
  EXPECT_EQ(mpz_of(r.data(), W), n - 5);

  // Too long: 2W + 1 words for the fast reduction (above 1042 bits on
  // P-521), 2W + 2 significant words for Barrett.
  r.assign(W, 0x77777777);
  Words longer(2 * W + 2, 0);
  // The longer array is all zeros. On P-521, 2W + 2 = 36 words are still accepted because the
  // limit there is on the value's bits; on the other curves 2W + 1 words return -919 whatever the
  // value.
  EXPECT_EQ(C::mod(longer.data(), r.data(), p521 ? 2 * W + 2 : 2 * W + 1), p521 ? 0 : -919);
  if (p521) {
    // 2^1042 fits in 2W = 34 words (1088 bits) but exceeds the 1042-bit limit, so it is refused
    // and r is left as it was.
    const Words over = words_of(mpz_class(1) << 1042, 2 * W);
    r.assign(W, 0x77777777);
    EXPECT_EQ(C::mod(over.data(), r.data(), 2 * W), -919);
    EXPECT_EQ(r, Words(W, 0x77777777));
  }
  longer[2 * W + 1] = 1;
  r.assign(W, 0x77777777);
  // A nonzero word at index 2W + 1 is refused with -11. With that word zero and word 2W set, the
  // value 2^(64W) is accepted, so Barrett accepts 2W + 2 words as long as the top word is zero.
  EXPECT_EQ(C::modn(longer.data(), r.data(), 2 * W + 2), -11);
  EXPECT_EQ(r, Words(W, 0x77777777));
  longer[2 * W + 1] = 0;
  longer[2 * W] = 1;
  ASSERT_EQ(C::modn(longer.data(), r.data(), 2 * W + 2), 0);
  EXPECT_EQ(mpz_of(r.data(), W), (mpz_class(1) << (64 * W)) % n);

  // On P-521 a product above 1042 bits is refused, one below is reduced.
  if (p521) {
    const Words big = words_of((mpz_class(1) << 530) - 1, W);
    // (2^530 - 1)^2 has more than 1042 bits and is refused. p = 2^521 - 1 squared stays under
    // 2^1042, so it is reduced, to 0, and mod_sqrt of the oversized input returns the same code.
    EXPECT_EQ(C::mod_mult(big.data(), big.data(), r.data()), -919);
    const Words edge = words_of((mpz_class(1) << 521) - 1, W);
    ASSERT_EQ(C::mod_mult(edge.data(), edge.data(), r.data()), 0);
    EXPECT_EQ(mpz_of(r.data(), W), 0);
    EXPECT_EQ(C::mod_sqrt(big.data(), r.data()), -919);
  }
}

TYPED_TEST(EcdsaField, SquareRoots) {
  using C = TypeParam;
  constexpr std::size_t W = C::W;
  const mpz_class p = et::P<C>();
  gmp_randclass rng(gmp_randinit_default);
  rng.seed(5);
  for (int i = 0; i < 8; ++i) {
    const mpz_class a = et::random_below(rng, p);
    const Words aw = words_of(a, W);
    Words r(W);
    ASSERT_EQ(C::mod_sqrt(aw.data(), r.data()), 0);
    const mpz_class root = mpz_of(r.data(), W);
    mpz_class expect;
    // mod_sqrt must return exactly a^((p+1)/4) mod p for every a, whether or not a is a square.
    const mpz_class e = (p + 1) / 4;
    mpz_powm(expect.get_mpz_t(), a.get_mpz_t(), e.get_mpz_t(), p.get_mpz_t());
    EXPECT_EQ(root, expect);
    // A square gives a root; a non-square gives r with r^2 = p - a.
    const mpz_class sq = root * root % p;
    // root^2 = a^((p+1)/2) = a·a^((p-1)/2), and by Euler's criterion the last factor is 1 for a
    // square and p - 1 for a non-square, which leaves a or p - a.
    EXPECT_TRUE(sq == a || sq == (p - a) % p);
  }
}

}  // namespace
