// The integer library's product against GMP's mpz_mul on the same operands.
#include <benchmark/benchmark.h>
#include <gmp.h>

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

}  // namespace
