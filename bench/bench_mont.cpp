// The Montgomery context against OpenSSL's BN on the same operands, both
// with their per-modulus constants built once outside the timed loop: the
// Montgomery product (BN_mod_mul_montgomery with a BN_MONT_CTX) and the
// constant-time power with a full-length exponent (BN_mod_exp_mont_consttime),
// at the sizes the public-key units use, the public-exponent power and the
// building of the constants.
#include <benchmark/benchmark.h>
#include <openssl/bn.h>

#include <cstdint>
#include <random>
#include <vector>

#include "arith/montgomery.h"

namespace {

using zc::mont::Limb;

// A random odd modulus of exactly `bits` bits, a base below it and an
// exponent of the same length with its top bit set.
struct Operands {
  std::size_t n;
  std::vector<Limb> m, a, b, e;
  explicit Operands(std::size_t bits) : n((bits + 63) / 64), m(n), a(n), b(n), e(n) {
    std::mt19937_64 rng(bits);
    for (std::size_t i = 0; i < n; ++i) {
      m[i] = rng();
      a[i] = rng();
      b[i] = rng();
      e[i] = rng();
    }
    const unsigned top = static_cast<unsigned>(bits - 64 * (n - 1));  // bits in the top limb
    const Limb mask = top == 64 ? ~Limb{0} : (Limb{1} << top) - 1;
    m[n - 1] = (m[n - 1] & mask) | (Limb{1} << (top - 1));
    m[0] |= 1;
    e[n - 1] = (e[n - 1] & mask) | (Limb{1} << (top - 1));
    a[n - 1] &= mask >> 1;  // below m
    b[n - 1] &= mask >> 1;
  }
};

BIGNUM *to_bn(const std::vector<Limb> &v) {
  std::vector<unsigned char> le(8 * v.size());
  for (std::size_t i = 0; i < le.size(); ++i) le[i] = static_cast<unsigned char>(v[i / 8] >> (8 * (i % 8)));
  return BN_lebin2bn(le.data(), static_cast<int>(le.size()), nullptr);
}

void BM_MontMul_ours(benchmark::State &state) {
  const Operands o(static_cast<std::size_t>(state.range(0)));
  zc::mont::Context c;
  if (!c.init(o.m.data(), o.n)) state.SkipWithError("init failed");
  std::vector<Limb> x(o.n), y(o.n);
  c.to_mont(x.data(), o.a.data());
  c.to_mont(y.data(), o.b.data());
  for (auto _ : state) {
    c.mul(x.data(), x.data(), y.data());
    benchmark::DoNotOptimize(x.data());
  }
}

void BM_MontMul_ref(benchmark::State &state) {
  const Operands o(static_cast<std::size_t>(state.range(0)));
  BIGNUM *m = to_bn(o.m), *a = to_bn(o.a), *b = to_bn(o.b);
  BN_CTX *ctx = BN_CTX_new();
  BN_MONT_CTX *mont = BN_MONT_CTX_new();
  BN_MONT_CTX_set(mont, m, ctx);
  BN_to_montgomery(a, a, mont, ctx);
  BN_to_montgomery(b, b, mont, ctx);
  for (auto _ : state) {
    if (BN_mod_mul_montgomery(a, a, b, mont, ctx) != 1) state.SkipWithError("BN_mod_mul_montgomery failed");
    benchmark::DoNotOptimize(a);
  }
  BN_MONT_CTX_free(mont);
  BN_CTX_free(ctx);
  BN_free(m);
  BN_free(a);
  BN_free(b);
}

void BM_MontPowCt_ours(benchmark::State &state) {
  const Operands o(static_cast<std::size_t>(state.range(0)));
  zc::mont::Context c;
  if (!c.init(o.m.data(), o.n)) state.SkipWithError("init failed");
  std::vector<Limb> r(o.n);
  for (auto _ : state) {
    c.pow_ct(r.data(), o.a.data(), o.e.data(), o.n);
    benchmark::DoNotOptimize(r.data());
  }
}

// OpenSSL's power on the operands' modulus with its precomputed context:
// exp is BN_mod_exp_mont_consttime or BN_mod_exp_mont. Takes e.
using BnModExp = int (*)(BIGNUM *, const BIGNUM *, const BIGNUM *, const BIGNUM *, BN_CTX *, BN_MONT_CTX *);
void bn_pow_loop(benchmark::State &state, const Operands &o, BIGNUM *e, BnModExp exp) {
  BIGNUM *m = to_bn(o.m), *a = to_bn(o.a), *r = BN_new();
  BN_CTX *ctx = BN_CTX_new();
  BN_MONT_CTX *mont = BN_MONT_CTX_new();
  BN_MONT_CTX_set(mont, m, ctx);
  for (auto _ : state) {
    if (exp(r, a, e, m, ctx, mont) != 1) state.SkipWithError("BN_mod_exp failed");
    benchmark::DoNotOptimize(r);
  }
  BN_MONT_CTX_free(mont);
  BN_CTX_free(ctx);
  BN_free(m);
  BN_free(a);
  BN_free(e);
  BN_free(r);
}

void BM_MontPowCt_ref(benchmark::State &state) {
  const Operands o(static_cast<std::size_t>(state.range(0)));
  bn_pow_loop(state, o, to_bn(o.e), BN_mod_exp_mont_consttime);
}

// The public-exponent power with e = 65537 (an RSA public operation),
// against BN_mod_exp_mont with the same precomputed context.
void BM_MontPowPublic_ours(benchmark::State &state) {
  const Operands o(static_cast<std::size_t>(state.range(0)));
  zc::mont::Context c;
  if (!c.init(o.m.data(), o.n)) state.SkipWithError("init failed");
  std::vector<Limb> r(o.n);
  const Limb e = 65537;
  for (auto _ : state) {
    c.pow_vartime(r.data(), o.a.data(), &e, 1);
    benchmark::DoNotOptimize(r.data());
  }
}

void BM_MontPowPublic_ref(benchmark::State &state) {
  const Operands o(static_cast<std::size_t>(state.range(0)));
  BIGNUM *e = BN_new();
  BN_set_word(e, 65537);
  bn_pow_loop(state, o, e, BN_mod_exp_mont);
}

// Building the per-modulus constants against BN_MONT_CTX_set (which divides,
// in time that depends on the modulus): Context::init (constant time) and
// Context::init_vartime (by division).
template <bool kConstantTime>
void BM_init_ours(benchmark::State &state) {
  const Operands o(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    zc::mont::Context c;
    if (!(kConstantTime ? c.init(o.m.data(), o.n) : c.init_vartime(o.m.data(), o.n))) {
      state.SkipWithError("init failed");
    }
    benchmark::DoNotOptimize(&c);
  }
}

void BM_init_ref(benchmark::State &state) {
  const Operands o(static_cast<std::size_t>(state.range(0)));
  BIGNUM *m = to_bn(o.m);
  BN_CTX *ctx = BN_CTX_new();
  for (auto _ : state) {
    BN_MONT_CTX *mont = BN_MONT_CTX_new();
    if (BN_MONT_CTX_set(mont, m, ctx) != 1) state.SkipWithError("BN_MONT_CTX_set failed");
    benchmark::DoNotOptimize(mont);
    BN_MONT_CTX_free(mont);
  }
  BN_CTX_free(ctx);
  BN_free(m);
}

BENCHMARK(BM_MontMul_ours)->Arg(256)->Arg(384)->Arg(448)->Arg(512)->Arg(521)->Arg(2048);
BENCHMARK(BM_MontMul_ref)->Arg(256)->Arg(384)->Arg(448)->Arg(512)->Arg(521)->Arg(2048);
void BM_MontInit_ours(benchmark::State &state) { BM_init_ours<true>(state); }
void BM_MontInit_ref(benchmark::State &state) { BM_init_ref(state); }
void BM_MontInitVartime_ours(benchmark::State &state) { BM_init_ours<false>(state); }
void BM_MontInitVartime_ref(benchmark::State &state) { BM_init_ref(state); }

BENCHMARK(BM_MontInit_ours)->Arg(256)->Arg(521)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MontInit_ref)->Arg(256)->Arg(521)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MontInitVartime_ours)->Arg(256)->Arg(521)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MontInitVartime_ref)->Arg(256)->Arg(521)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MontPowPublic_ours)->Arg(1024)->Arg(2048)->Arg(3072)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MontPowPublic_ref)->Arg(1024)->Arg(2048)->Arg(3072)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MontPowCt_ours)
    ->Arg(256)->Arg(384)->Arg(448)->Arg(512)->Arg(521)->Arg(1024)->Arg(2048)->Arg(3072)->Arg(4096)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MontPowCt_ref)
    ->Arg(256)->Arg(384)->Arg(448)->Arg(512)->Arg(521)->Arg(1024)->Arg(2048)->Arg(3072)->Arg(4096)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
