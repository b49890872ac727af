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
    const Limb k1 = add_carry(t[i + n], c1, 0, &t[i + n]);
    t[i + n + 1] = k1 + add_carry(t[i + n], c2, 0, &t[i + n]);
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
  add_diagonal(t, a, n);
  Limb pending = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Limb cr = addmul_1(t + i, m, n, t[i] * minv);
    pending = add_carry(t[i + n], cr, pending, &t[i + n]);
  }
  sub_if_not_below(r, t + n, pending, m, n);
}

// ---- Fixed sizes -------------------------------------------------------------
// A Montgomery product of N limbs as a plain product (or square) of 2N limbs
// followed by the reduction of its low half, each a run of unrolled rows in
// one asm block. A row keeps a window of N limbs in registers w0..w(N-1):
// once the bottom limb of the window is final (stored, for the products) its
// register becomes the new top, which receives the last high half and the
// last carry. The names rotate by one per row, so nothing moves between
// rows. Every row starts with XOR, which clears CF and OF for the two
// chains; MOV leaves the flags alone. The blocks use N + 5 registers, which
// frame-pointer builds (14 free) can give at N = 8.

namespace {

// t[0..2N) := a * b. The blocks of product and square are volatile: their
// results are in memory only. b's address comes from memory, one load per
// row, to leave a register free.
template <std::size_t N>
void product(Limb *t, const Limb *a, const Limb *b) noexcept;
// t[0..2N) := a^2: first the cross products a[i] * a[j], i < j (row i takes
// a[i] times the limbs above it only), then one pass that doubles them on
// the CF chain (ADCX x, x) and adds the squares a[i]^2 on the OF chain.
template <std::size_t N>
void square(Limb *t, const Limb *a) noexcept;
// r := t / 2^(64N) mod m for t < m * 2^(64N): w = t mod 2^(64N) reduced row
// by row (w := (w + u * m) / 2^64, u chosen to clear the low limb; at most m
// after N rows), plus t / 2^(64N), which leaves a value V below 2m; then
// D = V - m, whose borrow less the carry out of V makes the mask (all ones
// when V < m), and r = D ^ ((D ^ V) & mask) with V kept in t[0..N). No
// branch: the mask is formed and applied inside the block. t is left zero
// (plain stores: a REP STOS wipe costs as much as a row here).
template <std::size_t N>
void reduce(Limb *r, Limb *t, const Limb *m, Limb minv) noexcept;

// product<N>, square<N> and reduce<N> for N = 7 and 8, written by
// gen_mont_adx.py at build time.
#include "mont_adx_fixed.inc"

}  // namespace

template <std::size_t N>
void mont_mul_fixed(Limb *r, const Limb *a, const Limb *b, const Limb *m, Limb minv) noexcept {
  Limb t[2 * N];
  product<N>(t, a, b);
  reduce<N>(r, t, m, minv);
}

template <std::size_t N>
void mont_sqr_fixed(Limb *r, const Limb *a, const Limb *m, Limb minv) noexcept {
  Limb t[2 * N];
  square<N>(t, a);
  reduce<N>(r, t, m, minv);
}

template void mont_mul_fixed<7>(Limb *, const Limb *, const Limb *, const Limb *, Limb) noexcept;
template void mont_mul_fixed<8>(Limb *, const Limb *, const Limb *, const Limb *, Limb) noexcept;
template void mont_sqr_fixed<7>(Limb *, const Limb *, const Limb *, Limb) noexcept;
template void mont_sqr_fixed<8>(Limb *, const Limb *, const Limb *, Limb) noexcept;

}  // namespace zc::limbs::adx
