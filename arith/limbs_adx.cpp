// Limb kernels on MULX, ADCX and ADOX. See limbs_adx.h.
#include "arith/limbs_adx.h"


namespace zc::limbs::adx {

// MULX forms each product without touching the flags, so two carry chains
// run side by side: ADCX adds the low halves (CF), ADOX the high half of the
// previous product (OF). Four limbs per round; the loop counter moves with
// LEA and ends on JRCXZ, which leave both flags alone. The n % 4 limbs below
// the rounds take the portable loop.
Limb addmul_1(Limb *r, const Limb *a, std::size_t n, Limb b) noexcept {
  const std::size_t head = n & 3;
  Limb carry = limbs::addmul_1(r, a, head, b);
  n -= head;
  if (n == 0) return carry;
  a += head;
  r += head;
  Limb low, high;
  __asm__(
      "lea (%[a],%[n],8), %[a]\n\t"
      "lea (%[r],%[n],8), %[r]\n\t"
      "neg %[n]\n\t"
      "xor %k[low], %k[low]\n\t"
      "1:\n\t"
      "mulx (%[a],%[n],8), %[low], %[high]\n\t"
      "adcx (%[r],%[n],8), %[low]\n\t"
      "adox %[carry], %[low]\n\t"
      "mov %[low], (%[r],%[n],8)\n\t"
      "mulx 8(%[a],%[n],8), %[low], %[carry]\n\t"
      "adcx 8(%[r],%[n],8), %[low]\n\t"
      "adox %[high], %[low]\n\t"
      "mov %[low], 8(%[r],%[n],8)\n\t"
      "mulx 16(%[a],%[n],8), %[low], %[high]\n\t"
      "adcx 16(%[r],%[n],8), %[low]\n\t"
      "adox %[carry], %[low]\n\t"
      "mov %[low], 16(%[r],%[n],8)\n\t"
      "mulx 24(%[a],%[n],8), %[low], %[carry]\n\t"
      "adcx 24(%[r],%[n],8), %[low]\n\t"
      "adox %[high], %[low]\n\t"
      "mov %[low], 24(%[r],%[n],8)\n\t"
      "lea 4(%[n]), %[n]\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      "mov $0, %k[low]\n\t"
      "adcx %[low], %[carry]\n\t"
      "adox %[low], %[carry]\n\t"
      : [a] "+r"(a), [r] "+r"(r), [n] "+c"(n), [carry] "+r"(carry), [low] "=&r"(low), [high] "=&r"(high)
      : "d"(b)
      : "cc", "memory");
  return carry;
}

void mul_schoolbook(Limb *r, const Limb *a, std::size_t na, const Limb *b, std::size_t nb) noexcept {
  zero_n(r, na);
  for (std::size_t i = 0; i < nb; ++i) r[na + i] = addmul_1(r + i, a, na, b[i]);
}

// Row i adds a * b[i], then u * m with u chosen so that limb i becomes zero;
// the window of the accumulator moves up one limb per row instead of the
// accumulator moving down.
void mont_mul(Limb *r, const Limb *a, const Limb *b, const Limb *m, Limb minv, std::size_t n, Limb *t) noexcept {
  zero_n(t, 2 * n + 1);
  for (std::size_t i = 0; i < n; ++i) {
    const Limb c1 = addmul_1(t + i, a, n, b[i]);
    const Limb c2 = addmul_1(t + i, m, n, t[i] * minv);
    const Wide s = Wide{t[i + n]} + c1 + c2;
    t[i + n] = lo(s);
    t[i + n + 1] = hi(s);
  }
  sub_if_not_below(r, t + n, t[2 * n], m, n);
}

// The square: each cross product once, doubled, plus the diagonal; then n
// reduction rows.
void mont_sqr(Limb *r, const Limb *a, const Limb *m, Limb minv, std::size_t n, Limb *t) noexcept {
  zero_n(t, 2 * n);
  for (std::size_t i = 0; i + 1 < n; ++i) t[i + n] = addmul_1(t + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
  Limb top = 0;
  for (std::size_t j = 0; j < 2 * n; ++j) {
    const Limb x = t[j];
    t[j] = (x << 1) | top;
    top = x >> 63;
  }
  Limb c = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Wide p = Wide{a[i]} * a[i];
    Wide s = Wide{t[2 * i]} + lo(p) + c;
    t[2 * i] = lo(s);
    s = Wide{t[2 * i + 1]} + hi(p) + hi(s);
    t[2 * i + 1] = lo(s);
    c = hi(s);
  }
  Limb pending = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Limb cr = addmul_1(t + i, m, n, t[i] * minv);
    const Wide s = Wide{t[i + n]} + cr + pending;
    t[i + n] = lo(s);
    pending = hi(s);
  }
  sub_if_not_below(r, t + n, pending, m, n);
}

}  // namespace zc::limbs::adx
