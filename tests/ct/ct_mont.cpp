// The Montgomery power zc::mont::Context::pow_ct in constant time: with the
// base and the exponent marked secret, and in some cases the context's
// modulus and its R^2 too (a secret prime, as in RSA's CRT), the power may
// neither branch on them nor index memory by them; only the sizes (limbs of
// the modulus and of the exponent) are public. Every size the public-key
// units use, exponents with leading zero limbs, and the exponents 0 and 1.
// The result is checked against pow_vartime on public copies.
//
// The context is built from a public modulus: init() tells a usable modulus
// (odd, top limb not zero) from a bad one by a branch, whose verdict is the
// caller's to know anyway.
//
// --plant runs the same secrets through pow_vartime, the sliding window
// that skips zero bits, which the harness must report.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "arith/montgomery.h"
#include "ct.h"
#include "support/cpu_paths.h"

namespace {

using zc::mont::Limb;
constexpr std::size_t kMax = zc::mont::kMaxLimbs;

int g_failures = 0;
Limb g_seed = 0x9e3779b97f4a7c15u;

Limb next() {
  g_seed ^= g_seed << 13;
  g_seed ^= g_seed >> 7;
  g_seed ^= g_seed << 17;
  return g_seed;
}

struct Case {
  unsigned bits;        // of the modulus
  std::size_t e_limbs;  // of the exponent
  int exponent;         // -1: random, else this small value
  bool secret_modulus;
};

void check(const Case &c, bool plant) {
  const std::size_t n = (c.bits + 63) / 64;
  Limb m[kMax] = {}, a[kMax] = {}, e[kMax] = {}, r[kMax] = {}, want[kMax] = {};
  for (std::size_t i = 0; i < n; ++i) m[i] = next();
  const unsigned top = c.bits - 64 * (static_cast<unsigned>(n) - 1);  // bits in the top limb
  if (top < 64) m[n - 1] &= (Limb{1} << top) - 1;
  m[n - 1] |= Limb{1} << (top - 1);
  m[0] |= 1;
  for (std::size_t i = 0; i + 1 < n; ++i) a[i] = next();
  a[n - 1] = m[n - 1] >> 1;  // a < m
  if (c.exponent < 0) {
    for (std::size_t i = 0; i < c.e_limbs; ++i) e[i] = next();
    if (c.e_limbs > 1) e[c.e_limbs - 1] = 0;  // leading zeros are no shortcut either
  } else if (c.e_limbs > 0) {
    e[0] = static_cast<Limb>(c.exponent);
  }

  zc::mont::Context ctx;
  if (!ctx.init(m, n)) {
    std::fprintf(stderr, "init refused a %u-bit modulus\n", c.bits);
    ++g_failures;
    return;
  }
  ctx.pow_vartime(want, a, e, c.e_limbs);  // on public values

  if (c.secret_modulus) {
    ZC_CT_SECRET(ctx.modulus(), n * sizeof(Limb));
    ZC_CT_SECRET(ctx.r2(), n * sizeof(Limb));
  }
  ZC_CT_SECRET(a, n * sizeof(Limb));
  ZC_CT_SECRET(e, c.e_limbs * sizeof(Limb));
  if (plant) {
    ctx.pow_vartime(r, a, e, c.e_limbs);
  } else {
    ctx.pow_ct(r, a, e, c.e_limbs);
  }
  ZC_CT_PUBLIC(r, n * sizeof(Limb));
  ZC_CT_PUBLIC(ctx.modulus(), n * sizeof(Limb));
  ZC_CT_PUBLIC(ctx.r2(), n * sizeof(Limb));
  if (std::memcmp(r, want, n * sizeof(Limb)) != 0) {
    std::fprintf(stderr, "wrong power: %u bits, %zu exponent limbs\n", c.bits, c.e_limbs);
    ++g_failures;
  }
}

}  // namespace

int main(int argc, char **argv) {
  const bool plant = argc > 1 && std::strcmp(argv[1], "--plant") == 0;
  const Case cases[] = {
      {256, 4, -1, false}, {384, 6, -1, false},  {448, 7, -1, false},   {512, 8, -1, false},
      {521, 9, -1, false}, {1024, 16, -1, true}, {2048, 32, -1, false}, {2048, 1, -1, true},
      {256, 4, 0, false},  {256, 4, 1, false},   {3072, 2, -1, true},
  };
  // Every kernel set Valgrind's CPU offers (it runs neither ADX nor AVX-512).
  for (const zt::CpuPath &path : zt::cpu_paths()) {
    zt::CpuPathScope scope(path.disabled);
    for (const Case &c : cases) check(c, plant);
  }
  if (g_failures != 0) std::fprintf(stderr, "%d wrong results\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}
