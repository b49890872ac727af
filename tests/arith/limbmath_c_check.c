/* Compiled as C: the integer library's header must stay usable from C. */
#include "arith/limbmath.h"

int limbmath_c_check(void) {
  static intbase32 a, b, c;
  Formatint64_intbase32(-12345, &a);
  Formatint64_intbase32(1000, &b);
  AddwithNeg_intbase32(&a, &b, &c);
  return (c.negative && c.length == 1 && c.tab[0] == 11345) ? 1 : 0;
}
