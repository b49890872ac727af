/* Compiled as C: the integer library's header must stay usable from C. */
#include "arith/limbmath.h"
#include "base/error.h"

/* The named codes are plain C constants. */
_Static_assert(ZC_ERR_MODULUS_ZERO == -8 && ZC_ERR_RSA_DECRYPTION == -314 && ZC_ERR_ED448_BAD_SIGNATURE == -1808,
               "named error codes");

int limbmath_c_check(void) {
  static intbase32 a, b, c;
  Formatint64_intbase32(-12345, &a);
  Formatint64_intbase32(1000, &b);
  AddwithNeg_intbase32(&a, &b, &c);
  if (!(c.negative && c.length == 1 && c.tab[0] == 11345)) return 0;
  /* 3^5 mod 7 = 5, through the division and exponentiation section. */
  static intbase32 e, m, r;
  Formatint64_intbase32(3, &a);
  Formatint64_intbase32(5, &e);
  Formatint64_intbase32(7, &m);
  if (ExpModAlw_intbase32(&a, &e, &m, &r) != 0 || r.tab[0] != 5) return 0;
  return ModuloLittleMod_intbase32(&b, 7) == 1000 % 7 ? 1 : 0;
}
