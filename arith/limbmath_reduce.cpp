// Entry points of the integer library: division and modular reduction. Each
// is a thin call into the templates of bigint_div.h, the same code serving
// the 272-word and the 64-word records.
#include "arith/bigint_div.h"
#include "arith/limbmath.h"

namespace bn = zc::bignum;

extern "C" {

int32_t Integerdivision_intbase32(const intbase32 *x, const intbase32 *y, intbase32 *q, intbase32 *r) {
  return bn::divide(*x, *y, q, r);
}
int32_t Integerdivision_intbase32ecc(const intbase32ecc *x, const intbase32ecc *y, intbase32ecc *q, intbase32ecc *r) {
  return bn::divide(*x, *y, q, r);
}

int32_t ClassicalModulo_intbase32(const intbase32 *a, const intbase32 *b, intbase32 *res) {
  return bn::classical_modulo(*a, *b, *res);
}
int32_t ClassicalModulo_intbase32ecc(const intbase32ecc *a, const intbase32ecc *b, intbase32ecc *res) {
  return bn::classical_modulo(*a, *b, *res);
}

void ModuloPower2_intbase32(const intbase32 *a, uint32_t exp2, intbase32 *b) { bn::modulo_pow2(*a, exp2, *b); }
void ModuloPower2_intbase32ecc(const intbase32ecc *a, uint32_t exp2, intbase32ecc *result) {
  bn::modulo_pow2(*a, exp2, *result);
}

void Montgomery_intbase32(const intbase32 *x, const intbase32 *y, const intbase32 *m, uint64_t mprime, intbase32 *z) {
  bn::montgomery_word_serial(*x, *y, *m, mprime, *z);
}
void Montgomery_intbase32ecc(const intbase32ecc *x, const intbase32ecc *y, const intbase32ecc *m, uint64_t mprime,
                             intbase32ecc *res) {
  bn::montgomery_word_serial(*x, *y, *m, mprime, *res);
}

int32_t CalculmuBarrett_intbase32(const intbase32 *mod, intbase32 *mu) { return bn::barrett_mu(*mod, *mu); }
int32_t CalculmuBarrett_intbase32ecc(const intbase32ecc *mod, intbase32ecc *mu) { return bn::barrett_mu(*mod, *mu); }

int32_t BarrettReduction_intbase32(const intbase32 *x, const intbase32 *m, const intbase32 *mu, intbase32 *res) {
  return bn::barrett_reduce(*x, *m, *mu, *res);
}
int32_t BarrettReduction_intbase32ecc(const intbase32ecc *x, const intbase32ecc *m, const intbase32ecc *mu,
                                      intbase32ecc *res) {
  return bn::barrett_reduce(*x, *m, *mu, *res);
}

int32_t QuotientwithUpperBound_int32(uint32_t a, uint32_t b) {
  if (b == 0) return 0;
  // a / b rounded up without forming a + b - 1, which could wrap.
  return static_cast<int32_t>(a / b + (a % b != 0 ? 1u : 0u));
}

int32_t QuotientwithUpperBound_intbase32(const intbase32 *a, const intbase32 *b, intbase32 *res) {
  intbase32 q, r;
  const int32_t code = bn::divide(*a, *b, &q, &r);
  if (code != 0) return code;
  if (!bn::is_zero(r)) bn::increment(q);
  bn::copy(q, *res);
  return 0;
}

uint32_t ModuloLittleMod_intbase32(const intbase32 *a, uint32_t b) {
  if (b == 0) return 0;
  // Horner from the top word: the running remainder stays below b, so
  // r * 2^32 + word fits 64 bits.
  std::uint64_t r = 0;
  for (std::uint32_t i = bn::stored_length(*a); i-- != 0;) r = ((r << 32) | a->tab[i]) % b;
  return static_cast<uint32_t>(r);
}

}  // extern "C"
