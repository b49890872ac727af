// Montgomery product and square on 64-bit limbs, and the fixed-length
// products of the Barrett-based exponentiation. See bigint_mont.h.
#include "arith/bigint_mont.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace zc::bignum::mont {
namespace {

using Wide = unsigned __int128;

inline Limb lo(Wide x) noexcept { return static_cast<Limb>(x); }
inline Limb hi(Wide x) noexcept { return static_cast<Limb>(x >> 64); }

// ---- Row kernel: r[0..n) += a[0..n) * b, returning the carry limb --------

inline Limb addmul_row_portable(Limb *r, const Limb *a, std::size_t n, Limb b) noexcept {
  Limb c = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const Wide s = Wide{a[j]} * b + r[j] + c;
    r[j] = lo(s);
    c = hi(s);
  }
  return c;
}

#if defined(__x86_64__)
// The same with MULX and two carry chains (ADCX adds the low halves, ADOX
// the high half of the previous product), four limbs per round; the loop
// counter moves with LEA and ends on JRCXZ, which leave both flags alone.
inline Limb addmul_row_adx(Limb *r, const Limb *a, std::size_t n, Limb b) noexcept {
  const std::size_t head = n & 3;
  Limb carry = addmul_row_portable(r, a, head, b);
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

bool cpu_has_adx() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("adx");
}

const bool kCpuHasAdx = cpu_has_adx();
#else
constexpr bool kCpuHasAdx = false;
inline Limb addmul_row_adx(Limb *r, const Limb *a, std::size_t n, Limb b) noexcept {
  return addmul_row_portable(r, a, n, b);
}
#endif

template <bool Adx>
inline Limb addmul_row(Limb *r, const Limb *a, std::size_t n, Limb b) noexcept {
  if constexpr (Adx) {
    return addmul_row_adx(r, a, n, b);
  } else {
    return addmul_row_portable(r, a, n, b);
  }
}

// r := t - m when t (n limbs plus the top limb `top`, 0 or 1) is at least m,
// else t; both are formed and the result chosen by mask.
inline void final_subtract(Limb *r, const Limb *t, Limb top, const Limb *m, std::size_t n) noexcept {
  Limb d[kMaxLimbs];
  Limb borrow = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const Wide s = Wide{t[j]} - m[j] - borrow;
    d[j] = lo(s);
    borrow = hi(s) & 1;
  }
  // t >= m exactly when the top limb is set or the subtraction did not borrow.
  const Limb take = mask_from_bit(top | (borrow ^ 1));
  for (std::size_t j = 0; j < n; ++j) r[j] = zc::ct_select(take, d[j], t[j]);
}

template <bool Adx>
void mul_impl(Limb *r, const Limb *a, const Limb *b, const Limb *m, Limb minv, std::size_t n) noexcept {
  Limb t[2 * kMaxLimbs + 1];
  std::fill(t, t + 2 * n + 1, Limb{0});
  for (std::size_t i = 0; i < n; ++i) {
    const Limb c1 = addmul_row<Adx>(t + i, a, n, b[i]);
    const Limb c2 = addmul_row<Adx>(t + i, m, n, t[i] * minv);
    const Wide s = Wide{t[i + n]} + c1 + c2;
    t[i + n] = lo(s);
    t[i + n + 1] = hi(s);
  }
  final_subtract(r, t + n, t[2 * n], m, n);
}

// Montgomery square: each cross product once, doubled, plus the diagonal,
// then n reduction rows.
template <bool Adx>
void sqr_impl(Limb *r, const Limb *a, const Limb *m, Limb minv, std::size_t n) noexcept {
  Limb t[2 * kMaxLimbs];
  std::fill(t, t + 2 * n, Limb{0});
  for (std::size_t i = 0; i + 1 < n; ++i) t[i + n] = addmul_row<Adx>(t + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
  Limb carry = 0;
  for (std::size_t j = 0; j < 2 * n; ++j) {
    const Limb x = t[j];
    t[j] = (x << 1) | carry;
    carry = x >> 63;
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
  // Reduction: row i adds u*m so that limb i becomes 0; its carry, with
  // the carry pending from the row before, goes into limb i + n.
  Limb top = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Limb c = addmul_row<Adx>(t + i, m, n, t[i] * minv);
    const Wide s = Wide{t[i + n]} + c + top;
    t[i + n] = lo(s);
    top = hi(s);
  }
  final_subtract(r, t + n, top, m, n);
}

template <bool Adx>
void mul_low_impl(Limb *r, std::size_t nr, const Limb *a, std::size_t na, const Limb *b, std::size_t nb) noexcept {
  std::fill(r, r + nr, Limb{0});
  for (std::size_t i = 0; i < na && i < nr; ++i) {
    const std::size_t len = std::min(nb, nr - i);
    const Limb c = addmul_row<Adx>(r + i, b, len, a[i]);
    if (i + len < nr) r[i + len] = c;
  }
}

// Whether the kernels use MULX, ADCX and ADOX: detected once, switched off
// by tests to run the portable path on the same machine.
std::atomic<bool> use_adx{kCpuHasAdx};

}  // namespace

bool use_cpu_features(bool enable) noexcept {
  use_adx.store(enable && kCpuHasAdx, std::memory_order_relaxed);
  return kCpuHasAdx;
}

void mul(Limb *r, const Limb *a, const Limb *b, const Limb *m, Limb minv, std::size_t n) noexcept {
  if (use_adx.load(std::memory_order_relaxed)) {
    mul_impl<true>(r, a, b, m, minv, n);
  } else {
    mul_impl<false>(r, a, b, m, minv, n);
  }
}

void sqr(Limb *r, const Limb *a, const Limb *m, Limb minv, std::size_t n) noexcept {
  if (use_adx.load(std::memory_order_relaxed)) {
    sqr_impl<true>(r, a, m, minv, n);
  } else {
    sqr_impl<false>(r, a, m, minv, n);
  }
}

void mul_plain(Limb *r, const Limb *a, std::size_t na, const Limb *b, std::size_t nb) noexcept {
  mul_low(r, na + nb, a, na, b, nb);
}

void mul_low(Limb *r, std::size_t nr, const Limb *a, std::size_t na, const Limb *b, std::size_t nb) noexcept {
  if (use_adx.load(std::memory_order_relaxed)) {
    mul_low_impl<true>(r, nr, a, na, b, nb);
  } else {
    mul_low_impl<false>(r, nr, a, na, b, nb);
  }
}

void sub_if_not_below(Limb *r, const Limb *m, std::size_t n) noexcept {
  Limb d[kMaxLimbs + 1];
  Limb borrow = 0;
  for (std::size_t j = 0; j <= n; ++j) {
    const Wide s = Wide{r[j]} - (j < n ? m[j] : 0) - borrow;
    d[j] = lo(s);
    borrow = hi(s) & 1;
  }
  const Limb take = mask_from_bit(borrow ^ 1);
  for (std::size_t j = 0; j <= n; ++j) r[j] = zc::ct_select(take, d[j], r[j]);
}

}  // namespace zc::bignum::mont
