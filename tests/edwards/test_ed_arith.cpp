// The number and point functions of both edwards units, one typed suite:
// values against Python integers and the independent model, the codes of
// the error paths, the curve facts and every entry of the base tables.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <sstream>

#include "ed_model.h"
#include "ed_units.h"
#include "support/testutil.h"

namespace {

using edt::py_int;
using edt::words_of_hex;

template <class U>
class EdArith : public ::testing::Test {
 protected:
  using Num = std::vector<uint32_t>;
  static Num num() { return Num(U::W, 0); }
  static Num of(const uint32_t *a) { return Num(a, a + U::W); }
  static Num small(uint64_t v) {
    Num n = num();
    n[0] = static_cast<uint32_t>(v);
    n[1] = static_cast<uint32_t>(v >> 32);
    return n;
  }
  static Num random(std::mt19937_64 &rng, std::size_t words) {
    Num n = num();
    for (std::size_t i = 0; i < words; ++i) n[i] = static_cast<uint32_t>(rng());
    return n;
  }
  static std::string py(const Num &a) { return py_int(a.data(), U::W); }
  // Python preamble: the model, its curve, the sign bit of an encoding.
  static std::string preamble() {
    return std::string("C = ") + U::kCurve + "\nSIGN = " + std::to_string(U::kSignBit) +
           "\ndef enc(P): return P[1] | ((P[0] & 1) << SIGN)\n";
  }
  // The encoding of a point (its affine y and the parity of x) as hex.
  static std::string encoding(const typename U::Point &P) {
    uint32_t ua[16] = {};
    EXPECT_EQ(U::ToUnderlined(P, ua), 0);
    return py_int(ua, U::kUnderlined);
  }
};
using Units = ::testing::Types<edt::Unit448, edt::Unit511187>;
TYPED_TEST_SUITE(EdArith, Units);

// Python prints integers as 0x...; this is how ours print for comparison.
std::string norm(const std::string &py_hex) {
  std::size_t i = py_hex.find_first_not_of("0x");
  return i == std::string::npos ? "0" : py_hex.substr(i);
}
template <class T>
std::string norm_words(const T &words, std::size_t w) {
  return norm(py_int(words.data(), w));
}

TYPED_TEST(EdArith, ConstantsAndCurveFacts) {
  using U = TypeParam;
  const auto lines = edt::model(this->preamble() + "print(hex(C.p)); print(hex(C.l)); print(hex(2**(64*" +
                                std::to_string(U::kUsed) + ") // C.l)); print(hex(C.d)); print(hex(C.B[0])); " +
                                "print(hex(C.B[1]))\n");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(norm(lines[0]), norm(py_int(U::p(), U::W)));
  EXPECT_EQ(norm(lines[1]), norm(py_int(U::l(), U::W)));
  EXPECT_EQ(norm(lines[2]), norm(py_int(U::mu(), U::W)));
  EXPECT_EQ(norm(lines[3]), norm(py_int(U::d(), U::W)));
  // The base point as stored may carry any Z: compare its encoding and check it.
  EXPECT_EQ(VerifPointInCurve_edwards448(ECpoint448_base), 0);
  EXPECT_EQ(U::VerifPointInCurve(U::base()), 0);
  const auto want_enc =
      edt::model(this->preamble() + "print(hex(enc(C.B)))\n");
  ASSERT_EQ(want_enc.size(), 1u);
  EXPECT_EQ(norm(want_enc[0]), norm(this->encoding(U::base())));
  // p and l are prime (OpenSSL's test, independent of Python).
  for (const uint32_t *v : {U::p(), U::l()}) {
    const std::string hex = norm(py_int(v, U::W));
    EXPECT_NE(zt::run("openssl prime -hex " + hex).find("is prime"), std::string::npos) << hex;
  }
}

// The entries of the base table: entry 8k + m is (m + 1) 256^k B, on the curve.
TYPED_TEST(EdArith, BaseTableMatchesModel) {
  using U = TypeParam;
  const auto lines = edt::model(this->preamble() + "for P in m.base_table(C, " + std::to_string(U::kGroups) +
                                "): print(hex(enc(P)))\n");
  ASSERT_EQ(lines.size(), 8 * U::kGroups);
  for (std::size_t j = 0; j < lines.size(); ++j) {
    EXPECT_EQ(norm(lines[j]), norm(this->encoding(U::table()[j]))) << "entry " << j;
    EXPECT_EQ(U::VerifPointInCurve(U::table()[j]), 0) << "entry " << j;
  }
}

// Random values through the arithmetic entry points against Python integers.
TYPED_TEST(EdArith, NumbersMatchPython) {
  using U = TypeParam;
  using Num = typename TestFixture::Num;
  std::mt19937_64 rng(U::W);
  std::ostringstream py;
  py << this->preamble() << "W = " << U::W << "; N = " << U::kUsed << "; M = 2**(32*W)\n";
  std::vector<std::string> ours;
  auto expect = [&](const std::string &expr, const Num &got) {
    py << "print(hex(" << expr << "))\n";
    ours.push_back(norm_words(got, U::W));
  };
  const Num p = this->of(U::p());
  for (int i = 0; i < 12; ++i) {
    const Num a = this->random(rng, U::W), b = this->random(rng, U::W);
    // Field-sized operands: below p (the top word of p's range cleared).
    Num x = this->random(rng, U::kUsed), y = this->random(rng, U::kUsed);
    x[U::kUsed - 1] &= 0x3FFFFFFF;
    y[U::kUsed - 1] &= 0x3FFFFFFF;
    const std::string A = this->py(a), B = this->py(b), X = this->py(x), Y = this->py(y);
    Num r = this->num();
    U::Add(a.data(), b.data(), r.data());
    expect("(" + A + " + " + B + ") % M", r);
    const bool a_first = U::Comparison(a.data(), b.data()) >= 0;
    const Num &big = a_first ? a : b;
    const Num &lesser = a_first ? b : a;
    ASSERT_EQ(U::Subtraction(big.data(), lesser.data(), r.data()), 0);
    expect(this->py(big) + " - " + this->py(lesser), r);
    ASSERT_EQ(U::Mult(x.data(), y.data(), r.data()), 0);
    expect(X + " * " + Y, r);
    r = a;
    U::Moduloq(r.data());
    expect(A + " % C.p", r);
    r = a;
    U::Modulol(r.data());
    expect(A + " % C.l", r);
    ASSERT_EQ(U::Inversion(x.data(), r.data()), 0);
    expect("pow(" + X + ", C.p - 2, C.p)", r);
    ASSERT_EQ(U::Montgomery(x.data(), y.data(), p.data(), r.data()), 0);
    expect("(" + X + " * " + Y + " * pow(2, -32 * N, C.p)) % C.p", r);
    Num q = this->small(static_cast<uint64_t>(U::QuadraticResidue(a.data())));
    expect("1 if pow(" + A + ", (C.p - 1) // 2, C.p) == 1 else 0", q);
    const uint32_t e = static_cast<uint32_t>(rng() % (32 * U::W + 40));
    U::ModuloPower2(a.data(), e, r.data());
    expect(A + " % 2**" + std::to_string(e), r);
    r = a;
    U::Leftshiftnbit(r.data(), e);
    expect(A + " >> " + std::to_string(e), r);
    r = x;
    const uint32_t up = static_cast<uint32_t>(rng() % (32 * (U::W - U::kUsed) - 1));
    ASSERT_EQ(U::Rightshiftnbit(r.data(), up), 0) << up;
    expect(X + " << " + std::to_string(up), r);
  }
  const auto theirs = edt::model(py.str());
  ASSERT_EQ(theirs.size(), ours.size());
  for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(norm(theirs[i]), ours[i]) << "line " << i;
}

// The edge cases and error codes of the number functions.
TYPED_TEST(EdArith, NumberEdgesAndCodes) {
  using U = TypeParam;
  using Num = typename TestFixture::Num;
  const Num p = this->of(U::p());
  Num r = this->num(), t = this->num();

  // Reduction: p -> 0, p + 1 -> 1, 2^(32 kUsed) -> R mod p, (p - 3)^2 -> 9.
  r = p;
  U::Moduloq(r.data());
  EXPECT_EQ(U::Equalzero(r.data()), 1);
  r = p;
  U::Increment(r.data());
  U::Moduloq(r.data());
  EXPECT_EQ(U::Equalone(r.data()), 1);
  r = this->num();
  r[U::kUsed] = 1;
  U::Moduloq(r.data());
  Num want = U::kUsed == 14 ? this->small(1) : this->small(374);
  if (U::kUsed == 14) want[7] = 1;  // 2^448 = 2^224 + 1
  EXPECT_EQ(r, want);
  Num pm3 = p;
  pm3[0] -= 3;
  ASSERT_EQ(U::Mult(pm3.data(), pm3.data(), r.data()), 0);
  U::Moduloq(r.data());
  EXPECT_EQ(r, this->small(9));

  // Multiplication accepts p and refuses p + 1.
  EXPECT_EQ(U::Mult(p.data(), this->small(2).data(), r.data()), 0);
  Num p1 = p;
  U::Increment(p1.data());
  EXPECT_EQ(U::Mult(p1.data(), this->small(2).data(), r.data()), U::kNotReduced);
  EXPECT_EQ(U::Mult(this->small(2).data(), p1.data(), r.data()), U::kNotReduced);

  // Subtraction: a < b refused with res untouched; b = 0 copies.
  r = this->small(77);
  EXPECT_EQ(U::Subtraction(this->small(1).data(), this->small(2).data(), r.data()), U::kSubUnderflow);
  EXPECT_EQ(r, this->small(77));
  EXPECT_EQ(U::Subtraction(p.data(), this->num().data(), r.data()), 0);
  EXPECT_EQ(r, p);

  // Increments overflow the top word; decrement of zero.
  Num ones(U::W, 0xFFFFFFFFu);
  r = ones;
  EXPECT_EQ(U::Increment(r.data()), U::kTooLong);
  EXPECT_EQ(r, ones);
  r = ones;
  r[0] = 0xFFFFFFFEu;
  EXPECT_EQ(U::PlusTwo(r.data()), U::kTooLong);
  r = this->num();
  EXPECT_EQ(U::Decrement(r.data()), U::kDecrementZero);
  r = this->small(0x100000000ull);
  EXPECT_EQ(U::Decrement(r.data()), 0);
  EXPECT_EQ(r, this->small(0xFFFFFFFFull));

  // Bit setters and the bit test.
  r = this->num();
  const uint32_t top_set = 32 * (U::W - 1);
  EXPECT_EQ(U::Bittoone(r.data(), top_set - 1), 0);
  EXPECT_EQ(U::Testbit(r.data(), top_set - 1), 1);
  EXPECT_EQ(U::Bittoone(r.data(), top_set), U::kTooLong);
  EXPECT_EQ(U::Bittozero(r.data(), top_set - 1), 0);
  EXPECT_EQ(U::Equalzero(r.data()), 1);
  EXPECT_EQ(U::Bittozero(r.data(), 32 * U::W - 1), 0);
  EXPECT_EQ(U::Bittozero(r.data(), 32 * U::W), U::kTooLong);
  EXPECT_EQ(U::Testbit(ones.data(), 32 * U::W), 0);  // beyond the number: 0, no read
  EXPECT_EQ(U::Numberbits(p.data()), static_cast<int32_t>(U::kUsed == 14 ? 448 : 511));

  // Shifts: Rightshift multiplies and refuses what would not fit.
  r = this->num();
  r[U::W - 1] = 0x80000000u;
  EXPECT_EQ(U::Rightshiftonebit(r.data()), U::kTooLong);
  EXPECT_EQ(r[U::W - 1], 0x80000000u);
  r = this->small(5);
  EXPECT_EQ(U::Rightshiftbase(r.data(), static_cast<uint32_t>(U::W - 2)), 0);
  EXPECT_EQ(r[U::W - 2], 5u);
  EXPECT_EQ(U::Rightshiftbase(r.data(), 1), U::kTooLong);
  r = this->num();
  r[U::W - 1] = 0xF0000000u;
  EXPECT_EQ(U::Rightshiftnbit(r.data(), 4), U::kTooLong);
  EXPECT_EQ(r[U::W - 1], 0xF0000000u);
  EXPECT_EQ(U::Rightshiftnbit(r.data(), 32), U::kTooLong);
  r = ones;
  U::Leftshiftbase(r.data(), static_cast<uint32_t>(U::W));
  EXPECT_EQ(U::Equalzero(r.data()), 1);
  r = ones;
  U::Truncate(r.data(), 3);
  EXPECT_EQ(U::Numberbits(r.data()), 96);

  // Inversion of 0 is 0; of 1 is 1.
  t = this->small(9);
  EXPECT_EQ(U::Inversion(this->num().data(), t.data()), 0);
  EXPECT_EQ(U::Equalzero(t.data()), 1);
  EXPECT_EQ(U::Inversion(this->small(1).data(), t.data()), 0);
  EXPECT_EQ(U::Equalone(t.data()), 1);
  EXPECT_EQ(U::QuadraticResidue(this->num().data()), 0);
  EXPECT_EQ(U::QuadraticResidue(this->small(4).data()), 1);
}

// Montgomery's constants: R mod p from R^2 mod p, and the m' check.
TEST(EdArithMontgomery, ConstantsAndMprime) {
  uint32_t r2[29] = {}, one[29] = {1}, r[29];
  r2[0] = 2;
  r2[7] = 3;  // 3 * 2^224 + 2
  ASSERT_EQ(Montgomery_edwards448(r2, one, Modulo_Field448, r), 0);
  uint32_t want[29] = {1};
  want[7] = 1;  // 2^224 + 1
  EXPECT_EQ(0, std::memcmp(r, want, sizeof r));

  uint32_t r2b[32] = {0x22264}, oneb[32] = {1}, rb[32];
  ASSERT_EQ(Montgomery_edwards511187(r2b, oneb, Modulo_Field511187, 0xA18A4473u, rb), 0);
  uint32_t wantb[32] = {374};
  EXPECT_EQ(0, std::memcmp(rb, wantb, sizeof rb));
  EXPECT_EQ(Montgomery_edwards511187(r2b, oneb, Modulo_Field511187, 0xA18A4474u, rb), -913);
  EXPECT_EQ(static_cast<uint32_t>(Modulo_Field511187[0] * 0xA18A4473u), 0xFFFFFFFFu);
  // Only the low 32 bits of m' take part.
  EXPECT_EQ(Montgomery_edwards511187(r2b, oneb, Modulo_Field511187, 0x1A18A4473ull, rb), 0);
}

// Signed radix-16 digits: the listed values, a top nibble of +8, and random
// values rebuilt from their digits, word by word: word k's eight digits
// make its signed value w + c(k-1) - 2^32 c(k), c(k) = 1 when w exceeds
// 0x77777777, and all but its top digit lie in [-8, 7]. Every other draw
// builds its words from the values where the carries and digits turn.
TYPED_TEST(EdArith, RBase32) {
  using U = TypeParam;
  using Num = typename TestFixture::Num;
  auto digits = [](Num r) {
    std::vector<int32_t> d(U::kDigits);
    EXPECT_EQ(U::rBase32(r.data(), d.data()), 0);
    return d;
  };
  auto expect_prefix = [&](uint64_t value, std::vector<int32_t> want) {
    const auto d = digits(this->small(value));
    want.resize(U::kDigits, 0);
    EXPECT_EQ(d, want) << std::hex << value;
  };
  expect_prefix(8, {-8, 1});
  expect_prefix(0x77777777u, {7, 7, 7, 7, 7, 7, 7, 7});
  expect_prefix(0x88888888u, {-8, -7, -7, -7, -7, -7, -7, -7, 1});
  expect_prefix(0x77777778u, {-8, -8, -8, -8, -8, -8, -8, -8, 1});
  // 0x77777777 after a word that carries out: its top nibble is +8.
  expect_prefix(0x7777777788888888ull, {-8, -7, -7, -7, -7, -7, -7, -7, -8, -8, -8, -8, -8, -8, -8, 8});

  std::mt19937_64 rng(16);
  std::ostringstream py;
  py << this->preamble();
  std::vector<std::string> ours;
  const uint32_t turns[] = {0, 7, 8, 0x77777777u, 0x77777778u, 0x88888888u, 0xFFFFFFFFu};
  for (int i = 0; i < 20; ++i) {
    Num r = this->random(rng, U::kUsed);
    if (i % 2 == 1)
      for (std::size_t k = 0; k < U::kUsed; ++k) r[k] = turns[rng() % std::size(turns)];
    if (U::kUsed == 14) r[13] &= 0x3FFFFFFF;  // below 2^446
    const auto d = digits(r);
    Num reduced = r;  // the words recoded: edwards511187 reduces mod l first
    if (U::kUsed == 16) U::Modulol(reduced.data());
    int64_t carry = 0;
    for (std::size_t k = 0; k < U::kUsed; ++k) {
      const int64_t out = reduced[k] > 0x77777777u ? 1 : 0;
      const int64_t v = int64_t{reduced[k]} + carry - (out << 32);
      carry = out;
      int64_t sum = 0;
      for (std::size_t j = 8; j-- > 0;) {
        sum = 16 * sum + d[8 * k + j];
        if (j < 7) {
          EXPECT_TRUE(d[8 * k + j] >= -8 && d[8 * k + j] <= 7) << "word " << k << " digit " << j;
        }
      }
      EXPECT_EQ(sum, v) << "word " << k << ": " << std::hex << reduced[k];
    }
    std::string sum = "0";
    for (std::size_t k = 0; k < d.size(); ++k) {
      EXPECT_GE(d[k], -8);
      EXPECT_LE(d[k], 8);
      if (d[k] != 0) sum += " + (" + std::to_string(d[k]) + ") * 16**" + std::to_string(k);
    }
    py << "print((" << sum << ") == " << this->py(r) << (U::kUsed == 16 ? " % C.l" : "") << ")\n";
  }
  for (const auto &line : edt::model(py.str())) EXPECT_EQ(line, "True");
}

// Point functions: the dedicated edwards511187 addition refuses to double,
// the neutral point, projective equality, the on-curve test, Z = 0 and
// coordinates above p; doubling and addition agree with the model.
TYPED_TEST(EdArith, PointFunctions) {
  using U = TypeParam;
  using Point = typename U::Point;
  using Num = typename TestFixture::Num;
  Point B, N = {}, R, S;
  std::memcpy(B, U::base(), sizeof B);
  N[1][0] = N[2][0] = 1;  // (0, 1, 1[, 0])
  ASSERT_EQ(U::AddPoints(B, N, R), 0);
  EXPECT_EQ(U::EqualityPoint(R, B), 1);
  ASSERT_EQ(U::Doubling(B, S), 0);
  if (U::kCoords == 3) {
    ASSERT_EQ(U::AddPoints(B, B, R), 0);
    EXPECT_EQ(U::EqualityPoint(R, S), 1);
  } else {
    EXPECT_EQ(U::AddPoints(B, B, R), -906);
  }
  // (2X, 2Y, 2Z[, 2T]) is the same point.
  Point B2;
  for (std::size_t c = 0; c < U::kCoords; ++c) {
    U::Add(B[c], B[c], B2[c]);
    U::Moduloq(B2[c]);
  }
  EXPECT_EQ(U::EqualityPoint(B, B2), 1);
  EXPECT_EQ(U::EqualityPoint(B, S), 0);
  Point off;
  std::memcpy(off, B, sizeof off);
  U::Increment(off[1]);
  EXPECT_EQ(U::VerifPointInCurve(off), U::kNotOnCurve);
  Point z0;
  std::memcpy(z0, B, sizeof z0);
  std::memset(z0[2], 0, sizeof z0[2]);
  EXPECT_EQ(U::AddPoints(z0, B, R), U::kZZero);
  EXPECT_EQ(U::AddPoints(B, z0, R), U::kZZero);
  Point big;
  std::memcpy(big, B, sizeof big);
  Num p1 = this->of(U::p());
  U::Increment(p1.data());
  std::memcpy(big[0], p1.data(), 4 * U::W);
  EXPECT_EQ(U::AddPoints(big, S, R), U::kNotReduced);
  EXPECT_EQ(U::Doubling(big, R), U::kNotReduced);
  EXPECT_EQ(U::EqualityPoint(big, B), U::kNotReduced);
  if constexpr (U::kCoords == 4) {
    // T above p: refused where T is read (the addition), not elsewhere.
    Point bad_t;
    std::memcpy(bad_t, B, sizeof bad_t);
    std::memcpy(bad_t[3], p1.data(), 4 * U::W);
    EXPECT_EQ(U::AddPoints(bad_t, S, R), U::kNotReduced);
    EXPECT_EQ(U::EqualityPoint(bad_t, B), 1);
    EXPECT_EQ(U::VerifPointInCurve(bad_t), 0);
    ASSERT_EQ(U::Doubling(bad_t, R), 0);
    EXPECT_EQ(U::EqualityPoint(R, S), 1);
    uint32_t ua[16], ub[16];
    EXPECT_EQ(U::ToUnderlined(bad_t, ua), 0);
    EXPECT_EQ(U::ToUnderlined(B, ub), 0);
    EXPECT_EQ(0, std::memcmp(ua, ub, sizeof ua));
  }

  // Random multiples of B, doubled and added, against the model.
  std::mt19937_64 rng(3);
  std::ostringstream py;
  py << this->preamble();
  std::vector<std::string> ours;
  for (int i = 0; i < 4; ++i) {
    Num a = this->random(rng, U::kUsed), b = this->random(rng, U::kUsed);
    const std::string A = this->py(a), Bs = this->py(b);
    Point P, Q;
    ASSERT_EQ(U::ScalarMultiplicationBase(a.data(), P), 0);
    ASSERT_EQ(U::ScalarMultiplicationBase(b.data(), Q), 0);
    ASSERT_EQ(U::Doubling(P, R), 0);
    ASSERT_EQ(U::AddPoints(P, Q, S), 0);
    ours.push_back(norm(this->encoding(R)) + " " + norm(this->encoding(S)));
    py << "P = C.mul(" << A << ", C.B); Q = C.mul(" << Bs << ", C.B)\n"
       << "print(hex(enc(C.add(P, P)))[2:], hex(enc(C.add(P, Q)))[2:])\n";
  }
  const auto theirs = edt::model(py.str());
  ASSERT_EQ(theirs.size(), ours.size());
  for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(theirs[i], ours[i]);
}

// Both scalar multiplications: the scalar is left reduced modulo l; l gives
// the neutral point and l - 1 gives -B (so l B = O); random scalars on random
// points agree with the model; a zero scalar returns the neutral point.
TYPED_TEST(EdArith, ScalarMultiplications) {
  using U = TypeParam;
  using Point = typename U::Point;
  using Num = typename TestFixture::Num;
  const Num l = this->of(U::l());
  Point B, R, N = {};
  std::memcpy(B, U::base(), sizeof B);
  N[1][0] = N[2][0] = 1;

  Num a = l;
  ASSERT_EQ(U::ScalarMultiplicationBase(a.data(), R), 0);
  EXPECT_EQ(U::Equalzero(a.data()), 1);
  EXPECT_EQ(U::EqualityPoint(R, N), 1);
  a = l;
  U::Increment(a.data());
  ASSERT_EQ(U::ScalarMultiplicationBase(a.data(), R), 0);
  EXPECT_EQ(U::EqualityPoint(R, B), 1);
  EXPECT_EQ(U::Equalone(a.data()), 1);
  a = l;
  U::Decrement(a.data());
  ASSERT_EQ(U::ScalarMultiplicationPoint(a.data(), B, R), 0);
  Point negB;
  std::memcpy(negB, B, sizeof negB);
  U::Subtraction(U::p(), B[0], negB[0]);
  if (U::kCoords == 4) U::Subtraction(U::p(), B[3], negB[3]);
  EXPECT_EQ(U::EqualityPoint(R, negB), 1);
  EXPECT_EQ(U::VerifPointInCurve(R), 0);

  // A zero scalar: the neutral point, even for a point with Z = 0; a
  // non-zero scalar on that point is refused.
  Point z0;
  std::memcpy(z0, B, sizeof z0);
  std::memset(z0[2], 0, sizeof z0[2]);
  a = l;
  EXPECT_EQ(U::ScalarMultiplicationPoint(a.data(), z0, R), 0);
  EXPECT_EQ(U::EqualityPoint(R, N), 1);
  a = this->small(3);
  EXPECT_EQ(U::ScalarMultiplicationPoint(a.data(), z0, R), U::kZZero);
  // The neutral point itself (the unified addition has no exception).
  a = this->small(12345);
  EXPECT_EQ(U::ScalarMultiplicationPoint(a.data(), N, R), 0);
  EXPECT_EQ(U::EqualityPoint(R, N), 1);

  std::mt19937_64 rng(7);
  std::ostringstream py;
  py << this->preamble();
  std::vector<std::string> ours;
  for (int i = 0; i < 4; ++i) {
    const Num k = this->random(rng, U::kUsed), s = this->random(rng, U::W);  // s: full width, above l
    Num kk = k, ss = s;
    Point P;
    ASSERT_EQ(U::ScalarMultiplicationBase(kk.data(), P), 0);
    ASSERT_EQ(U::ScalarMultiplicationPoint(ss.data(), P, R), 0);
    ours.push_back(norm(this->encoding(R)) + " " + norm_words(ss, U::W));
    py << "P = C.mul(" << this->py(k) << ", C.B); s = " << this->py(s) << "\n"
       << "print(hex(enc(C.mul(s, P)))[2:], hex(s % C.l)[2:])\n";
  }
  const auto theirs = edt::model(py.str());
  ASSERT_EQ(theirs.size(), ours.size());
  for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(theirs[i], ours[i]);
}

// Encodings: B, 2B and a random multiple decode back; y = 0, y = p and y
// above p give their codes; a y without x gives the not-a-square code.
TYPED_TEST(EdArith, Encodings) {
  using U = TypeParam;
  using Point = typename U::Point;
  using Num = typename TestFixture::Num;
  Point P, Q;
  std::memcpy(P, U::base(), sizeof P);
  for (int i = 0; i < 3; ++i) {
    uint32_t ua[16], ua2[16];
    std::memset(ua, 0, sizeof ua);
    std::memset(ua2, 0xFF, sizeof ua2);  // the encoding sets every word itself
    ASSERT_EQ(U::ToUnderlined(P, ua), 0);
    ASSERT_EQ(U::ToUnderlined(P, ua2), 0);
    EXPECT_EQ(0, std::memcmp(ua, ua2, 4 * U::kUnderlined));
    ASSERT_EQ(U::FromUnderlined(ua, Q), 0);
    EXPECT_EQ(U::EqualityPoint(P, Q), 1) << i;
    if (i == 0) {
      ASSERT_EQ(U::Doubling(P, P), 0);
    }
    if (i == 1) {
      Num a = this->small(0x1234567890abcdefull);
      a[U::kUsed - 2] = 0xdeadbeef;
      ASSERT_EQ(U::ScalarMultiplicationBase(a.data(), P), 0);
    }
  }
  uint32_t ua[16] = {};
  EXPECT_EQ(U::FromUnderlined(ua, Q), U::kDecrementZero);  // y = 0
  std::memcpy(ua, U::p(), 4 * U::kUsed);
  EXPECT_EQ(U::FromUnderlined(ua, Q), U::kDecrementZero);  // y = p counts as 0
  for (std::size_t i = 0; i < U::kUsed && ++ua[i] == 0; ++i) {
  }
  EXPECT_EQ(U::FromUnderlined(ua, Q), U::kNotReduced);  // y = p + 1
  // y = 1 with the sign bit set: x = 0 stays 0, the neutral point.
  std::memset(ua, 0, sizeof ua);
  ua[0] = 1;
  ua[U::kSignBit / 32] |= 1u << (U::kSignBit % 32);
  ASSERT_EQ(U::FromUnderlined(ua, Q), 0);
  EXPECT_EQ(U::Equalzero(Q[0]), 1);
  // Some small y has no x.
  int32_t e = 0;
  for (uint32_t y = 2; y < 64 && e != U::kNotSquare; ++y) {
    std::memset(ua, 0, sizeof ua);
    ua[0] = y;
    e = U::FromUnderlined(ua, Q);
  }
  EXPECT_EQ(e, U::kNotSquare);
}

}  // namespace
