// The arithmetic behind key generation, signing and verification: each
// curve's field (portable and MULX/ADX products), its order and the divstep
// inversion against GMP; k·G against OpenSSL and verification, on every
// CPU path.
#include <gtest/gtest.h>

#include <vector>

#include "base/cpu.h"
#include "base/error_codes.h"
#include "ecdsa/fast.h"
#include "ecdsa_testing.h"
#include "support/cpu_paths.h"
#include "support/gmp_bridge.h"

namespace {

namespace ze = zc::ecdsa;
using ze::Limb;
using zt::gmp::limbs_of;
using zt::gmp::mpz_of;

template <class C>
struct Curve;
template <>
struct Curve<ze::P256> {
  using T = et::P256;
};
template <>
struct Curve<ze::P384> {
  using T = et::P384;
};
template <>
struct Curve<ze::P521> {
  using T = et::P521;
};

// Values every field is tried on besides random ones: the ends of the range,
// the values next to powers of two and the halves.
std::vector<mpz_class> boundary_values(const mpz_class &m, std::size_t limbs) {
  const mpz_class top = mpz_class(1) << (64 * limbs);
  std::vector<mpz_class> v = {0, 1, 2, 3, m - 1, m - 2, m / 2, m / 2 + 1, (top - 1) % m, (top / 2) % m,
                              (mpz_class(1) << 64) % m, (mpz_class(1) << 64) - 1};
  for (auto &x : v) x %= m;
  return v;
}

// F's operations against GMP: F holds elements in some representation and
// converts with from_limbs and to_limbs.
template <class F, std::size_t N>
void check_field(const mpz_class &m) {
  gmp_randclass rng(gmp_randinit_default);
  rng.seed(N * 1000 + static_cast<unsigned long>(mpz_get_ui(m.get_mpz_t()) & 0xFFFF));
  auto el = [](const mpz_class &x) { return F::from_limbs(limbs_of<N>(x).data()); };
  auto val = [](const typename F::Fe &a) {
    Limb v[N];
    F::to_limbs(v, a);
    return mpz_of(v);
  };
  std::vector<mpz_class> values = boundary_values(m, N);
  for (int i = 0; i < 300; ++i) values.push_back(rng.get_z_range(m));
  const std::size_t nb = boundary_values(m, N).size();
  for (std::size_t i = 0; i < values.size(); ++i) {
    const mpz_class A = values[i], B = values[(i * 7 + 3) % values.size()], Cv = values[i < nb ? (i + 1) % nb : i];
    SCOPED_TRACE(A.get_str(16) + " " + B.get_str(16));
    const auto a = el(A), b = el(B), c = el(Cv);
    ASSERT_EQ(val(a), A);
    EXPECT_EQ(val(F::mul(a, b)), A * B % m);
    EXPECT_EQ(val(F::mul(a, c)), A * Cv % m);
    EXPECT_EQ(val(F::sqr(a)), A * A % m);
    EXPECT_EQ(val(F::add(a, b)), (A + B) % m);
    EXPECT_EQ(val(F::sub(a, b)), ((A - B) % m + m) % m);
    EXPECT_EQ(val(F::neg(a)), (m - A) % m);
    EXPECT_EQ(F::is_zero_mask(a) != 0, A == 0);
    EXPECT_EQ(F::eq_mask(a, b) != 0, A == B);
    EXPECT_NE(F::eq_mask(a, F::sub(F::add(a, b), b)), 0u);
    // A chain of sums feeds a product, as in the point formulas.
    const auto t = F::add(F::add(a, a), F::sub(c, F::neg(b)));
    EXPECT_EQ(val(F::mul(t, F::sqr(t))), ((2 * A + Cv + B) % m) * ((2 * A + Cv + B) % m) % m * ((2 * A + Cv + B) % m) % m);
    if (i % 8 == 0 || i < nb) {
      mpz_class inv = 0;
      if (A != 0) mpz_invert(inv.get_mpz_t(), A.get_mpz_t(), m.get_mpz_t());
      EXPECT_EQ(val(F::inv(a)), inv);
    }
  }
  // from_limbs takes any N-limb value.
  for (int i = 0; i < 50; ++i) {
    std::array<Limb, N> x;
    for (std::size_t j = 0; j < N; ++j) x[j] = i % 5 == 0 ? ~Limb{0} : static_cast<Limb>(mpz_get_ui(mpz_class(rng.get_z_bits(64)).get_mpz_t()));
    EXPECT_EQ(val(F::from_limbs(x.data())), mpz_of(x) % m);
  }
}

template <class C>
class EcdsaFastField : public ::testing::Test {};
using FastCurves = ::testing::Types<ze::P256, ze::P384, ze::P521>;
TYPED_TEST_SUITE(EcdsaFastField, FastCurves);

TYPED_TEST(EcdsaFastField, FieldsAndOrderMatchGmp) {
  using C = TypeParam;
  using F = ze::Fast<C>;
  using T = typename Curve<C>::T;
  {
    SCOPED_TRACE("p, portable");
    check_field<typename F::Fp, C::N>(et::P<T>());
  }
  {
    SCOPED_TRACE("n");
    check_field<typename F::Fn, C::N>(et::N<T>());
  }
  if (zc::cpu::has_all(zc::cpu::Feature::bmi2, zc::cpu::Feature::adx)) {
    SCOPED_TRACE("p, MULX/ADX");
    check_field<typename F::FpAdx, C::N>(et::P<T>());
  }
}

// 2^521 - 1 on 58-bit limbs: products of inputs at the largest limbs they
// accept, sums of outputs at the largest limbs they give, and the canonical
// value of loose forms of 0, p and 2p.
TEST(EcdsaFastField521, LooseLimbsAtTheirBounds) {
  using F = ze::fp::Fp521;
  const mpz_class p = (mpz_class(1) << 521) - 1;
  auto value = [](const F::Fe &a) {
    mpz_class r = 0;
    for (std::size_t i = 9; i-- > 0;) r = (r << 58) + mpz_class(static_cast<unsigned long>(a[i]));
    return r;
  };
  auto canonical = [](const F::Fe &a) {
    Limb v[9];
    F::to_limbs(v, a);
    return mpz_of(v);
  };
  const Limb in_max = (Limb{1} << 61) - 1, out_max = (Limb{1} << 59) - 1, top_max = (Limb{1} << 57) - 1;
  F::Fe big, out, zero_p, zero_2p;
  big.fill(in_max);
  out.fill(out_max);
  out[8] = top_max;
  zero_p.fill((Limb{1} << 58) - 1);
  zero_p[8] = top_max;
  for (std::size_t i = 0; i < 9; ++i) zero_2p[i] = 2 * zero_p[i];
  gmp_randclass rng(gmp_randinit_default);
  rng.seed(521);
  std::vector<F::Fe> inputs = {big, out, zero_p, zero_2p};
  for (int i = 0; i < 40; ++i) {
    F::Fe r;
    for (auto &x : r) x = mpz_class(rng.get_z_range(mpz_class(static_cast<unsigned long>(in_max)) + 1)).get_ui();
    inputs.push_back(r);
  }
  for (const auto &a : inputs) {
    for (const auto &b : {big, out, inputs.back()}) {
      const F::Fe m = F::mul(a, b), s = F::sqr(a);
      EXPECT_EQ(canonical(m), value(a) * value(b) % p);
      EXPECT_EQ(canonical(s), value(a) * value(a) % p);
      for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_LT(m[i], i < 8 ? (Limb{1} << 59) : (Limb{1} << 57));
        EXPECT_LT(s[i], i < 8 ? (Limb{1} << 59) : (Limb{1} << 57));
      }
    }
    EXPECT_EQ(canonical(a), value(a) % p);
  }
  EXPECT_EQ(canonical(F::add(out, out)), 2 * value(out) % p);
  EXPECT_EQ(canonical(F::sub(F::zero(), out)), (p - value(out) % p) % p);
  EXPECT_EQ(canonical(F::sub(out, F::zero())), value(out) % p);
  EXPECT_NE(F::is_zero_mask(zero_p), 0u);
  EXPECT_NE(F::is_zero_mask(zero_2p), 0u);
  EXPECT_NE(F::eq_mask(zero_p, F::zero()), 0u);
}

// ---- On every CPU path -----------------------------------------------------------

class EcdsaFastPaths : public zt::CpuPathTest {};

// k·G against OpenSSL for scalars at the edges of the fixed-base method:
// single digits, digits of 16 and of -1 in every position, values next to n
// and at the top of the bit length; k = 0 and k = n give (0, 0).
template <class C>
void check_base_mult() {
  using F = ze::Fast<C>;
  using T = typename Curve<C>::T;
  constexpr std::size_t N = C::N, L = C::L;
  const mpz_class n = et::N<T>();
  mpz_class sixteens = 0, ones = 0;
  for (std::size_t i = 0; 5 * i + 5 <= C::kBits; ++i) {
    sixteens += mpz_class(16) << (5 * i);
    ones += mpz_class(31) << (5 * i);
  }
  std::vector<mpz_class> ks = {1,     2,      3,          15,         16,        17,       31,       32,
                               33,    n - 1,  n - 2,      n - 16,     n + 1,     (n - 1) / 2,
                               mpz_class(1) << (C::kBits - 1), (mpz_class(1) << C::kBits) - 1, sixteens, ones};
  gmp_randclass rng(gmp_randinit_default);
  rng.seed(C::kBits);
  for (int i = 0; i < 8; ++i) ks.push_back(rng.get_z_range(n));
  for (const mpz_class &k : ks) {
    SCOPED_TRACE(k.get_str(16));
    typename F::Limbs x, y;
    F::base_mult(limbs_of<N>(k), x, y);
    const zt::Bytes want = et::openssl_public<T>(k % n);
    ASSERT_EQ(want.size(), 1 + 2 * L);
    EXPECT_EQ(mpz_of(x), zt::gmp::mpz_of_be(want.data() + 1, L));
    EXPECT_EQ(mpz_of(y), zt::gmp::mpz_of_be(want.data() + 1 + L, L));
  }
  for (const mpz_class &k : {mpz_class(0), n}) {
    typename F::Limbs x, y;
    x.fill(1), y.fill(1);
    F::base_mult(limbs_of<N>(k), x, y);
    EXPECT_EQ(mpz_of(x), 0);
    EXPECT_EQ(mpz_of(y), 0);
  }
}

TEST_P(EcdsaFastPaths, BaseMultiplicationMatchesOpenSsl) {
  check_base_mult<ze::P256>();
  check_base_mult<ze::P384>();
  check_base_mult<ze::P521>();
}

// OpenSSL's signatures verify and a changed message does not, also with
// the keys G and -G, where the two tables of the joint multiplication hold
// the same points and its additions meet doublings and opposite points.
template <class C>
void check_verify() {
  using T = typename Curve<C>::T;
  constexpr std::size_t L = T::L;
  const mpz_class n = et::N<T>();
  gmp_randclass rng(gmp_randinit_default);
  rng.seed(C::kBits + 1);
  std::vector<mpz_class> keys = {1, n - 1, 2, rng.get_z_range(n - 1) + 1};
  for (const mpz_class &d : keys) {
    const zt::Bytes pub = et::openssl_public<T>(d);
    for (int i = 0; i < 4; ++i) {
      zt::Bytes msg(40 + i);
      for (std::size_t j = 0; j < msg.size(); ++j) msg[j] = static_cast<std::uint8_t>(j * 29 + i);
      const zt::Bytes sig = et::openssl_sign<T>(msg, d);
      EXPECT_EQ(T::o_verify(msg.data(), static_cast<std::uint32_t>(msg.size()), pub.data(), sig.data()), 0);
      msg[i] ^= 1;
      EXPECT_EQ(T::o_verify(msg.data(), static_cast<std::uint32_t>(msg.size()), pub.data(), sig.data()),
                ZC_ERR_ECDSA_VERIFICATION);
    }
    // Our own signatures with that key.
    const zt::Bytes priv = zt::gmp::be_of(d, L);
    const zt::Bytes msg(17, 0xA5);
    zt::Bytes sig(1 + 2 * L);
    ASSERT_EQ(T::o_sign(msg.data(), 17, priv.data(), sig.data()), 0);
    EXPECT_TRUE(et::openssl_verify<T>(msg, pub, sig));
  }
}

TEST_P(EcdsaFastPaths, VerificationAgreesWithOpenSsl) {
  check_verify<ze::P256>();
  check_verify<ze::P384>();
  check_verify<ze::P521>();
}

ZT_INSTANTIATE_CPU_PATHS(EcdsaFastPaths);

}  // namespace
