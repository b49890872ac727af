// Point functions: their special cases, their affine results against
// OpenSSL, their Jacobian outputs against a Python transcription of the
// documented formulas, and the self-tests.
#include <gtest/gtest.h>

#include "ecdsa_testing.h"

namespace {

using zt::gmp::mpz_of;
using et::Words;
using zt::gmp::words_of;

// Fixture helpers move points between OpenSSL's octet strings and the library's word rows: an
// affine point is 2 rows of W words (X then Y), a Jacobian point 3 rows (X, Y, Z).
template <class C>
class EcdsaPoints : public ::testing::Test {
 protected:
  static constexpr std::size_t W = C::W;

  // The affine point k·G from OpenSSL, as 2 rows of W words.
  static Words multiple(const mpz_class &k) {
    // The OpenSSL string is 0x04 followed by big-endian X and Y of L bytes each, so the offsets 1
    // and 1 + L skip the prefix byte.
    const zt::Bytes pt = et::openssl_public<C>(k);
    Words r(2 * W);
    const Words x = words_of(zt::gmp::mpz_of_be(pt.data() + 1, C::L), W), y = words_of(zt::gmp::mpz_of_be(pt.data() + 1 + C::L, C::L), W);
    std::copy(x.begin(), x.end(), r.begin());
    std::copy(y.begin(), y.end(), r.begin() + W);
    return r;
  }
  static Words jacobian(const Words &affine) {
    Words r(3 * W);
    C::projectify(affine.data(), r.data());
    return r;
  }
  static Words affine(const Words &jac) {
    Words r(2 * W);
    // affinify returns -917 for a point at infinity; the EXPECT records that failure but the row
    // is still returned.
    EXPECT_EQ(C::affinify(jac.data(), r.data()), 0);
    return r;
  }
  // The one infinity form the point functions write: X and Y rows holding 1 in their first word
  // and a zero Z row, matching the (1,1,0) of the Python dbl below.
  static Words infinity() {
    Words r(3 * W, 0);
    r[0] = r[W] = 1;
    return r;
  }
  // Only the Z row is checked, for results whose X and Y rows need not be the canonical ones.
  static bool at_infinity(const Words &jac) {
    return std::all_of(jac.begin() + 2 * W, jac.end(), [](std::uint32_t v) { return v == 0; });
  }
  static Words negate(const Words &affine) {
    Words r = affine;
    // The outer % p keeps y = 0 at 0 instead of turning it into p.
    const Words y = words_of((et::P<C>() - mpz_of(affine.data() + W, W)) % et::P<C>(), W);
    std::copy(y.begin(), y.end(), r.begin() + W);
    return r;
  }
};
TYPED_TEST_SUITE(EcdsaPoints, et::Curves);

TYPED_TEST(EcdsaPoints, SpecialCases) {
  using C = TypeParam;
  using T = TestFixture;
  constexpr std::size_t W = C::W;
  const Words S = T::multiple(12345), S2 = T::multiple(2 * 12345), Sj = T::jacobian(S);
  const Words negSj = T::jacobian(T::negate(S));
  Words R(3 * W, 0xAB);

  EXPECT_EQ(C::on_curve(S.data()), 1);
  Words bad = S;
  // Flipping the low bit of X takes this point off the curve, so on_curve must return 0.
  bad[0] ^= 1;
  EXPECT_EQ(C::on_curve(bad.data()), 0);

  Words inf_in(3 * W, 0);
  // Any row with Z = 0 counts as infinity; dbl must rewrite it into the canonical form rather than
  // copy it.
  inf_in[0] = 5, inf_in[W] = 7;
  ASSERT_EQ(C::dbl(inf_in.data(), R.data()), 0);
  EXPECT_EQ(R, T::infinity());
  // A is prefilled so the check can show that a refused affinify writes nothing.
  Words A(2 * W, 0x11);
  EXPECT_EQ(C::affinify(T::infinity().data(), A.data()), -917);
  EXPECT_EQ(A, Words(2 * W, 0x11));

  // add does not double equal inputs: like the Python add, it writes an all-zero row, which
  // Equalzero_Projective_Point_UInt recognises.
  ASSERT_EQ(C::add(Sj.data(), Sj.data(), R.data()), 0);
  EXPECT_EQ(R, Words(3 * W, 0));  // the equal-points signal
  // S + (-S) leaves the X difference zero but the Y difference nonzero, which gives infinity
  // instead of the equal-points signal.
  ASSERT_EQ(C::add(Sj.data(), negSj.data(), R.data()), 0);
  EXPECT_EQ(R, T::infinity());
  EXPECT_EQ(Equalzero_Projective_Point_UInt(Words(3 * W, 0).data(), W), 1);

  // Full addition doubles S + S, also in place, and handles infinity.
  Words inplace = Sj;
  // The inputs and the output share one buffer, so full_add must read both inputs before it
  // writes.
  ASSERT_EQ(C::full_add(inplace.data(), inplace.data(), inplace.data()), 0);
  EXPECT_EQ(T::affine(inplace), S2);
  ASSERT_EQ(C::full_add(Sj.data(), negSj.data(), R.data()), 0);
  EXPECT_TRUE(T::at_infinity(R));
  ASSERT_EQ(C::full_add(T::infinity().data(), Sj.data(), R.data()), 0);
  EXPECT_EQ(R, Sj);
  ASSERT_EQ(C::full_add(Sj.data(), T::infinity().data(), R.data()), 0);
  EXPECT_EQ(R, Sj);
  ASSERT_EQ(C::full_sub(Sj.data(), Sj.data(), R.data()), 0);
  EXPECT_TRUE(T::at_infinity(R));

  // Scalar multiplication: 0, 1, 2, n, p - 1 and the refusal of p.
  const Words zero(W, 0), one = words_of(1, W), two = words_of(2, W), n = words_of(et::N<C>(), W);
  Words Sm = Sj;
  ASSERT_EQ(C::mult(zero.data(), Sm.data(), R.data()), 0);
  EXPECT_EQ(R, T::infinity());
  ASSERT_EQ(C::mult(one.data(), Sm.data(), R.data()), 0);
  EXPECT_EQ(R, Sj);
  ASSERT_EQ(C::mult(two.data(), Sm.data(), R.data()), 0);
  EXPECT_EQ(T::affine(R), S2);
  ASSERT_EQ(C::mult(n.data(), Sm.data(), R.data()), 0);
  EXPECT_TRUE(T::at_infinity(R));
  const Words p = words_of(et::P<C>(), W), pm1 = words_of(et::P<C>() - 1, W);
  // The scalar bound is p: p itself is refused with -918, while p - 1 is accepted and acts as (p -
  // 1)·12345 reduced mod n.
  EXPECT_EQ(C::mult(p.data(), Sm.data(), R.data()), -918);
  ASSERT_EQ(C::mult(pm1.data(), Sm.data(), R.data()), 0);
  EXPECT_EQ(T::affine(R), T::multiple((et::P<C>() - 1) * 12345 % et::N<C>()));

  // A point with Z != 1 is made affine in place first.
  Words Sz(3 * W);
  // Doubling gives a Z other than 1. mult(3, Sz) must rewrite Sz in place as 2S with Z = 1 and
  // return 3·2S = 6S.
  ASSERT_EQ(C::dbl(Sj.data(), Sz.data()), 0);
  ASSERT_NE(mpz_of(Sz.data() + 2 * W, W), 1);
  const Words three = words_of(3, W);
  ASSERT_EQ(C::mult(three.data(), Sz.data(), R.data()), 0);
  EXPECT_EQ(Sz, T::jacobian(S2));
  EXPECT_EQ(T::affine(R), T::multiple(6 * 12345));

  // Twin multiplication.
  const Words Tj = T::jacobian(T::multiple(777)), d = words_of(mpz_class("123456789abcdef0123456789", 16), W);
  // twin(a, P, b, Q) gives a·P + b·Q. Passing the same point twice makes the inner addition meet
  // equal points; a scalar of p in either position is refused.
  ASSERT_EQ(C::twin(zero.data(), Sj.data(), zero.data(), Tj.data(), R.data()), 0);
  EXPECT_TRUE(T::at_infinity(R));
  ASSERT_EQ(C::twin(d.data(), Sj.data(), zero.data(), Tj.data(), R.data()), 0);
  EXPECT_EQ(T::affine(R), T::multiple(mpz_class("123456789abcdef0123456789", 16) * 12345 % et::N<C>()));
  ASSERT_EQ(C::twin(d.data(), Sj.data(), d.data(), Sj.data(), R.data()), 0);
  EXPECT_EQ(T::affine(R), T::multiple(2 * mpz_class("123456789abcdef0123456789", 16) * 12345 % et::N<C>()));
  EXPECT_EQ(C::twin(p.data(), Sj.data(), d.data(), Tj.data(), R.data()), -918);
  EXPECT_EQ(C::twin(d.data(), Sj.data(), p.data(), Tj.data(), R.data()), -918);
}

TEST(EcdsaPointsAux, AuxiliaryFunctionBoundaries) {
  // Each pair is an input and its expected output, chosen at both sides of every step: below 4 and
  // from 24 up give 12, 4-11 give 14, 12-13 give 12, 14-17 give 10, 18-21 give 9, 22-23 give 11.
  const int cases[][2] = {{-1, 12}, {0, 12}, {3, 12}, {4, 14},  {11, 14}, {12, 12}, {13, 12}, {14, 10},
                          {17, 10}, {18, 9}, {21, 9}, {22, 11}, {23, 11}, {24, 12}, {31, 12}, {100, 12}};
  for (const auto &c : cases) EXPECT_EQ(Auxilliary_Function(c[0]), c[1]) << c[0];
}

// Random public scalars through Mult_Point_ and Twin_Mult_Point_, against
// OpenSSL (u0·G + u1·Q with Q = q·G).
TYPED_TEST(EcdsaPoints, MultiplicationsMatchOpenSsl) {
  using C = TypeParam;
  using T = TestFixture;
  constexpr std::size_t W = C::W;
  gmp_randclass rng(gmp_randinit_default);
  // A fixed seed per curve size makes any failing scalars reproducible.
  rng.seed(31 + W);
  const mpz_class n = et::N<C>();
  const Words G(C::G(), C::G() + 2 * W);
  for (int i = 0; i < 3; ++i) {
    const mpz_class d0 = et::random_below(rng, n), d1 = et::random_below(rng, n), q = et::random_below(rng, n);
    // With Q = q·G, the twin result d0·G + d1·Q is (d0 + d1·q)·G, so a single OpenSSL multiple
    // checks it.
    Words Gj = T::jacobian(G), Qj = T::jacobian(T::multiple(q)), R(3 * W);
    const Words w0 = words_of(d0, W), w1 = words_of(d1, W);
    ASSERT_EQ(C::mult(w0.data(), Gj.data(), R.data()), 0);
    EXPECT_EQ(T::affine(R), T::multiple(d0));
    ASSERT_EQ(C::twin(w0.data(), Gj.data(), w1.data(), Qj.data(), R.data()), 0);
    EXPECT_EQ(T::affine(R), T::multiple((d0 + d1 * q) % n));
  }
}

// The Jacobian coordinates of Double_Point_ and Add_Point_ (with Z1 = 1 and
// with Z1 != 1) equal a step-by-step evaluation of the formulas in Python.
TYPED_TEST(EcdsaPoints, JacobianOutputsFollowTheFormulas) {
  using C = TypeParam;
  using T = TestFixture;
  constexpr std::size_t W = C::W;
  // S and U have Z = 1 while their doubles do not. The Python add takes Z1 from its second
  // argument, so add(S2, U) follows the Z1 = 1 path, add(S2, U2) the Z1 != 1 path, and R3 doubles
  // a general sum.
  const Words S = T::jacobian(T::multiple(1001)), U = T::jacobian(T::multiple(77));
  Words S2(3 * W), U2(3 * W), R1(3 * W), R2(3 * W), R3(3 * W);
  ASSERT_EQ(C::dbl(S.data(), S2.data()), 0);
  ASSERT_EQ(C::dbl(U.data(), U2.data()), 0);
  ASSERT_EQ(C::add(S2.data(), U.data(), R1.data()), 0);
  ASSERT_EQ(C::add(S2.data(), U2.data(), R2.data()), 0);
  ASSERT_EQ(C::dbl(R2.data(), R3.data()), 0);
  // Writes a Jacobian row as a Python tuple of decimal integers; Python accepts the trailing
  // comma.
  auto py = [](const Words &v) {
    std::string s = "(";
    for (int r = 0; r < 3; ++r) {
      s += mpz_of(v.data() + r * W, W).get_str();
      s += ',';
    }
    s += ')';
    return s;
  };
  // The exact Jacobian coordinates are compared, not only the affine point, so any change to the
  // order or scaling of the steps fails even when the point is right.
  const std::string program = "p=" + et::P<C>().get_str() + R"(
def dbl(S):
    T1,T2,T3=S
    if T3==0: return (1,1,0)
    T4=T3*T3%p; T5=(T1-T4)%p; T4=(T1+T4)%p; T5=T4*T5%p; T4=3*T5%p
    T3=T3*T2%p; T3=2*T3%p
    T2=T2*T2%p; T5=T1*T2%p; T5=4*T5%p
    T1=T4*T4%p; T1=(T1-2*T5)%p
    T2=T2*T2%p; T2=8*T2%p; T5=(T5-T1)%p; T5=T4*T5%p; T2=(T5-T2)%p
    return (T1,T2,T3)
def add(S,T):
    T1,T2,T3=S; T4,T5,Z1=T
    if Z1!=1:
        T6=Z1; T7=T6*T6%p; T1=T1*T7%p; T7=T6*T7%p; T2=T2*T7%p
    T7=T3*T3%p; T4=T4*T7%p; T7=T3*T7%p; T5=T5*T7%p; T4=(T1-T4)%p; T5=(T2-T5)%p
    if T4==0: return (0,0,0) if T5==0 else (1,1,0)
    T1=(2*T1-T4)%p; T2=(2*T2-T5)%p
    if Z1!=1: T3=T3*T6%p
    T3=T3*T4%p
    T7=T4*T4%p; T4=T4*T7%p; T7=T1*T7%p; T1=T5*T5%p; T1=(T1-T7)%p
    T7=(T7-2*T1)%p; T5=T5*T7%p; T4=T2*T4%p; T2=(T5-T4)%p; T2=T2*pow(2,-1,p)%p
    return (T1,T2,T3)
S=)" + py(S) + "\nU=" + py(U) + R"(
S2=dbl(S); U2=dbl(U); R2=add(S2,U2)
for v in (S2, add(S2,U), R2, dbl(R2)): print(','.join(map(str,v)))
)";
  const auto lines = zt::python_lines(program);
  ASSERT_EQ(lines.size(), 4u);
  // This order follows the Python print loop: S2, add(S2,U), R2, dbl(R2).
  const Words *ours[4] = {&S2, &R1, &R2, &R3};
  for (int i = 0; i < 4; ++i) {
    std::string got;
    for (int r = 0; r < 3; ++r) {
      if (r != 0) got += ',';
      got += mpz_of(ours[i]->data() + r * W, W).get_str();
    }
    EXPECT_EQ(got, lines[i]) << i;
  }
}

TYPED_TEST(EcdsaPoints, SelfTestsPass) {
  // Both built-in self-tests report success as 0.
  EXPECT_EQ(TypeParam::test_ec(), 0);
  EXPECT_EQ(TypeParam::test_ecdsa(), 0);
}

}  // namespace
