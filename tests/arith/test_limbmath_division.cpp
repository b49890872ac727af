// Division and modular reduction of the integer library (long division, the
// classical remainder, remainders by powers of two and by one word, the
// Montgomery product, Barrett reduction, rounding-up quotients), checked
// against GMP on random operands of every awkward shape, on both record
// sizes, with outputs aliasing inputs; and against the worked cases of
// their contracts.
#include <gtest/gtest.h>

#include <cstring>

#include "arith/limbmath.h"
#include "limbmath_testing.h"

namespace {

using lt::Api;
using lt::mag;
using lt::num;
using lt::pow2;
using lt::same;
using lt::show;

constexpr int kRounds = 600;

template <class R>
R parse(const char *text) {
  return num<R>(mpz_class(text, 0));
}

// The normalised copy of a record, with its sign.
template <class R>
R normalised(const R &a) {
  return num<R>(mag(a), a.negative);
}

// A record filled with junk, to show that an output is written whole.
template <class R>
R junk() {
  R r;
  std::memset(&r, 0x5A, sizeof r);
  r.length = 3;
  r.negative = true;
  return r;
}

template <class R>
class ReductionTest : public ::testing::Test {};
using Records = ::testing::Types<intbase32, intbase32ecc>;
TYPED_TEST_SUITE(ReductionTest, Records);

// ---- Integerdivision -------------------------------------------------------

// Runs the division with every way its outputs can alias its inputs and
// checks each against the expected records.
template <class R>
void check_division(const R &x, const R &y, const R &want_q, const R &want_r) {
  using O = Api<R>;
  for (int mode = 0; mode < 4; ++mode) {
    R a = x, b = y, q = junk<R>(), r = junk<R>();
    R *pq = &q, *pr = &r;
    if (mode == 1) pq = &a;           // q over x
    if (mode == 2) pr = &a;           // r over x
    if (mode == 3) pq = &b, pr = &a;  // q over y, r over x
    ASSERT_EQ(O::Integerdivision(&a, &b, pq, pr), 0);
    ASSERT_TRUE(same(*pq, want_q)) << "mode " << mode << " x " << show(x) << " y " << show(y);
    ASSERT_TRUE(same(*pr, want_r)) << "mode " << mode << " x " << show(x) << " y " << show(y);
  }
}

TYPED_TEST(ReductionTest, DivisionMatchesGmp) {
  using R = TypeParam;
  lt::Gen gen(101);
  for (int round = 0; round < kRounds; ++round) {
    R x = gen.operand<R>(), y = gen.operand<R>(lt::kWords<R> / (1 + gen.below(4)));
    x.negative = y.negative = false;
    if (mag(y) == 0) y = num<R>(1 + gen.below(5));
    const mpz_class X = mag(x), Y = mag(y);
    if (X < Y) {
      check_division(x, y, num<R>(0), normalised(x));
    } else {
      const mpz_class r = X % Y;
      // An exact division ends on the zero of a signed subtraction.
      check_division(x, y, num<R>(X / Y), num<R>(r, r == 0));
    }
  }
}

TEST(Division, WorkedCases) {
  struct Case {
    const char *x, *y, *q, *r;
  };
  const Case cases[] = {
      // Add-back: the estimate 0xFFFFFFFE passes the three-word test and
      // the subtraction goes negative.
      {"0x7FFFFFFFFFFFFFFEFFFFFFFE7FFFFFFF", "0x8000000100000001FFFFFFFE", "0xFFFFFFFD", "0x80000000000000067FFFFFF9"},
      // The three-word test lowers the estimate once, then twice.
      {"0x7eed8d15a7e04ecf7019669e", "0xb7730edffffffffe", "0xb120184e", "0x3d6cc690d259973a"},
      {"0x907f9669e9059e19e409614f5d698c8c44480030", "0x9d5c4825ffffffff00000001", "0xeb1351e2e6db9bd6",
       "0x87c7616d5931d67f5d6c645a"},
      // One-word divisors: top bit set (no shift), 1, 2^32 - 1; a dividend
      // whose top word is all ones grows a word when shifted.
      {"0xFFFFFFFF123456789ABCDEF0", "0x80000000", "0x1FFFFFFFE2468ACF1", "0x1ABCDEF0"},
      {"0xFFFFFFFF123456789ABCDEF0", "0x1", "0xFFFFFFFF123456789ABCDEF0", "0x0"},
      {"0xFFFFFFFF123456789ABCDEF0", "0xFFFFFFFF", "0x10000000012345678", "0xACF13568"},
      {"0xFFFFFFFFFFFFFFFF", "0x3", "0x5555555555555555", "0x0"},
  };
  for (const Case &c : cases) {
    const mpz_class r(c.r, 0);
    check_division(parse<intbase32>(c.x), parse<intbase32>(c.y), parse<intbase32>(c.q), num<intbase32>(r, r == 0));
  }
  // x = y: q = 1 and the remainder is a zero carrying the sign flag, which
  // the zero test and the comparison read as zero.
  const intbase32 y = parse<intbase32>("0x123456789ABCDEF0123");
  intbase32 q, r;
  ASSERT_EQ(Integerdivision_intbase32(&y, &y, &q, &r), 0);
  EXPECT_TRUE(same(q, num<intbase32>(1)));
  EXPECT_TRUE(r.negative);
  EXPECT_EQ(Equalzero_intbase32(&r), 1);
  const intbase32 zero{};
  EXPECT_EQ(Comparison_intbase32(&r, &zero), 0);
  // x < y keeps x's sign flag (here a negative zero) and gives q = 0.
  const intbase32 negzero = lt::rec({0, 0}, 2, true);
  ASSERT_EQ(Integerdivision_intbase32(&negzero, &y, &q, &r), 0);
  EXPECT_TRUE(same(q, num<intbase32>(0)));
  EXPECT_TRUE(same(r, lt::rec({}, 0, true)));
}

TYPED_TEST(ReductionTest, DivisionByZeroWritesNothing) {
  using R = TypeParam;
  const R x = num<R>(12345), zero = lt::rec<R>({0, 0}, 2, true);
  R q = junk<R>(), r = junk<R>();
  const R q0 = q, r0 = r;
  EXPECT_EQ(Api<R>::Integerdivision(&x, &zero, &q, &r), -7);
  EXPECT_TRUE(same(q, q0));
  EXPECT_TRUE(same(r, r0));
}

TEST(Division, FullRecordDividendAndDivisor) {
  // A 272-word dividend whose top word is all ones (the shifted dividend
  // needs a 273rd word) by divisors of every length.
  lt::Gen gen(7);
  intbase32 x{};
  for (auto &w : x.tab) w = gen.word();
  x.tab[INTBASE32_WORDS - 1] = 0xFFFFFFFF;
  x.length = INTBASE32_WORDS;
  for (std::uint32_t ny : {1u, 2u, 3u, 100u, 271u, 272u}) {
    intbase32 y{};
    for (std::uint32_t i = 0; i < ny; ++i) y.tab[i] = gen.word();
    y.tab[ny - 1] = 1 + (y.tab[ny - 1] >> 1);
    y.length = ny;
    const mpz_class r = mag(x) % mag(y);
    check_division(x, y, num<intbase32>(mag(x) / mag(y)), num<intbase32>(r, r == 0));
  }
}

// ---- ClassicalModulo -------------------------------------------------------

TYPED_TEST(ReductionTest, ClassicalModuloMatchesGmp) {
  using R = TypeParam;
  using O = Api<R>;
  lt::Gen gen(202);
  for (int round = 0; round < kRounds; ++round) {
    const R a = gen.operand<R>();
    R b = gen.operand<R>(lt::kWords<R> / (1 + gen.below(4)));
    b.negative = false;
    if (mag(b) == 0) b = num<R>(7);
    const mpz_class A = mag(a), B = mag(b);
    R want;
    if (a.negative && A != 0) {
      mpz_class r = A % B;
      want = num<R>(r == 0 ? mpz_class(0) : B - r);
    } else if (A < B) {
      want = normalised(a);  // copied with its sign, also a negative zero
    } else {
      const mpz_class r = A % B;
      want = num<R>(r, r == 0);
    }
    for (int mode = 0; mode < 3; ++mode) {
      R x = a, m = b, res = junk<R>();
      R *out = mode == 0 ? &res : mode == 1 ? &x : &m;
      ASSERT_EQ(O::ClassicalModulo(&x, &m, out), 0);
      ASSERT_TRUE(same(*out, want)) << "mode " << mode << " a " << show(a) << " b " << show(b);
    }
  }
}

TEST(ClassicalModulo, WorkedCases) {
  struct Case {
    std::int64_t a, b, want;
  };
  for (const Case &c : {Case{-7, 5, 3}, Case{-10, 5, 0}, Case{-3, 5, 2}, Case{3, 5, 3}, Case{13, 5, 3}}) {
    intbase32 a, b, res;
    Formatint64_intbase32(c.a, &a);
    Formatint64_intbase32(c.b, &b);
    ASSERT_EQ(ClassicalModulo_intbase32(&a, &b, &res), 0);
    EXPECT_EQ(mag(res), c.want) << c.a << " mod " << c.b;
    EXPECT_FALSE(res.negative && c.want != 0);
  }
  // A zero divisor: -7, the words of res cleared, its length and sign kept.
  intbase32 a = num<intbase32>(99), zero{}, res = junk<intbase32>();
  EXPECT_EQ(ClassicalModulo_intbase32(&a, &zero, &res), -7);
  EXPECT_TRUE(same(res, lt::rec({}, 3, true)));
  a.negative = true;
  res = junk<intbase32>();
  EXPECT_EQ(ClassicalModulo_intbase32(&a, &zero, &res), -7);
  EXPECT_TRUE(same(res, lt::rec({}, 3, true)));
}

// ---- ModuloPower2 ----------------------------------------------------------

TYPED_TEST(ReductionTest, ModuloPower2MatchesGmp) {
  using R = TypeParam;
  lt::Gen gen(303);
  for (int round = 0; round < kRounds; ++round) {
    const R a = gen.operand<R>();
    // Whole words, partial words, and bit counts past the record.
    std::uint32_t e = gen.below(32 * lt::kWords<R> + 100);
    if (round % 4 == 0) e -= e % 32;
    mpz_class want;
    mpz_tdiv_r_2exp(want.get_mpz_t(), mag(a).get_mpz_t(), e);
    R x = a, res = junk<R>();
    Api<R>::ModuloPower2(&x, e, &res);
    ASSERT_TRUE(same(res, num<R>(want))) << show(a) << " bits " << e;
    Api<R>::ModuloPower2(&x, e, &x);
    ASSERT_TRUE(same(x, num<R>(want)));
  }
}

// ---- Montgomery ------------------------------------------------------------

// -m^(-1) mod 2^32 for odd m.
std::uint64_t mprime_of(const mpz_class &m) {
  mpz_class inv, b = pow2(32);
  mpz_invert(inv.get_mpz_t(), m.get_mpz_t(), b.get_mpz_t());
  return mpz_class(b - inv).get_ui();
}

TYPED_TEST(ReductionTest, MontgomeryMatchesGmp) {
  using R = TypeParam;
  lt::Gen gen(404);
  for (int round = 0; round < kRounds / 2; ++round) {
    R m = gen.operand<R>(lt::kWords<R> / 2);
    m.tab[0] |= 1;
    m.length = std::max<std::uint32_t>(m.length, 1);
    m.negative = gen.coin();
    const mpz_class M = mag(m);
    const std::uint32_t n = lt::word_count(M);
    // y < m; x may carry words above n, which the product does not read.
    mpz_class y = mag(gen.operand<R>(n)) % M;
    R x = gen.operand<R>(std::min<std::uint32_t>(n + 2, lt::kWords<R>));
    mpz_class x_low;
    mpz_tdiv_r_2exp(x_low.get_mpz_t(), mag(x).get_mpz_t(), 32 * n);
    mpz_class rinv;
    const mpz_class bn = pow2(32 * n);
    mpz_invert(rinv.get_mpz_t(), bn.get_mpz_t(), M.get_mpz_t());
    const R want = num<R>(x_low * y * rinv % M);
    R yr = num<R>(y, gen.coin()), z = junk<R>();
    Api<R>::Montgomery(&x, &yr, &m, mprime_of(M) | (std::uint64_t{gen.word()} << 32), &z);
    ASSERT_TRUE(same(z, want)) << "x " << show(x) << " y " << show(yr) << " m " << show(m);
    Api<R>::Montgomery(&x, &yr, &m, mprime_of(M), &yr);
    ASSERT_TRUE(same(yr, want));
  }
}

TEST(Montgomery, WorkedCases) {
  const mpz_class M("0xF123456789ABCDEF0123456789ABCDEF", 0);
  const intbase32 m = num<intbase32>(M);
  const std::uint64_t mp = mprime_of(M);
  // x = 1, y = b^n mod m gives 1.
  intbase32 one = num<intbase32>(1), y = num<intbase32>(pow2(128) % M), z;
  Montgomery_intbase32(&one, &y, &m, mp, &z);
  EXPECT_TRUE(same(z, one));
  // A zero factor gives 0, and a zero modulus gives 0.
  const intbase32 zero{};
  Montgomery_intbase32(&zero, &y, &m, mp, &z);
  EXPECT_TRUE(same(z, zero));
  Montgomery_intbase32(&one, &y, &zero, mp, &z);
  EXPECT_TRUE(same(z, zero));
}

// ---- Barrett ---------------------------------------------------------------

TYPED_TEST(ReductionTest, BarrettMatchesGmp) {
  using R = TypeParam;
  using O = Api<R>;
  constexpr std::uint32_t kMaxK = lt::kWords<R> == INTBASE32_WORDS ? 134 : 30;
  lt::Gen gen(505);
  for (int round = 0; round < kRounds / 2; ++round) {
    R m = gen.operand<R>(1 + gen.below(kMaxK));
    m.negative = false;
    if (mag(m) == 0) m = num<R>(3);
    const mpz_class M = mag(m);
    const std::uint32_t k = lt::word_count(M);
    R mu = junk<R>();
    ASSERT_EQ(O::CalculmuBarrett(&m, &mu), 0);
    ASSERT_TRUE(same(mu, num<R>(pow2(64 * k) / M))) << show(m);
    // Inputs of every length up to 2k + 1 words, with a stored mu longer
    // than its significant words now and then.
    R x = gen.operand<R>(std::min(2 * k + 1, lt::kWords<R>));
    x.negative = false;
    if (gen.below(3) == 0) mu.length = std::min(mu.length + 1, lt::kWords<R> - (k + 2));
    const mpz_class X = mag(x);
    const R want = X < M ? normalised(x) : num<R>(X % M, X % M == 0);
    for (int mode = 0; mode < 3; ++mode) {
      R a = x, b = m, c = mu, res = junk<R>();
      R *out = mode == 0 ? &res : mode == 1 ? &a : &c;
      ASSERT_EQ(O::BarrettReduction(&a, &b, &c, out), 0);
      ASSERT_TRUE(same(*out, want)) << "mode " << mode << " x " << show(x) << " m " << show(m);
    }
  }
}

TYPED_TEST(ReductionTest, BarrettTopLengthInputsFinishWithTheRemainder) {
  // Values of exactly 2k + 1 words, all ones and random, against small and
  // large moduli: reduced in two bounded steps.
  using R = TypeParam;
  using O = Api<R>;
  lt::Gen gen(606);
  const std::uint32_t max_k = (lt::kWords<R> - 1) / 2 - 1;
  for (std::uint32_t k : {1u, 2u, 14u, max_k}) {
    for (int shape = 0; shape < 4; ++shape) {
      mpz_class M = shape == 0   ? mpz_class(3)
                    : shape == 1 ? mpz_class(0xFFFFFFFBu)
                                 : mpz_class(mag(gen.operand<R>(k)) | 1);
      if (shape >= 2) mpz_setbit(M.get_mpz_t(), 32 * k - 1 - (shape == 3 ? 31 : 0));
      const std::uint32_t kk = lt::word_count(M);
      const mpz_class X = shape == 3 ? mpz_class(mag(gen.operand<R>(2 * kk + 1)) | pow2(64 * kk))
                                     : mpz_class(pow2(32 * (2 * kk + 1)) - 1);
      const R x = num<R>(X), m = num<R>(M);
      R mu, res;
      ASSERT_EQ(O::CalculmuBarrett(&m, &mu), 0);
      ASSERT_EQ(O::BarrettReduction(&x, &m, &mu, &res), 0);
      ASSERT_TRUE(same(res, num<R>(X % M, X % M == 0))) << show(x) << " mod " << show(m);
    }
  }
}

TEST(Barrett, ChecksAndShortcuts) {
  const intbase32 m = parse<intbase32>("0x1000000000000000F"), zero{};
  intbase32 mu;
  ASSERT_EQ(CalculmuBarrett_intbase32(&m, &mu), 0);
  // x < m returns x unchanged, whatever mu holds, sign kept.
  intbase32 x = lt::rec({5, 0, 0}, 3, true), res = junk<intbase32>();
  ASSERT_EQ(BarrettReduction_intbase32(&x, &m, &zero, &res), 0);
  EXPECT_TRUE(same(res, lt::rec({5}, 1, true)));
  // 2k + 2 words: -11, res untouched; a zero modulus with a non-zero x: -11.
  x = num<intbase32>(pow2(32 * 7));  // 8 words, k = 3
  res = junk<intbase32>();
  const intbase32 before = res;
  EXPECT_EQ(BarrettReduction_intbase32(&x, &m, &mu, &res), -11);
  EXPECT_EQ(BarrettReduction_intbase32(&m, &zero, &mu, &res), -11);
  EXPECT_TRUE(same(res, before));
  // x = 8, m = 4: a multiple of a power-of-two modulus.
  const intbase32 eight = num<intbase32>(8), four = num<intbase32>(4);
  ASSERT_EQ(CalculmuBarrett_intbase32(&four, &mu), 0);
  ASSERT_EQ(BarrettReduction_intbase32(&eight, &four, &mu, &res), 0);
  EXPECT_EQ(Equalzero_intbase32(&res), 1);
  // A constant that is not floor(b^(2k)/m) breaks the contract, but the
  // reduction still ends, with a value below m.
  x = num<intbase32>(pow2(100) - 1);
  const intbase32 wrong_mu = num<intbase32>(1);
  ASSERT_EQ(BarrettReduction_intbase32(&x, &m, &wrong_mu, &res), 0);
  EXPECT_LT(mag(res), mag(m));
}

TEST(Barrett, ConstantLimitsAndZero) {
  intbase32 mu = junk<intbase32>();
  const intbase32 before = mu, zero{};
  EXPECT_EQ(CalculmuBarrett_intbase32(&zero, &mu), -7);
  EXPECT_TRUE(same(mu, before));
  // b^(2k) fits the record up to k = 135 (31 for the twin).
  const intbase32 k135 = num<intbase32>(pow2(32 * 135) - 1), k136 = num<intbase32>(pow2(32 * 135));
  ASSERT_EQ(CalculmuBarrett_intbase32(&k135, &mu), 0);
  EXPECT_TRUE(same(mu, num<intbase32>(pow2(64 * 135) / mag(k135))));
  EXPECT_EQ(CalculmuBarrett_intbase32(&k136, &mu), -11);
  intbase32ecc emu;
  const intbase32ecc k31 = num<intbase32ecc>(pow2(32 * 31) - 1), k32 = num<intbase32ecc>(pow2(32 * 31));
  EXPECT_EQ(CalculmuBarrett_intbase32ecc(&k31, &emu), 0);
  EXPECT_EQ(CalculmuBarrett_intbase32ecc(&k32, &emu), -11);
}

// ---- Rounding-up quotients and one-word remainders -------------------------

TEST(QuotientwithUpperBound, Int32) {
  struct Case {
    std::uint32_t a, b;
    std::int32_t want;
  };
  for (const Case &c : {Case{0, 16, 0}, Case{1, 16, 1}, Case{16, 16, 1}, Case{17, 16, 2}, Case{0xFFFFFFFF, 1, -1},
                        Case{0xFFFFFFFF, 2, -0x80000000LL}, Case{5, 0, 0}}) {
    EXPECT_EQ(QuotientwithUpperBound_int32(c.a, c.b), c.want) << c.a << " / " << c.b;
  }
}

TEST(QuotientwithUpperBound, RecordsMatchGmp) {
  lt::Gen gen(707);
  for (int round = 0; round < kRounds; ++round) {
    intbase32 a = gen.operand<intbase32>(), b = gen.operand<intbase32>(1 + gen.below(80));
    a.negative = b.negative = false;
    if (mag(b) == 0) b = num<intbase32>(9);
    mpz_class want;
    mpz_cdiv_q(want.get_mpz_t(), mag(a).get_mpz_t(), mag(b).get_mpz_t());
    intbase32 res = junk<intbase32>();
    ASSERT_EQ(QuotientwithUpperBound_intbase32(&a, &b, &res), 0);
    ASSERT_TRUE(same(res, num<intbase32>(want))) << show(a) << " / " << show(b);
    ASSERT_EQ(QuotientwithUpperBound_intbase32(&a, &b, &b), 0);
    ASSERT_TRUE(same(b, num<intbase32>(want)));
  }
  intbase32 a = num<intbase32>(5), zero{}, res = junk<intbase32>();
  const intbase32 before = res;
  EXPECT_EQ(QuotientwithUpperBound_intbase32(&a, &zero, &res), -7);
  EXPECT_TRUE(same(res, before));
}

TEST(ModuloLittleMod, MatchesGmp) {
  lt::Gen gen(808);
  for (int round = 0; round < kRounds; ++round) {
    // Stored lengths up to the full record, high zero words included.
    const intbase32 a = gen.operand<intbase32>();
    const std::uint32_t b = round % 5 == 0 ? 1 + gen.below(50) : gen.word() | 1u << gen.below(32);
    ASSERT_EQ(ModuloLittleMod_intbase32(&a, b), mpz_class(mag(a) % b).get_ui()) << show(a) << " mod " << b;
  }
  const intbase32 a = parse<intbase32>("0x123456789ABCDEF0123456789");
  EXPECT_EQ(ModuloLittleMod_intbase32(&a, 1), 0u);
  // A zero divisor and a zero-length number give 0.
  EXPECT_EQ(ModuloLittleMod_intbase32(&a, 0), 0u);
  const intbase32 empty{};
  EXPECT_EQ(ModuloLittleMod_intbase32(&empty, 7), 0u);
}

}  // namespace
