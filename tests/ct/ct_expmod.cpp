// ExpModAlw_intbase32 in constant time: with the exponent and the base
// secret, the exponentiation may neither branch on them nor index memory by
// them. Odd moduli take the Montgomery ladder, even ones the Barrett form;
// the result is checked against the plain ExpMod_intbase32.
//
// What the function's contract leaves public stays public here: the stored
// lengths, the modulus, the base's significant length, and whether the
// exponent or the base is 0 or 1 (the shortcuts answer those first). Those
// tests read the lowest and the highest word of each, so these two words are
// left defined; every word between them is secret, which is where the
// ladder and the Barrett loop spend their time.
//
// --plant runs the same secrets through ExpMod_intbase32, the variable-time
// windowed exponentiation, which the harness must report.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "arith/limbmath.h"
#include "ct.h"

namespace {

int g_failures = 0;

// A deterministic record of `words` words with its top word non-zero.
void fill(intbase32 &x, std::uint32_t words, std::uint32_t seed) {
  std::memset(&x, 0, sizeof x);
  std::uint32_t s = seed;
  for (std::uint32_t i = 0; i < words; ++i) {
    s = s * 1664525u + 1013904223u;
    x.tab[i] = s;
  }
  x.tab[words - 1] |= 0x80000000u;
  x.length = words;
}

void check(std::uint32_t mod_words, bool odd, std::uint32_t seed, bool plant) {
  intbase32 mod, base, exp, res, want;
  fill(mod, mod_words, seed);
  if (odd) {
    mod.tab[0] |= 1;
  } else {
    mod.tab[0] &= ~1u;
  }
  fill(base, mod_words, seed + 1);
  base.tab[mod_words - 1] &= 0x3fffffffu;  // below the modulus
  fill(exp, mod_words, seed + 2);
  if (ExpMod_intbase32(&base, &exp, &mod, &want) != 0) {
    std::fprintf(stderr, "reference exponentiation failed\n");
    ++g_failures;
    return;
  }
  ZC_CT_SECRET(exp.tab + 1, (mod_words - 2) * sizeof(std::uint32_t));
  ZC_CT_SECRET(base.tab + 1, (mod_words - 2) * sizeof(std::uint32_t));
  std::int32_t rc = plant ? ExpMod_intbase32(&base, &exp, &mod, &res) : ExpModAlw_intbase32(&base, &exp, &mod, &res);
  ZC_CT_PUBLIC(&rc, sizeof rc);
  ZC_CT_PUBLIC(&res, sizeof res);
  if (rc != 0 || Comparison_intbase32(&res, &want) != 0) {
    std::fprintf(stderr, "wrong result: %u words, %s modulus\n", mod_words, odd ? "odd" : "even");
    ++g_failures;
  }
}

}  // namespace

int main(int argc, char **argv) {
  const bool plant = argc > 1 && std::strcmp(argv[1], "--plant") == 0;
  check(32, true, 1, plant);   // 1024 bits, ladder
  check(5, true, 7, plant);    // a short one
  check(16, false, 3, plant);  // 512 bits, Barrett form
  if (g_failures != 0) std::fprintf(stderr, "%d wrong results\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}
