// Constant-time check of the arithmetic core, run under Valgrind memcheck:
// the modulus, the operands and the exponent are marked undefined, so any
// branch or memory index that depends on them is reported. Covers the
// Montgomery context (init, conversions, product, square, the constant-time
// power and the inverse) and the Barrett context (reduction, product,
// constant-time power) at fixed and generic sizes, on the MULX/ADX and the
// portable kernels (Valgrind does not run AVX-512, so it hides IFMA), and
// the fixed-size field on a Montgomery-form prime.
//
// --plant runs the same secrets through the variable-time powers:
// pow_vartime in both contexts and the field's public-exponent pow with a
// secret exponent, which the harness must report.
#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "arith/barrett.h"
#include "arith/field.h"
#include "arith/montgomery.h"
#include "base/cpu.h"
#include "ct.h"

namespace {

using Limb = std::uint64_t;
using Limbs = std::vector<Limb>;

void secret(Limbs &v) { ZC_CT_SECRET(v.data(), v.size() * sizeof(Limb)); }
void published(Limbs &v) { ZC_CT_PUBLIC(v.data(), v.size() * sizeof(Limb)); }

void check(std::size_t n, std::mt19937_64 &gen, bool plant) {
  Limbs m(n), a(n), e(n), r(n), x(n), wide(2 * n + 1);
  for (std::size_t i = 0; i < n; ++i) m[i] = gen(), a[i] = gen(), e[i] = gen();
  for (Limb &w : wide) w = gen();
  m[0] |= 1;
  m[n - 1] |= Limb{1} << 63;
  a[n - 1] >>= 1;
  // The modulus is secret too (an RSA prime), save for what init checks:
  // its lowest byte (odd) and its top limb (not zero).
  secret(m);
  ZC_CT_PUBLIC(&m[0], 1);
  ZC_CT_PUBLIC(&m[n - 1], sizeof(Limb));
  secret(a);
  secret(e);
  secret(wide);
  zc::mont::Context c;
  c.init(m.data(), n);
  c.to_mont(x.data(), a.data());
  c.mul(r.data(), x.data(), x.data());
  c.sqr(r.data(), r.data());
  c.from_mont(r.data(), r.data());
  if (plant)
    c.pow_vartime(r.data(), a.data(), e.data(), n);
  else
    c.pow_ct(r.data(), a.data(), e.data(), n);
  c.inv_prime_ct(r.data(), a.data());
  // Barrett reduction of a public modulus, secret values.
  published(m);
  zc::barrett::Context b;
  b.init(m.data(), n);
  b.reduce(r.data(), wide.data(), 2 * n + 1);
  b.mul(r.data(), a.data(), e.data());
  if (plant)
    b.pow_vartime(r.data(), a.data(), e.data(), n);
  else
    b.pow_ct(r.data(), a.data(), e.data(), n);
}

struct P256 {
  static constexpr std::size_t N = 4;
  static constexpr std::array<Limb, 4> p = {0xFFFFFFFFFFFFFFFFull, 0x00000000FFFFFFFFull, 0, 0xFFFFFFFF00000001ull};
  static constexpr bool kMontgomery = true;
};

void check_field(std::mt19937_64 &gen, bool plant) {
  using F = zc::field::Field<P256>;
  std::uint8_t bytes[32];
  for (std::uint8_t &b : bytes) b = static_cast<std::uint8_t>(gen());
  ZC_CT_SECRET(bytes, sizeof bytes);
  const F::Fe a = F::from_bytes_le(bytes, sizeof bytes);
  F::Fe b = F::sqr(a), c = F::mul(a, b);
  c = F::add(c, F::sub(b, F::neg(a)));
  c = F::half(c);
  F::cmov(b, c, F::is_zero_mask(a) | F::eq_mask(a, c));
  F::cswap(b, c, F::eq_mask(b, a));
  // The planted run raises to a secret power with the public-exponent pow.
  c = plant ? F::pow(b, a) : F::inv(F::add(b, c));
  F::to_bytes_le(bytes, sizeof bytes, c);
  ZC_CT_PUBLIC(bytes, sizeof bytes);
}

}  // namespace

int main(int argc, char **argv) {
  const bool plant = argc > 1 && std::strcmp(argv[1], "--plant") == 0;
  std::mt19937_64 gen(7);
  for (std::uint32_t disabled : {0u, ~0u}) {  // MULX/ADX where present, then portable
    zc::cpu::set_disabled_mask(disabled);
    for (std::size_t n : {1, 4, 6, 9, 10, 16, 32}) check(n, gen, plant);
  }
  zc::cpu::set_disabled_mask(0);
  check_field(gen, plant);
  std::puts("done");
  return 0;
}
