// The integer library against GMP and OpenSSL on the same operands: the
// product against mpz_mul; modular exponentiation with a full-length odd
// modulus and a full-length exponent, the constant-time form against
// BN_mod_exp_mont_consttime and the plain form against BN_mod_exp_mont.
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <openssl/bn.h>

#include <cstdint>
#include <random>

#include "arith/limbmath.h"

namespace {

// Two n-word operands with every word random and the top bit set.
void operands(std::uint32_t n, intbase32 &a, intbase32 &b) {
  std::mt19937 rng(n);
  a = intbase32{};
  b = intbase32{};
  for (std::uint32_t i = 0; i < n; ++i) {
    a.tab[i] = rng();
    b.tab[i] = rng();
  }
  a.tab[n - 1] |= 0x80000000u;
  b.tab[n - 1] |= 0x80000000u;
  a.length = b.length = n;
}

void BM_Mult_intbase32_ours(benchmark::State &state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  static intbase32 a, b, r;
  operands(n, a, b);
  for (auto _ : state) {
    Mult_intbase32(&a, &b, &r);
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
}

void BM_Mult_intbase32_ref(benchmark::State &state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  static intbase32 a, b;
  operands(n, a, b);
  mpz_t x, y, z;
  mpz_inits(x, y, z, nullptr);
  mpz_import(x, n, -1, sizeof(std::uint32_t), 0, 0, a.tab);
  mpz_import(y, n, -1, sizeof(std::uint32_t), 0, 0, b.tab);
  mpz_realloc2(z, 64 * n);
  for (auto _ : state) {
    mpz_mul(z, x, y);
    benchmark::DoNotOptimize(z);
    benchmark::ClobberMemory();
  }
  mpz_clears(x, y, z, nullptr);
}

BENCHMARK(BM_Mult_intbase32_ours)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_Mult_intbase32_ref)->Arg(32)->Arg(64)->Arg(128);

// Base, exponent and odd modulus of `bits` bits, all with the top bit set,
// the base below the modulus.
struct ExpOperands {
  intbase32 a, e, m;
};

ExpOperands exp_operands(std::uint32_t bits) {
  const std::uint32_t n = bits / 32;
  ExpOperands o;
  operands(n, o.m, o.e);
  o.m.tab[0] |= 1;
  o.a = o.m;
  o.a.tab[n - 1] >>= 1;
  o.a.tab[0] ^= 0x5A5A5A5A;
  return o;
}

BIGNUM *to_bn(const intbase32 &a) {
  unsigned char le[4 * INTBASE32_WORDS];
  for (std::uint32_t i = 0; i < a.length; ++i) {
    for (int k = 0; k < 4; ++k) le[4 * i + k] = static_cast<unsigned char>(a.tab[i] >> (8 * k));
  }
  return BN_lebin2bn(le, static_cast<int>(4 * a.length), nullptr);
}

template <int32_t (*Fn)(const intbase32 *, const intbase32 *, const intbase32 *, intbase32 *)>
void BM_exp_ours(benchmark::State &state) {
  const ExpOperands o = exp_operands(static_cast<std::uint32_t>(state.range(0)));
  static intbase32 r;
  for (auto _ : state) {
    if (Fn(&o.a, &o.e, &o.m, &r) != 0) state.SkipWithError("exponentiation failed");
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
}

template <bool kConstTime>
void BM_exp_ref(benchmark::State &state) {
  const ExpOperands o = exp_operands(static_cast<std::uint32_t>(state.range(0)));
  BIGNUM *a = to_bn(o.a), *e = to_bn(o.e), *m = to_bn(o.m), *r = BN_new();
  BN_CTX *ctx = BN_CTX_new();
  // No precomputed Montgomery context: both sides derive their constants
  // from the modulus on every call.
  for (auto _ : state) {
    int ok;
    if constexpr (kConstTime) {
      ok = BN_mod_exp_mont_consttime(r, a, e, m, ctx, nullptr);
    } else {
      ok = BN_mod_exp_mont(r, a, e, m, ctx, nullptr);
    }
    if (ok != 1) state.SkipWithError("BN_mod_exp failed");
    benchmark::DoNotOptimize(r);
  }
  BN_CTX_free(ctx);
  BN_free(a);
  BN_free(e);
  BN_free(m);
  BN_free(r);
}

void BM_ExpModAlw_ours(benchmark::State &state) { BM_exp_ours<ExpModAlw_intbase32>(state); }
void BM_ExpModAlw_ref(benchmark::State &state) { BM_exp_ref<true>(state); }
void BM_ExpMod_ours(benchmark::State &state) { BM_exp_ours<ExpMod_intbase32>(state); }
void BM_ExpMod_ref(benchmark::State &state) { BM_exp_ref<false>(state); }

BENCHMARK(BM_ExpModAlw_ours)->Arg(2048)->Arg(3072)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpModAlw_ref)->Arg(2048)->Arg(3072)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpMod_ours)->Arg(2048)->Arg(3072)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpMod_ref)->Arg(2048)->Arg(3072)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
