// Differential tests of the integer library against GMP, over random
// operands of every awkward shape, on both record sizes. GMP gives the
// values; a small model here gives what GMP cannot: stored lengths, the sign
// of zero results, and the cut to the record's capacity. Every operation
// with an output is also run with the output aliasing each input.
#include <gtest/gtest.h>

#include <functional>

#include "arith/limbmath.h"
#include "limbmath_testing.h"

namespace {

using lt::Api;
using lt::mag;
using lt::pow2;
using lt::same;
using lt::show;

// Random operand draws per looping test; each draw runs every operation four ways, so run time
// grows with this count.
constexpr int kRounds = 1500;

// Floor remainder, so the result lies in [0, m) for positive m even when x is negative; for
// example x = -1, m = 2^32 gives 2^32 - 1.
mpz_class mod_pos(const mpz_class &x, const mpz_class &m) {
  mpz_class r;
  mpz_fdiv_r(r.get_mpz_t(), x.get_mpz_t(), m.get_mpz_t());
  return r;
}

// Words the record really holds: the length field clamped to the capacity, so an oversized length
// cannot widen the wrap modulus used by model_sub.
template <class R>
std::uint32_t stored(const R &a) {
  return std::min(a.length, lt::kWords<R>);
}

// An output record full of garbage, so a result must overwrite all of it.
template <class R>
R dirty() {
  R r;
  std::fill(r.tab, r.tab + lt::kWords<R>, 0xA5A5A5A5u);
  // A non-zero length and a set sign flag mean that a stale length or sign left in the output
  // shows up as a mismatch.
  r.length = 7;
  r.negative = true;
  return r;
}

// Runs op(a, b) into a separate output, then with the output aliasing a,
// aliasing b, and (against want_aa) as op(x, x, x).
template <class R, class Op>
void check_binary(const char *name, Op op, const R &a, const R &b, const R &want, const R &want_aa) {
  R out = dirty<R>();
  op(&a, &b, &out);
  ASSERT_TRUE(same(out, want)) << name << "(a, b)\n a " << show(a) << "\n b " << show(b);
  // Copies are taken before each aliased call because the operation overwrites its input through
  // the output pointer.
  R x = a;
  op(&x, &b, &x);
  ASSERT_TRUE(same(x, want)) << name << " out == a\n a " << show(a) << "\n b " << show(b);
  R y = b;
  op(&a, &y, &y);
  ASSERT_TRUE(same(y, want)) << name << " out == b\n a " << show(a) << "\n b " << show(b);
  // With one object as both inputs the operands are a and a, so the expected value comes from
  // want_aa rather than want.
  R z = a;
  op(&z, &z, &z);
  ASSERT_TRUE(same(z, want_aa)) << name << " a == b == out\n a " << show(a);
}

// Runs op(a) into a separate output and in place.
template <class R, class Op>
void check_unary(const char *name, Op op, const R &a, const R &want) {
  R out = dirty<R>();
  op(&a, &out);
  ASSERT_TRUE(same(out, want)) << name << "\n a " << show(a);
  R x = a;
  op(&x, &x);
  ASSERT_TRUE(same(x, want)) << name << " in place\n a " << show(a);
}

// ---- models of the binary operations ---------------------------------------

template <class R>
R model_add(const R &a, const R &b) {
  // Magnitudes are added and the signs are ignored, except that a zero operand yields the other
  // operand unchanged with its own sign; for example -3 and 5 give a positive 8.
  if (mag(a) == 0) return lt::from_mpz<R>(mag(b), b.negative);
  if (mag(b) == 0) return lt::from_mpz<R>(mag(a), a.negative);
  return lt::from_mpz<R>(mag(a) + mag(b), false);
}

template <class R>
R model_sub(const R &a, const R &b) {
  if (mag(b) == 0) return lt::from_mpz<R>(mag(a), a.negative);
  // Unsigned subtraction within a's stored words: a negative difference wraps modulo 2^(32 *
  // stored(a)), so a = 1 with length 2 minus b = 2 gives 2^64 - 1.
  return lt::from_mpz<R>(mod_pos(mag(a) - mag(b), pow2(32 * stored(a))), false);
}

// a + b or a - b as signed numbers; a zero takes the second addend's sign.
template <class R>
R model_signed(const R &a, const R &b, bool subtract) {
  // Inequality acts as exclusive or, so subtracting flips b's sign.
  const bool b_negative = b.negative != subtract;
  const mpz_class sa = a.negative ? mpz_class(-mag(a)) : mag(a);
  const mpz_class sb = b_negative ? mpz_class(-mag(b)) : mag(b);
  const mpz_class s = sa + sb;
  // For example a = 5, b = 5 with subtract: sb = -5, s = 0, and the zero result is flagged
  // negative.
  return lt::from_mpz<R>(abs(s), s != 0 ? s < 0 : b_negative);
}

template <class R>
R model_mult(const R &a, const R &b) {
  // The sign is the exclusive or of the input signs, even when the product is zero.
  return lt::from_mpz<R>(mag(a) * mag(b), a.negative != b.negative);
}

template <class R>
class LimbmathDiff : public ::testing::Test {};
using RecordTypes = ::testing::Types<intbase32, intbase32ecc>;
// Each typed test below runs once for each record size.
TYPED_TEST_SUITE(LimbmathDiff, RecordTypes);

TYPED_TEST(LimbmathDiff, AdditionSubtractionAndProductsMatchGmp) {
  using R = TypeParam;
  using A = Api<R>;
  // The seed includes the word count, so the two record types draw different operand streams.
  lt::Gen g(0x1001 + lt::kWords<R>);
  for (int round = 0; round < kRounds; ++round) {
    const R a = g.operand<R>(), b = g.operand<R>();
    check_binary("Add", A::Add, a, b, model_add(a, b), model_add(a, a));
    check_binary("Subtraction", A::Subtraction, a, b, model_sub(a, b), model_sub(a, a));
    check_binary("AddwithNeg", A::AddwithNeg, a, b, model_signed(a, b, false), model_signed(a, a, false));
    check_binary("SubtractionwithNeg", A::SubtractionwithNeg, a, b, model_signed(a, b, true),
                 model_signed(a, a, true));
    check_binary("Mult", A::Mult, a, b, model_mult(a, b), model_mult(a, a));
    // A failed ASSERT inside a helper only returns from that helper, so the loop must check and
    // stop here.
    if (this->HasFatalFailure()) return;

    // One round in four uses the all-ones multiplier, which produces the largest carry from every
    // word.
    const std::uint32_t w = g.below(4) == 0 ? 0xFFFFFFFFu : g.word();
    const R want_little = lt::from_mpz<R>(mag(a) * w, false);
    check_unary("LittleMult", [&](const R *x, R *out) { A::LittleMult(x, w, out); }, a, want_little);

    // Comparison is checked against magnitudes only; the GMP result is folded to -1, 0 or 1.
    const int cmp = ::cmp(mag(a), mag(b));
    ASSERT_EQ(A::Comparison(&a, &b), (cmp > 0) - (cmp < 0)) << show(a) << show(b);
    ASSERT_EQ(A::Comparison(&a, &a), 0);
    if (this->HasFatalFailure()) return;
  }
}

// Products of operands whose stored lengths sum to the capacity, the largest
// product a caller may ask for: no word may be lost.
TYPED_TEST(LimbmathDiff, ProductsUpToTheFullRecord) {
  using R = TypeParam;
  lt::Gen g(77);
  constexpr std::uint32_t n = lt::kWords<R>;
  // Lengths step by 1 up to 8, then by 7; b gets n - la words, so the two stored lengths always
  // sum to the capacity.
  for (std::uint32_t la = 1; la < n; la += (la < 8 ? 1 : 7)) {
    R a{}, b{};
    // All-ones words are chosen half the time so carries run through long stretches of the
    // product.
    for (std::uint32_t i = 0; i < la; ++i) a.tab[i] = g.coin() ? 0xFFFFFFFFu : g.word();
    for (std::uint32_t i = 0; i < n - la; ++i) b.tab[i] = g.coin() ? 0xFFFFFFFFu : g.word();
    a.length = la;
    b.length = n - la;
    R r = dirty<R>();
    Api<R>::Mult(&a, &b, &r);
    ASSERT_TRUE(same(r, model_mult(a, b))) << la;
  }
}

// Equal and nearly equal lengths at every size, squares included: the
// product splits such operands into halves, and the halves' differences
// take either sign.
TYPED_TEST(LimbmathDiff, BalancedProductsAtEverySize) {
  using R = TypeParam;
  constexpr std::uint32_t n = lt::kWords<R>;
  lt::Gen g(91);
  // la stops at n / 2, so even la x la fits the record.
  for (std::uint32_t la = 1; la <= n / 2; ++la) {
    for (std::uint32_t lb : {la, la - 1, la - 2}) {
      // For small la, la - 1 or la - 2 wraps around as an unsigned value; the lb > la test drops
      // those cases, along with zero.
      if (lb == 0 || lb > la) continue;
      R a{}, b{};
      // Pattern 0 makes a all ones, 1 makes b all ones, 2 zeroes a's upper half, 3 leaves both
      // random.
      const std::uint32_t pattern = g.below(4);
      for (std::uint32_t i = 0; i < la; ++i) a.tab[i] = pattern == 0 ? 0xFFFFFFFFu : g.word();
      for (std::uint32_t i = 0; i < lb; ++i) b.tab[i] = pattern == 1 ? 0xFFFFFFFFu : g.word();
      if (pattern == 2) std::fill(a.tab + la / 2, a.tab + la, 0u);  // low half above the high half
      // Setting a bit in the top word keeps each stored length equal to the significant length.
      a.tab[la - 1] |= 1;
      b.tab[lb - 1] |= 1;
      a.length = la;
      b.length = lb;
      // Only a's sign is drawn; the square of a is then always expected non-negative.
      a.negative = g.coin();
      R r = dirty<R>();
      Api<R>::Mult(&a, &b, &r);
      ASSERT_TRUE(same(r, model_mult(a, b))) << la << " x " << lb;
      Api<R>::Mult(&a, &a, &r);
      ASSERT_TRUE(same(r, model_mult(a, a))) << la << " squared";
    }
  }
}

TYPED_TEST(LimbmathDiff, TestsAndBitQueriesMatchGmp) {
  using R = TypeParam;
  using A = Api<R>;
  lt::Gen g(0x2002 + lt::kWords<R>);
  for (int round = 0; round < kRounds; ++round) {
    const R a = g.operand<R>();
    const mpz_class v = mag(a);
    // Reallength must ignore high zero words and count only significant words.
    ASSERT_EQ(A::Reallength(&a), lt::word_count(v));
    ASSERT_EQ(A::Equalzero(&a), v == 0 ? 1 : 0);
    ASSERT_EQ(A::Equalone(&a), v == 1 ? 1 : 0);
    // Numberbits reports the stored width, whatever the value.
    ASSERT_EQ(A::Numberbits(&a), 32 * a.length);
    // mpz_sizeinbase gives 1 for zero, so zero is special-cased to 0 bits.
    ASSERT_EQ(A::Realnumberbits(&a), v == 0 ? 0u : mpz_sizeinbase(v.get_mpz_t(), 2));
    for (int k = 0; k < 8; ++k) {
      // Positions run up to 64 bits past the capacity to exercise out-of-range queries.
      const std::uint32_t pos = g.below(32 * lt::kWords<R> + 64);
      // A position at or past the stored length must read as clear.
      ASSERT_EQ(A::Testbit(&a, pos), pos / 32 < a.length && mpz_tstbit(v.get_mpz_t(), pos) != 0) << pos;
    }
  }
}

TYPED_TEST(LimbmathDiff, CopyDecrementAndBitSettingMatchModel) {
  using R = TypeParam;
  using A = Api<R>;
  constexpr std::uint32_t n = lt::kWords<R>;
  lt::Gen g(0x3003 + n);
  for (int round = 0; round < kRounds; ++round) {
    const R a = g.operand<R>();
    const mpz_class v = mag(a);
    // The expected record is built without an explicit length, unlike Decrement's below, which
    // keeps a.length.
    check_unary("Copy", A::Copy, a, lt::from_mpz<R>(v, a.negative));

    R d = a;
    if (v == 0) {
      // Decrementing zero reports -5 and must leave the record as it was.
      ASSERT_EQ(A::Decrement(&d), -5);
      ASSERT_TRUE(same(d, a));
    } else {
      ASSERT_EQ(A::Decrement(&d), 0);
      // The length and sign are kept even when the top word empties: a = 2^32 with length 2
      // becomes 0xFFFFFFFF with length 2.
      ASSERT_TRUE(same(d, lt::from_mpz<R>(v - 1, a.negative, a.length))) << show(a);
    }

    const std::uint32_t pos = g.below(32 * n + 100);
    R s = a;
    A::Bittoone(&s, pos);
    // A position past the capacity sets nothing.
    const mpz_class set = pos < 32 * n ? mpz_class(v | pow2(pos)) : v;
    // The length grows to cover the word holding pos, is capped at the capacity, and never
    // shrinks; length 1 with pos 70 becomes 3.
    const std::uint32_t len = std::max(a.length, std::min(pos / 32 + 1, n));
    ASSERT_TRUE(same(s, lt::from_mpz<R>(set, a.negative, len))) << pos << show(a);
  }
}

TYPED_TEST(LimbmathDiff, ShiftsMatchGmpAndKeepTheLengthRules) {
  using R = TypeParam;
  using A = Api<R>;
  constexpr std::uint32_t n = lt::kWords<R>;
  lt::Gen g(0x4004 + n);
  for (int round = 0; round < kRounds; ++round) {
    const R a = g.operand<R>();
    const mpz_class v = mag(a);
    const std::uint32_t len = lt::word_count(v);
    // One round in four the count spans the whole record plus 100 bits; otherwise it stays under
    // 100.
    const std::uint32_t nb = g.below(4) == 0 ? g.below(32 * n + 100) : g.below(100);
    const std::uint32_t k = nb / 32;

    R x = a;
    A::Leftshiftnbit(&x, nb);
    // Leftshiftnbit moves bits toward the low end (the value drops by 2^nb) and keeps the stored
    // length.
    ASSERT_TRUE(same(x, lt::from_mpz<R>(v >> nb, a.negative, a.length))) << nb << show(a);

    x = a;
    // Leftshiftbase drops k whole low words, again keeping the length.
    A::Leftshiftbase(&x, k);
    ASSERT_TRUE(same(x, lt::from_mpz<R>(v >> (32 * k), a.negative, a.length))) << k << show(a);

    // The word shift grows the length to Reallength + k when that is longer;
    // the bit shift adds a word when bits leave the top stored word.
    const std::uint32_t after_words = len + k > a.length ? std::min(len + k, n) : a.length;
    x = a;
    A::Rightshiftbase(&x, k);
    ASSERT_TRUE(same(x, lt::from_mpz<R>(v << (32 * k), a.negative, after_words))) << k << show(a);

    const mpz_class up = v << nb;
    // A zero-length record ends with length min(k, n); otherwise a = 0x80000000 with length 1 and
    // nb = 1 needs two words, so the length becomes 2.
    const std::uint32_t grown =
        a.length == 0 ? std::min(k, n) : std::min(n, std::max(after_words, lt::word_count(up)));
    x = a;
    A::Rightshiftnbit(&x, nb);
    ASSERT_TRUE(same(x, lt::from_mpz<R>(up, a.negative, grown))) << nb << show(a);
  }
}

// ---- operations without a 64-word twin --------------------------------------

class LimbmathDiff32 : public ::testing::Test {
 protected:
  // Capacity of the large record, used to bound the drawn sizes.
  static constexpr std::uint32_t kN = INTBASE32_WORDS;
  // Each TEST_F gets a fresh fixture, so each test starts this seed over.
  lt::Gen g{0x5005};
};

TEST_F(LimbmathDiff32, BitwiseAndSignedWordSumMatchGmp) {
  for (int round = 0; round < kRounds; ++round) {
    const intbase32 a = g.operand<intbase32>(), b = g.operand<intbase32>();
    const auto bitwise = [](const intbase32 &x, const intbase32 &y, auto op) {
      // Bitwise results use magnitudes only and are always non-negative; input signs are ignored.
      return lt::from_mpz<intbase32>(op(mag(x), mag(y)), false);
    };
    const auto or_ = [](const mpz_class &x, const mpz_class &y) { return mpz_class(x | y); };
    const auto xor_ = [](const mpz_class &x, const mpz_class &y) { return mpz_class(x ^ y); };
    const auto and_ = [](const mpz_class &x, const mpz_class &y) { return mpz_class(x & y); };
    check_binary("Or", Or_intbase32, a, b, bitwise(a, b, or_), bitwise(a, a, or_));
    check_binary("Xor", Xor_intbase32, a, b, bitwise(a, b, xor_), bitwise(a, a, xor_));
    check_binary("And", And_intbase32, a, b, bitwise(a, b, and_), bitwise(a, a, and_));

    // Block counts run from 0 to the capacity inclusive; 0 reduces every sum to zero.
    const std::uint32_t blocks = g.below(kN + 1);
    const intbase32 sum = model_add(a, b);
    const auto addmod = [&](const intbase32 *x, const intbase32 *y, intbase32 *c) {
      AddMod_intbase32(x, y, blocks, c);
    };
    const intbase32 sum_aa = model_add(a, a);
    // The expected result is the magnitude sum cut to the low blocks words, with model_add's sign.
    check_binary("AddMod", addmod, a, b, lt::from_mpz<intbase32>(mag(sum) % pow2(32 * blocks), sum.negative),
                 lt::from_mpz<intbase32>(mag(sum_aa) % pow2(32 * blocks), sum_aa.negative));

    std::uint64_t w = (std::uint64_t{g.word()} << 32) | g.word();
    // One round in three uses either the most negative 64-bit value, whose negation is itself, or
    // a negated 32-bit word.
    if (g.below(3) == 0) w = g.coin() ? 0x8000000000000000ull : std::uint64_t(-std::int64_t(g.word()));
    intbase32 as_record{};
    Formatint64_intbase32(static_cast<std::int64_t>(w), &as_record);
    // A negative value's magnitude is its two's complement: 0x8000000000000000 gives 2^63.
    ASSERT_EQ(mag(as_record), w >> 63 ? mpz_class(0 - w) : mpz_class(w));
    // Adding the 64-bit value must equal signed addition of its record form, zero-sign rule
    // included.
    check_unary("Sum_intbase32_int64", [&](const intbase32 *x, intbase32 *c) { Sum_intbase32_int64(x, w, c); }, a,
                model_signed(a, as_record, false));
    if (HasFatalFailure()) return;
  }
}

TEST_F(LimbmathDiff32, IncrementPlusTwoAndMinus1MatchModel) {
  for (int round = 0; round < kRounds; ++round) {
    const intbase32 a = g.operand<intbase32>();
    const mpz_class v = mag(a);
    // The length grows by one word exactly when the sum outgrows the stored
    // words; a length of 0 becomes 1.
    for (const unsigned add : {1u, 2u}) {
      const mpz_class s = v + add;
      // For example length 1, v = 0xFFFFFFFF, add 1 gives s = 2^32, so the length becomes 2.
      const std::uint32_t len =
          a.length == 0 ? 1 : (s >= pow2(32 * a.length) ? std::min(a.length + 1, kN) : a.length);
      intbase32 x = a;
      (add == 1 ? Increment_intbase32 : PlusTwo_intbase32)(&x);
      ASSERT_TRUE(same(x, lt::from_mpz<intbase32>(s, a.negative, len))) << add << show(a);
    }
    intbase32 m = dirty<intbase32>();
    if (v == 0) {
      // On zero, Minus1 reports -5 and writes a zero carrying a's sign.
      ASSERT_EQ(Minus1_intbase32(&a, &m), -5);
      ASSERT_TRUE(same(m, lt::from_mpz<intbase32>(0, a.negative)));
    } else {
      ASSERT_EQ(Minus1_intbase32(&a, &m), 0);
      // The output length is the word count of v, not of v - 1: v = 2^32 gives 0xFFFFFFFF with
      // length 2.
      ASSERT_TRUE(same(m, lt::from_mpz<intbase32>(v - 1, a.negative, lt::word_count(v))));
      intbase32 x = a;
      ASSERT_EQ(Minus1_intbase32(&x, &x), 0);
      ASSERT_TRUE(same(x, m));
    }
  }
}

TEST_F(LimbmathDiff32, ComplementReversalAndOneBitShiftsMatchModel) {
  for (int round = 0; round < kRounds; ++round) {
    const intbase32 a = g.operand<intbase32>();
    const mpz_class v = mag(a);
    const std::uint32_t len = lt::word_count(v);
    // The complement covers only the significant words and keeps the sign; v = 5 gives 0xFFFFFFFA,
    // and zero stays zero.
    check_unary("Not", Not_intbase32, a, lt::from_mpz<intbase32>(v ^ (pow2(32 * len) - 1), a.negative));

    mpz_class reversed = 0;
    // The reversal spans every stored bit, high zero words included: length 1 with v = 1 gives
    // 2^31.
    const unsigned long field = 32ul * a.length;
    for (unsigned long i = 0; i < field; ++i) {
      if (mpz_tstbit(v.get_mpz_t(), i)) mpz_setbit(reversed.get_mpz_t(), field - 1 - i);
    }
    intbase32 x = a;
    Reversebits_intbase32(&x);
    // The reversed record is expected with its sign cleared.
    ASSERT_TRUE(same(x, lt::from_mpz<intbase32>(reversed, false))) << show(a);

    x = a;
    Leftshiftonebit_intbase32(&x);
    // Leftshiftonebit halves the value and keeps the length.
    ASSERT_TRUE(same(x, lt::from_mpz<intbase32>(v >> 1, a.negative, a.length))) << show(a);

    x = a;
    Rightshiftonebit_intbase32(&x);
    // Rightshiftonebit doubles the value; a zero length stays zero, and otherwise the length grows
    // only when the doubled value needs another word.
    const std::uint32_t grown = a.length == 0 ? 0 : std::min(kN, std::max(a.length, lt::word_count(v << 1)));
    ASSERT_TRUE(same(x, lt::from_mpz<intbase32>(v << 1, a.negative, grown))) << show(a);
  }
}

TEST_F(LimbmathDiff32, RotationsMatchModel) {
  for (int round = 0; round < kRounds; ++round) {
    const intbase32 a = g.operand<intbase32>();
    const mpz_class v = mag(a);
    const std::uint32_t field = 32 * a.length;
    // The count runs from 0 to the full stored width; both ends give v back.
    const std::uint32_t n = field == 0 ? 0 : g.below(field + 1);
    const mpz_class full = field == 0 ? mpz_class(1) : pow2(field);
    // For example field 32, v = 1, n = 1 gives 2^31 toward the low end and 2 toward the high end.
    const mpz_class toward_low = ((v >> n) | (v << (field - n))) % full;
    const mpz_class toward_high = ((v << n) | (v >> (field - n))) % full;
    // Both field rotations expect a cleared sign.
    check_unary("Circularrightshift", [&](const intbase32 *x, intbase32 *b) { Circularrightshift_intbase32(x, n, b); },
                a, lt::from_mpz<intbase32>(toward_low, false));
    check_unary("Circularleftshift", [&](const intbase32 *x, intbase32 *b) { Circularleftshift_intbase32(x, n, b); },
                a, lt::from_mpz<intbase32>(toward_high, false));

    // A word size that is a multiple of 32 selects the field rotation.
    const std::uint32_t ws32 = 32 * (1 + g.below(8));
    check_unary("Circularrightshiftwordnbits/32",
                [&](const intbase32 *x, intbase32 *b) { Circularrightshiftwordnbits_intbase32(x, n, ws32, b); }, a,
                lt::from_mpz<intbase32>(toward_low, false));
    check_unary("Circularleftshiftwordnbits/32",
                [&](const intbase32 *x, intbase32 *b) { Circularleftshiftwordnbits_intbase32(x, n, ws32, b); }, a,
                lt::from_mpz<intbase32>(toward_high, false));

    // Rotation of a ws-bit word, |a| < 2^ws <= 32 * a.length, n <= ws, and
    // the word shifted by n within the record.
    if (a.length == 0) continue;
    // Widths that are multiples of 32 are stepped down by one (32 becomes 31), so this part always
    // takes the non-field path.
    std::uint32_t ws = 1 + g.below(32 * a.length);
    if (ws % 32 == 0) --ws;
    if (ws == 0) continue;
    // The count is bounded both by the width and by the room left above the word in the record.
    const std::uint32_t r = g.below(std::min(ws, 32 * kN - ws) + 1);
    // The word is the low ws bits of |a|, still stored at a's full length.
    const mpz_class word = v % pow2(ws);
    intbase32 small = lt::from_mpz<intbase32>(word, a.negative, a.length);
    const mpz_class up = ((word << r) | (word >> (ws - r))) % pow2(ws);
    const mpz_class down = ((word >> r) | (word << (ws - r))) % pow2(ws);
    // On this path the right rotation is expected to move bits toward the high end, the reverse of
    // the field path, and the sign is kept rather than cleared.
    check_unary("Circularrightshiftwordnbits",
                [&](const intbase32 *x, intbase32 *b) { Circularrightshiftwordnbits_intbase32(x, r, ws, b); }, small,
                lt::from_mpz<intbase32>(up, a.negative));
    check_unary("Circularleftshiftwordnbits",
                [&](const intbase32 *x, intbase32 *b) { Circularleftshiftwordnbits_intbase32(x, r, ws, b); }, small,
                lt::from_mpz<intbase32>(down, a.negative));
    if (HasFatalFailure()) return;
  }
}

TEST_F(LimbmathDiff32, ShiftWithoutExtendAndTruncationMatchModel) {
  for (int round = 0; round < kRounds; ++round) {
    const intbase32 a = g.operand<intbase32>();
    const mpz_class v = mag(a);
    const std::uint32_t nb = g.below(4) == 0 ? g.below(32 * kN + 40) : g.below(80);
    // Bit i of |a| lands at 32 * (stored - significant length) + i - nb.
    const mpz_class placed = v << (32 * (a.length - lt::word_count(v)));
    check_unary("Rightshiftnbitwithoutextend",
                [&](const intbase32 *x, intbase32 *b) { Rightshiftnbitwithoutextend_intbase32(x, nb, b); }, a,
                lt::from_mpz<intbase32>(placed >> nb, false));

    // Keep counts run from 0 to the capacity inclusive.
    const std::uint32_t keep = g.below(kN + 1);
    intbase32 t = a;
    Truncate_intbase32(&t, keep);
    // The length becomes keep even when that exceeds a's length (a.length 2 with keep 5 gives
    // length 5); the sign is kept.
    ASSERT_TRUE(same(t, lt::from_mpz<intbase32>(v % pow2(32 * keep), a.negative, keep)));
    if (HasFatalFailure()) return;
  }
}

}  // namespace
