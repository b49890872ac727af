// GCD and modular inverse of the integer library: the word-sized extended
// Euclid against its worked cases and its defining identity, Lehmer's gcd
// and the multi-precision inverse against GMP.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "arith/limbmath.h"
#include "limbmath_testing.h"

namespace {

using lt::mag;
using lt::pow2;
using lt::same;
using lt::show;

using Wide = __int128;

// Converts a GMP value to a record through lt::from_mpz; the integer arguments in the tables below
// reach it as mpz_class values.
intbase32 num(const mpz_class &v) { return lt::from_mpz<intbase32>(v, false); }

// The signed value of a record.
mpz_class value(const intbase32 &a) { return a.negative ? mpz_class(-mag(a)) : mag(a); }

// Builds a record with a fixed byte pattern in every byte, a length of 5 and the sign set. Any
// output word, length or sign that a routine leaves as it found it then differs from the expected
// record. The refusal checks compare against a copy taken before the call.
intbase32 junk() {
  intbase32 r;
  std::memset(&r, 0xA5, sizeof r);
  r.length = 5;
  r.negative = true;
  return r;
}

// Each case gives a, b, the gcd and coefficients u, v with a*u + b*v = gcd: 240*(-9) + 46*47 =
// -2160 + 2162 = 2. The swapped pair swaps u and v, gcd(0, 0) is 0 with u = 1, and 3*(-(2^32 -
// 1)/3) + 2^32*1 = 1.
TEST(EuclideEtendu, WordWorkedCases) {
  struct Case {
    std::uint64_t a, b, gcd;
    std::int64_t u, v;
  };
  const std::uint64_t two32 = std::uint64_t{1} << 32;
  for (const Case &c : {Case{240, 46, 2, -9, 47}, Case{7, 0, 7, 1, 0}, Case{0, 5, 5, 0, 1}, Case{0, 0, 0, 1, 0},
                        Case{46, 240, 2, 47, -9}, Case{3, two32, 1, -static_cast<std::int64_t>((two32 - 1) / 3), 1}}) {
    std::uint64_t g;
    std::int64_t u, v;
    EuclideEtendu_int64(c.a, c.b, &g, &u, &v);
    EXPECT_EQ(g, c.gcd) << c.a << ", " << c.b;
    EXPECT_EQ(u, c.u) << c.a << ", " << c.b;
    EXPECT_EQ(v, c.v) << c.a << ", " << c.b;
    // Only operands below 2^31 go to the 32-bit form, so the case with b = 2^32 is checked in 64
    // bits alone.
    if (c.a < two32 / 2 && c.b < two32 / 2) {
      std::uint32_t g32;
      std::int32_t u32, v32;
      EuclideEtendu_int32(static_cast<std::uint32_t>(c.a), static_cast<std::uint32_t>(c.b), &g32, &u32, &v32);
      EXPECT_EQ(g32, c.gcd);
      EXPECT_EQ(u32, c.u);
      EXPECT_EQ(v32, c.v);
    }
  }
  // 3 * (2^32 - (2^32 - 1)/3) = 1 mod 2^32.
  EXPECT_EQ(InverseModulo_int64(3, two32), -static_cast<std::int64_t>((two32 - 1) / 3));
}

TEST(EuclideEtendu, RecordsAgreeWithWordsAndBezout) {
  lt::Gen gen(31);
  for (int round = 0; round < 400; ++round) {
    // Word-sized operands below 2^62: the record form gives the word form's
    // coefficients, whatever its output records held.
    const std::uint64_t a = (std::uint64_t{gen.word()} << 32 | gen.word()) >> gen.below(64) >> 2;
    // Each operand is a 64-bit draw shifted right by a random 0 to 63 bits and then 2 more, so its
    // bit length spreads over all sizes and stays below 2^62.
    const std::uint64_t b = (std::uint64_t{gen.word()} << 32 | gen.word()) >> gen.below(64) >> 2;
    std::uint64_t g;
    std::int64_t u, v;
    EuclideEtendu_int64(a, b, &g, &u, &v);
    ASSERT_EQ(g, std::gcd(a, b));
    // The identity is evaluated in 128 bits, because |u| can reach b/gcd and a*u can then pass
    // 2^64.
    ASSERT_EQ(Wide{static_cast<std::int64_t>(a)} * u + Wide{static_cast<std::int64_t>(b)} * v,
              Wide{static_cast<std::int64_t>(g)});
    const intbase32 ra = num(a), rb = num(b);
    // The outputs start as junk, so agreement shows that EuclideEtendu_intbase32 writes value,
    // length and sign; value() reads u and v back with their sign.
    intbase32 rg = junk(), ru = junk(), rv = junk();
    ASSERT_EQ(EuclideEtendu_intbase32(&ra, &rb, &rg, &ru, &rv), 0);
    ASSERT_EQ(mag(rg), g);
    ASSERT_EQ(value(ru), u) << a << ", " << b;
    ASSERT_EQ(value(rv), v) << a << ", " << b;
  }
  // The common factor f has 20 words and the cofactors 40, so A and B reach up to 60 words and
  // their gcd is a multiple of f; the identity is checked on signed values in GMP.
  for (int round = 0; round < 100; ++round) {
    // Large operands sharing a factor: Bezout's identity and the gcd.
    intbase32 f = gen.operand<intbase32>(20), x = gen.operand<intbase32>(40), y = gen.operand<intbase32>(40);
    const mpz_class A = mag(f) * mag(x), B = mag(f) * mag(y);
    const intbase32 a = num(A), b = num(B);
    intbase32 g = junk(), u = junk(), v = junk();
    ASSERT_EQ(EuclideEtendu_intbase32(&a, &b, &g, &u, &v), 0);
    mpz_class G;
    mpz_gcd(G.get_mpz_t(), A.get_mpz_t(), B.get_mpz_t());
    ASSERT_EQ(mag(g), G);
    ASSERT_EQ(A * value(u) + B * value(v), G) << show(a) << " " << show(b);
  }
}

TEST(PGCD, WorkedCases) {
  struct Case {
    mpz_class x, y, want;
  };
  // Zero against zero gives zero and zero against x gives x. Two powers of two give the smaller,
  // and 1 against a 200-bit power gives 1. Each pair is then run in both orders.
  const Case cases[] = {
      {0, 0, 0},         {0, 12345, 12345}, {pow2(100) + 1, 0, pow2(100) + 1}, {pow2(64), pow2(40), pow2(40)},
      {1, pow2(200), 1},
  };
  for (const Case &c : cases) {
    for (int order = 0; order < 2; ++order) {
      const intbase32 x = num(order ? c.y : c.x), y = num(order ? c.x : c.y);
      intbase32 res = junk();
      ASSERT_EQ(PGCD_intbase32(&x, &y, &res), 0);
      EXPECT_TRUE(same(res, num(c.want))) << show(x) << " " << show(y);
    }
  }
}

TEST(PGCD, MatchesGmp) {
  lt::Gen gen(32);
  for (int round = 0; round < 600; ++round) {
    // A common factor times two cofactors, up to the full record; and
    // neighbouring Fibonacci numbers, which make the longest runs of small
    // quotients.
    mpz_class X, Y;
    // Every tenth round takes F(n) and F(n - 1) for n from 100 to 12099; F(12099) has about 12099
    // * 0.694, near 8400 bits, within the 8704 bits of a record.
    if (round % 10 == 0) {
      mpz_fib2_ui(X.get_mpz_t(), Y.get_mpz_t(), 100 + gen.below(12000));
    } else {
      // The factor has fw words, at least one, and each cofactor fewer than cw = INTBASE32_WORDS -
      // fw, so each product fits the record.
      const std::uint32_t fw = gen.below(60), cw = INTBASE32_WORDS - fw;
      const mpz_class f = mag(gen.operand<intbase32>(std::max<std::uint32_t>(fw, 1)));
      X = f * mag(gen.operand<intbase32>(gen.below(cw)));
      Y = f * mag(gen.operand<intbase32>(gen.below(cw)));
    }
    mpz_class want;
    mpz_gcd(want.get_mpz_t(), X.get_mpz_t(), Y.get_mpz_t());
    intbase32 x = num(X), y = num(Y);
    // Adds between 0 and INTBASE32_WORDS - length high zero words, so the stored length runs up to
    // the whole record with the value unchanged.
    x.length += gen.below(INTBASE32_WORDS - x.length + 1);  // high zero words
    intbase32 res = junk();
    ASSERT_EQ(PGCD_intbase32(&x, &y, &res), 0);
    ASSERT_TRUE(same(res, num(want))) << show(x) << " " << show(y);
    ASSERT_EQ(PGCD_intbase32(&y, &x, &x), 0);  // other order, output over an input
    ASSERT_TRUE(same(x, num(want)));
  }
}

TEST(InverseModulo, WorkedCases) {
  struct Case {
    long a, mod;
    int code;
    long want;
  };
  // A base above the modulus is reduced first: 10 mod 7 is 3, and 3*5 = 15 = 1 mod 7. Without an
  // inverse (2 mod 4, 0 mod 5) the call returns -10 with the output untouched. Modulus 1 gives 0,
  // even for base 0.
  for (const Case &c : {Case{3, 7, 0, 5}, Case{10, 7, 0, 5}, Case{2, 4, -10, 0}, Case{5, 1, 0, 0}, Case{0, 1, 0, 0},
                        Case{0, 5, -10, 0}}) {
    const intbase32 a = num(c.a), mod = num(c.mod);
    intbase32 res = junk();
    const intbase32 before = res;
    ASSERT_EQ(InverseModulo_intbase32(&a, &mod, &res), c.code) << c.a << " mod " << c.mod;
    if (c.code == 0) {
      EXPECT_TRUE(same(res, num(c.want))) << c.a << " mod " << c.mod;
    } else {
      EXPECT_TRUE(same(res, before));
    }
  }
}

TEST(InverseModulo, MatchesGmp) {
  lt::Gen gen(33);
  for (int round = 0; round < 300; ++round) {
    // Moduli up to 4288 bits, odd and even; bases below and above them.
    const std::uint32_t k = 1 + gen.below(134);
    intbase32 m = gen.operand<intbase32>(k), a = gen.operand<intbase32>(k + 2);
    m.negative = a.negative = false;
    mpz_class M = mag(m);
    if (M < 2) M += 2;
    const mpz_class A = mag(a);
    mpz_class want;
    // mpz_invert returns nonzero exactly when an inverse exists, and that decides which code the
    // library must return.
    const bool invertible = mpz_invert(want.get_mpz_t(), A.get_mpz_t(), M.get_mpz_t()) != 0;
    const intbase32 mod = num(M);
    intbase32 x = a, res = junk();
    const intbase32 before = res;
    const int code = InverseModulo_intbase32(&x, &mod, &res);
    if (!invertible) {
      ASSERT_EQ(code, -10) << show(a) << " mod " << show(mod);
      ASSERT_TRUE(same(res, before));
      continue;
    }
    ASSERT_EQ(code, 0) << show(a) << " mod " << show(mod);
    ASSERT_TRUE(same(res, num(want))) << show(a) << " mod " << show(mod);
    // The output now aliases the base, and the result must still match.
    ASSERT_EQ(InverseModulo_intbase32(&x, &mod, &x), 0);
    ASSERT_TRUE(same(x, num(want)));
  }
}

}  // namespace
