// Division and reduction of the integer library: long division, the
// classical remainder, remainders by powers of two, the word-serial
// Montgomery product, and Barrett reduction with its constant.
//
// Every working number lives on the stack; nothing is allocated.
#include "arith/bigint_div.h"

#include <algorithm>
#include <cstring>

namespace zc::bignum {
namespace {

using Wide = unsigned __int128;

// x[0..n] -= q * y[0..n), x[n] taking the high part; returns true when the
// difference went below zero (x then holds it modulo 2^(32*(n+1))).
bool submul_words(Word *x, const Word *y, std::uint32_t n, Word q) noexcept {
  std::uint64_t carry = 0, borrow = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint64_t p = std::uint64_t{y[i]} * q + carry;
    carry = p >> 32;
    const std::uint64_t d = std::uint64_t{x[i]} - static_cast<Word>(p) - borrow;
    x[i] = static_cast<Word>(d);
    borrow = d >> 63;
  }
  const std::uint64_t d = std::uint64_t{x[n]} - carry - borrow;
  x[n] = static_cast<Word>(d);
  return (d >> 63) != 0;
}

// The core of the long division, in place. xs[0..nx] holds the dividend
// shifted left by s bits (nx + 1 words, the top one possibly 0), ys[0..t)
// the divisor shifted by the same s, so that its top bit is set. Writes the
// nx - t + 1 quotient words to q and leaves the shifted remainder in
// xs[0..t) (the words above are zero).
void divide_normalised(Word *xs, std::uint32_t nx, const Word *ys, std::uint32_t t, Word *q) noexcept {
  std::fill(q, q + (nx - t + 1), Word{0});
  const std::uint32_t n = xs[nx] != 0 ? nx + 1 : nx;
  // The top quotient word. With the divisor's top bit set it is 0 or 1, and
  // it is 0 whenever the shift made the dividend grow a word.
  if (n == nx) {
    const std::uint32_t j = nx - t;
    while (compare_words(xs + j, t, ys, t) >= 0) {
      ++q[j];
      sub_words(xs + j, xs + j, t, ys, t);
    }
  }
  const Word y1 = ys[t - 1];
  const Word y2 = t >= 2 ? ys[t - 2] : 0;  // a missing divisor word counts as 0
  const std::uint64_t ytop = (std::uint64_t{y1} << 32) | y2;
  // Invariant: before step i the running remainder is below ys * b^(i-t+1),
  // so its top word xs[i] is at most y1 and the quotient word fits 32 bits.
  for (std::uint32_t i = n; i-- > t;) {
    const std::uint32_t j = i - t;
    const Word xi = xs[i], xi1 = xs[i - 1];
    const Word xi2 = i >= 2 ? xs[i - 2] : 0;  // a missing dividend word counts as 0
    Word qhat = xi == y1 ? 0xFFFFFFFFu : static_cast<Word>(((std::uint64_t{xi} << 32) | xi1) / y1);
    // The estimate is never too small. Checking it against the top three
    // words of the remainder and the top two of the divisor (96-bit
    // values) leaves it at most one too large.
    Wide p = Wide{qhat} * ytop;
    const Wide top3 = (Wide{xi} << 64) | (Wide{xi1} << 32) | xi2;
    while (p > top3) {
      --qhat;
      p -= ytop;
    }
    if (submul_words(xs + j, ys, t, qhat)) {
      // Still one too large: add the divisor back once.
      xs[i] += add_words(xs + j, xs + j, t, ys, t);
      --qhat;
    }
    q[j] = qhat;
  }
}

// Loads the divisor y[0..ny) shifted so that its top bit is set; returns the
// shift.
unsigned load_divisor(const Word *y, std::uint32_t ny, Word *ys) noexcept {
  const unsigned s = static_cast<unsigned>(__builtin_clz(y[ny - 1]));
  std::memcpy(ys, y, std::size_t{ny} * sizeof(Word));
  if (s != 0) shift_up_bits(ys, ny, s);
  return s;
}

// Remainder words of x[0..nx) by y[0..ny) (both significant, nx >= ny >= 1)
// into r[0..ny); q, when not null, gets the nx - ny + 1 quotient words.
template <std::uint32_t N>
[[gnu::noinline]] void divmod_small(const Word *x, std::uint32_t nx, const Word *y, std::uint32_t ny, Word *q,
                                    Word *r) noexcept {
  Word xs[N + 1], ys[N], qw[N];
  divmod_words(x, nx, y, ny, q != nullptr ? q : qw, r, xs, ys);
}

// r[0..k) := x[0..lx) mod m[0..k) for x < b^(2k) by one Barrett step (HAC
// 14.42) with mu = floor(b^(2k) / m) of lmu words. For such x the estimate
// q3 falls short of the quotient by at most 2, so at most two subtractions
// finish the job; should more be needed (only with an mu that is not that
// constant), the remainder comes from long division instead, so the work
// stays bounded whatever mu holds.
template <std::uint32_t N>
void barrett_step(const Word *x, std::uint32_t lx, const Word *m, std::uint32_t k, const Word *mu, std::uint32_t lmu,
                  Word *r) noexcept {
  // q1 = floor(x / b^(k-1)); q2 = q1 * mu; q3 = floor(q2 / b^(k+1)), of
  // which only the low k + 1 words enter r2 below.
  const std::uint32_t lq1 = lx > k - 1 ? lx - (k - 1) : 0;
  Word q2[2 * N];
  std::uint32_t lq2 = 0;
  if (lq1 != 0 && lmu != 0) lq2 = mul_words<N>(q2, 2 * N, x + (k - 1), lq1, mu, lmu);
  const std::uint32_t lq3 = significant_length(q2 + (k + 1), lq2 > k + 1 ? std::min(lq2 - (k + 1), k + 1) : 0);
  // r2 = (q3 * m) mod b^(k+1); r1 = x mod b^(k+1).
  Word r2[N + 1] = {};
  if (lq3 != 0) mul_words<N>(r2, k + 1, q2 + (k + 1), lq3, m, k);
  Word r1[N + 1] = {};
  std::memcpy(r1, x, std::size_t{std::min(lx, k + 1)} * sizeof(Word));
  // r = r1 - r2, plus b^(k+1) when negative: the subtraction modulo
  // b^(k+1) gives exactly that.
  sub_words(r, r1, k + 1, r2, k + 1);
  for (int round = 0; round < 2; ++round) {
    if (compare_words(r, significant_length(r, k + 1), m, k) < 0) return;
    sub_words(r, r, k + 1, m, k);
  }
  if (compare_words(r, significant_length(r, k + 1), m, k) < 0) return;
  Word rem[N];
  if (compare_words(x, lx, m, k) < 0) {
    std::fill(r, r + k, Word{0});
    std::memcpy(r, x, std::size_t{lx} * sizeof(Word));
  } else {
    divmod_small<N>(x, lx, m, k, nullptr, rem);
    std::memcpy(r, rem, std::size_t{k} * sizeof(Word));
  }
}

}  // namespace

void divmod_words(const Word *x, std::uint32_t nx, const Word *y, std::uint32_t ny, Word *q, Word *r, Word *xs,
                  Word *ys) noexcept {
  const unsigned s = load_divisor(y, ny, ys);
  std::memcpy(xs, x, std::size_t{nx} * sizeof(Word));
  xs[nx] = s != 0 ? shift_up_bits(xs, nx, s) : 0;
  divide_normalised(xs, nx, ys, ny, q);
  std::memcpy(r, xs, std::size_t{ny} * sizeof(Word));
  if (s != 0) shift_down_bits(r, ny, s);
}

template <std::uint32_t MaxWords>
void pow2_divmod(std::uint32_t e, const Word *y, std::uint32_t ny, Word *q, Word *r) noexcept {
  Word xs[2 * MaxWords + 4], ys[MaxWords], qw[2 * MaxWords + 3];
  const unsigned s = load_divisor(y, ny, ys);
  std::fill(xs, xs + e + 2, Word{0});
  xs[e] = Word{1} << s;
  divide_normalised(xs, e + 1, ys, ny, q != nullptr ? q : qw);
  std::memcpy(r, xs, std::size_t{ny} * sizeof(Word));
  if (s != 0) shift_down_bits(r, ny, s);
}

template void pow2_divmod<INTBASE32_WORDS>(std::uint32_t, const Word *, std::uint32_t, Word *, Word *) noexcept;
template void pow2_divmod<INTBASE32ECC_WORDS>(std::uint32_t, const Word *, std::uint32_t, Word *, Word *) noexcept;

template <WordRecord R>
std::int32_t divide(const R &x, const R &y, R *q, R *r) noexcept {
  constexpr std::uint32_t N = capacity<R>;
  const std::uint32_t ny = real_length(y);
  if (ny == 0) return ZC_ERR_DIVISION_BY_ZERO;
  const std::uint32_t nx = real_length(x);
  if (compare_words(x.tab, nx, y.tab, ny) < 0) {
    // r first: q may be the record x.
    if (r != nullptr) copy(x, *r);
    if (q != nullptr && q != r) finish(*q, 0, false);
    return 0;
  }
  Word qw[N], rw[N];
  divmod_small<N>(x.tab, nx, y.tab, ny, qw, rw);
  if (q != nullptr) {
    std::memcpy(q->tab, qw, std::size_t{nx - ny + 1} * sizeof(Word));
    finish(*q, nx - ny + 1, false);
  }
  if (r != nullptr) {
    std::memcpy(r->tab, rw, std::size_t{ny} * sizeof(Word));
    const std::uint32_t len = significant_length(rw, ny);
    // An exact division ends on the zero of a signed subtraction, which
    // carries the sign flag.
    finish(*r, len, len == 0);
  }
  return 0;
}

template <WordRecord R>
std::int32_t classical_modulo(const R &a, const R &b, R &res) noexcept {
  constexpr std::uint32_t N = capacity<R>;
  const std::uint32_t la = real_length(a), lb = real_length(b);
  if (lb == 0) {
    memset_zero(res);
    return ZC_ERR_DIVISION_BY_ZERO;
  }
  // A zero carrying the sign flag is not negative.
  if (!(a.negative && la != 0)) {
    if (compare_words(a.tab, la, b.tab, lb) < 0) {
      copy(a, res);
      return 0;
    }
    return divide(a, b, static_cast<R *>(nullptr), &res);
  }
  // Negative a: |b| - (|a| mod |b|), or 0 when b divides a.
  Word rem[N] = {};
  std::uint32_t lr = la;
  if (compare_words(a.tab, la, b.tab, lb) < 0) {
    std::memcpy(rem, a.tab, std::size_t{la} * sizeof(Word));
  } else {
    divmod_small<N>(a.tab, la, b.tab, lb, nullptr, rem);
    lr = significant_length(rem, lb);
  }
  if (lr == 0) {
    finish(res, 0, false);
    return 0;
  }
  sub_words(res.tab, b.tab, lb, rem, lr);
  finish(res, lb, false);
  return 0;
}

template <WordRecord R>
void modulo_pow2(const R &a, std::uint32_t exp2, R &b) noexcept {
  const std::uint32_t la = stored_length(a);
  const std::uint32_t w = exp2 / 32, e = exp2 % 32;
  const std::uint32_t keep = std::min(w, la);
  const bool partial = e != 0 && w < la;
  const Word top = partial ? a.tab[w] & ((Word{1} << e) - 1) : 0;
  if (&a != &b) std::memcpy(b.tab, a.tab, std::size_t{keep} * sizeof(Word));
  std::uint32_t n = keep;
  if (partial) {
    b.tab[w] = top;
    n = w + 1;
  }
  finish(b, n, false);
}

template <WordRecord R>
void montgomery_word_serial(const R &x, const R &y, const R &m, std::uint64_t mprime, R &z) noexcept {
  constexpr std::uint32_t N = capacity<R>;
  const std::uint32_t n = real_length(m), ny = real_length(y), lx = stored_length(x);
  // A stays below max(y, m) + m, so max(n, ny) + 1 words hold it between
  // steps and one more word holds each sum.
  const std::uint32_t w = std::max(n, ny) + 1;
  Word acc[N + 2] = {};
  const Word mp = static_cast<Word>(mprime);
  const Word y0 = y.tab[0];
  for (std::uint32_t i = 0; i < n; ++i) {
    const Word xi = i < lx ? x.tab[i] : 0;
    const Word u = (acc[0] + xi * y0) * mp;
    Wide carry = 0;
    for (std::uint32_t j = 0; j < w; ++j) {
      const Word yj = j < ny ? y.tab[j] : 0;
      const Word mj = j < n ? m.tab[j] : 0;
      const Wide s = Wide{acc[j]} + std::uint64_t{xi} * yj + std::uint64_t{u} * mj + carry;
      acc[j] = static_cast<Word>(s);
      carry = s >> 32;
    }
    acc[w] += static_cast<Word>(carry);
    // The low word is now 0: divide by b.
    std::memmove(acc, acc + 1, std::size_t{w} * sizeof(Word));
    acc[w] = 0;
  }
  std::uint32_t len = significant_length(acc, w);
  if (compare_words(acc, len, m.tab, n) >= 0) {
    sub_words(acc, acc, len, m.tab, n);
    len = significant_length(acc, len);
  }
  len = std::min(len, N);
  std::memcpy(z.tab, acc, std::size_t{len} * sizeof(Word));
  finish(z, len, false);
}

template <WordRecord R>
std::int32_t barrett_mu(const R &mod, R &mu) noexcept {
  constexpr std::uint32_t N = capacity<R>;
  const std::uint32_t k = real_length(mod);
  if (k == 0) return ZC_ERR_DIVISION_BY_ZERO;
  // b^(2k) has 2k + 1 words and must fit the record.
  if (2 * k + 1 > N) return ZC_ERR_BARRETT_TOO_LONG;
  Word q[N], r[N];
  pow2_divmod<N>(2 * k, mod.tab, k, q, r);
  std::memcpy(mu.tab, q, std::size_t{k + 2} * sizeof(Word));
  finish(mu, k + 2, false);
  return 0;
}

template <WordRecord R>
std::int32_t barrett_reduce(const R &x, const R &m, const R &mu, R &res) noexcept {
  constexpr std::uint32_t N = capacity<R>;
  if (compare(x, m) < 0) {
    copy(x, res);
    return 0;
  }
  const std::uint32_t k = real_length(m);
  if (k == 0) return ZC_ERR_BARRETT_TOO_LONG;
  const std::uint32_t lx = real_length(x);
  if (lx / 2 > k) return ZC_ERR_BARRETT_TOO_LONG;
  const std::uint32_t lmu = real_length(mu);
  Word r[N + 1];
  if (lx <= 2 * k) {
    barrett_step<N>(x.tab, lx, m.tab, k, mu.tab, lmu, r);
  } else {
    // 2k + 1 words: one step beyond the bound of a single Barrett step.
    // Reduce the top 2k words first, then the k + 1 words made of that
    // remainder and the low word; both inputs are below b^(2k).
    Word top[N + 1], mid[N + 1];
    barrett_step<N>(x.tab + 1, lx - 1, m.tab, k, mu.tab, lmu, top);
    mid[0] = x.tab[0];
    std::memcpy(mid + 1, top, std::size_t{k} * sizeof(Word));
    barrett_step<N>(mid, significant_length(mid, k + 1), m.tab, k, mu.tab, lmu, r);
  }
  std::memcpy(res.tab, r, std::size_t{k} * sizeof(Word));
  const std::uint32_t len = significant_length(r, k);
  // A zero result is the zero of a signed subtraction.
  finish(res, len, len == 0);
  return 0;
}

#define ZC_INSTANTIATE_DIV(R)                                                                            \
  template std::int32_t divide<R>(const R &, const R &, R *, R *) noexcept;                              \
  template std::int32_t classical_modulo<R>(const R &, const R &, R &) noexcept;                         \
  template void modulo_pow2<R>(const R &, std::uint32_t, R &) noexcept;                                  \
  template void montgomery_word_serial<R>(const R &, const R &, const R &, std::uint64_t, R &) noexcept; \
  template std::int32_t barrett_mu<R>(const R &, R &) noexcept;                                          \
  template std::int32_t barrett_reduce<R>(const R &, const R &, const R &, R &) noexcept;

ZC_INSTANTIATE_DIV(intbase32)
ZC_INSTANTIATE_DIV(intbase32ecc)

#undef ZC_INSTANTIATE_DIV

}  // namespace zc::bignum
