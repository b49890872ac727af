// Montgomery exponentiation on AVX-512 IFMA. See mont_ifma.h.
//
// Numbers are held in L limbs of 52 bits, eight to a 512-bit vector (the
// lanes above L are zero), with L such that 52L >= 64n + 2: the product
// instructions multiply the low 52 bits of two lanes and add the low or the
// high 52 bits of the 104-bit product to a 64-bit lane, so an accumulator
// lane absorbs hundreds of products before it overflows.
//
// The product is "almost Montgomery" with R' = 2^(52L): for a, b < 2m it
// gives a result below 2m (4m <= R' makes that so), with no final
// subtraction; values stay in [0, 2m) through the whole exponentiation and
// only the way out reduces fully. Every step is constant-time: fixed loop
// counts, masked lane operations, no branch on a value.
#include "arith/mont_ifma.h"

#include <immintrin.h>

#include "arith/limbs.h"
#include "arith/mont_pow.h"
#include "base/cpu.h"
#include "base/secure.h"

#define ZC_IFMA_KERNEL __attribute__((target("avx512f,avx512ifma"), noinline))

// GCC 12 reports the deliberately undefined source operand inside its own
// AVX-512 intrinsics (_mm512_undefined_epi32) as uninitialised once they are
// inlined into a function with a target attribute.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace zc::mont::detail {
namespace {

using limbs::Wide;

constexpr Limb kMask52 = (Limb{1} << 52) - 1;

constexpr std::size_t limbs52(std::size_t n) { return ifma_lanes(n); }

// out[0..lanes) := the 52-bit limbs of x[0..n) (lanes beyond the value are 0).
void to52(Limb *out, std::size_t lanes, const Limb *x, std::size_t n) noexcept {
  for (std::size_t j = 0; j < lanes; ++j) {
    const std::size_t bit = 52 * j, w = bit / 64;
    const unsigned s = bit % 64;
    Limb v = w < n ? x[w] >> s : 0;
    if (s > 12 && w + 1 < n) v |= x[w + 1] << (64 - s);
    out[j] = v & kMask52;
  }
}

// out[0..n) := the value of the normalised 52-bit limbs z[0..L); the value
// must fit n limbs.
void from52(Limb *out, std::size_t n, const Limb *z, std::size_t L) noexcept {
  limbs::zero_n(out, n);
  for (std::size_t j = 0; j < L; ++j) {
    const std::size_t bit = 52 * j, w = bit / 64;
    const unsigned s = bit % 64;
    if (w < n) out[w] |= z[j] << s;
    if (s > 12 && w + 1 < n) out[w + 1] |= z[j] >> (64 - s);
  }
}

// The vector forms of to52 and of the table scan, for the exponentiation
// loop (they run once per window).

// Source limbs of the 52-bit lanes of vector v: lane l of vector v holds bits
// 416v + 52l and up, which start (416v mod 64 + 52l) / 64 limbs above limb
// floor(416v / 64), shifted by the rest; even and odd v differ.
struct LanePattern {
  long long index[8], shift[8];
};
constexpr LanePattern lane_pattern(unsigned odd) {
  LanePattern p{};
  for (unsigned l = 0; l < 8; ++l) {
    const unsigned rel = 32 * odd + 52 * l;
    p.index[l] = rel / 64;
    p.shift[l] = rel % 64;
  }
  return p;
}
constexpr LanePattern kLanes[2] = {lane_pattern(0), lane_pattern(1)};

// All ones in the lanes of x[first .. first + 8) below n.
inline __mmask8 limbs_below(std::size_t first, std::size_t n) noexcept {
  return first >= n ? 0 : n - first >= 8 ? 0xFF : static_cast<__mmask8>((1u << (n - first)) - 1);
}

// out[0..8NV) := the 52-bit limbs of x[0..n). Reads only x[0..n).
template <int NV>
ZC_IFMA_KERNEL void to52_vector(Limb *out, const Limb *x, std::size_t n) noexcept {
  const __m512i mask = _mm512_set1_epi64(static_cast<long long>(kMask52));
  for (int v = 0; v < NV; ++v) {
    const LanePattern &p = kLanes[v & 1];
    const std::size_t start = (416 * static_cast<std::size_t>(v)) / 64;
    const __m512i low = _mm512_maskz_loadu_epi64(limbs_below(start, n), x + start);
    const __m512i high = _mm512_maskz_loadu_epi64(limbs_below(start + 1, n), x + start + 1);
    const __m512i index = _mm512_loadu_si512(p.index), shift = _mm512_loadu_si512(p.shift);
    const __m512i lo_bits = _mm512_srlv_epi64(_mm512_permutexvar_epi64(index, low), shift);
    // A shift by 64 (for the lanes that start on a limb) gives 0.
    const __m512i hi_bits = _mm512_sllv_epi64(_mm512_permutexvar_epi64(index, high),
                                              _mm512_sub_epi64(_mm512_set1_epi64(64), shift));
    _mm512_store_si512(out + 8 * v, _mm512_and_si512(_mm512_or_si512(lo_bits, hi_bits), mask));
  }
}

// out[0..8NV) := the 52-bit limbs of entry `index` of a table of `count`
// entries of n limbs: every entry is loaded and the wanted one kept by mask.
template <int NV>
ZC_IFMA_KERNEL void select_to52(Limb *out, const Limb *table, std::size_t count, std::size_t n,
                                std::size_t index) noexcept {
  __m512i acc[NV];
  const std::size_t vectors = (n + 7) / 8;  // at most NV
  for (int v = 0; v < NV; ++v) acc[v] = _mm512_setzero_si512();
  for (std::size_t k = 0; k < count; ++k) {
    const __m512i take = _mm512_set1_epi64(static_cast<long long>(limbs::mask_eq(k, index)));
    const Limb *e = table + k * n;
    for (std::size_t v = 0; v < vectors; ++v) {
      const __m512i x = _mm512_maskz_loadu_epi64(limbs_below(8 * v, n), e + 8 * v);
      acc[v] = _mm512_ternarylogic_epi64(acc[v], x, take, 0xF8);  // acc | (x & take)
    }
  }
  alignas(64) Limb t[8 * NV];
  for (int v = 0; v < NV; ++v) _mm512_store_si512(t + 8 * v, acc[v]);
  to52_vector<NV>(out, t, n);
  limbs::wipe_n(t, 8 * NV);
}

// r := a * b / 2^(52L) mod m, almost: for a, b < 2m the result is below 2m,
// normalised to 52-bit lanes. r may be a or b.
//
// Row i adds a * b[i] and u * m, with u chosen so that lane 0 becomes a
// multiple of 2^52, then moves every lane down one place (the division by
// 2^52). The low halves of the products go to the lanes of their factors;
// the high halves, one lane up, are added through copies of a and m moved
// up one lane. The vectors carry lanes 1 and up; lane 0, which u depends on,
// is kept exactly in a scalar, and the next row's lane 0 is formed there
// from the vectors' lane 1 before this row's u reaches them, so the chain
// from one u to the next stays in scalar registers. Lane 0's carry is the
// part above 52 bits of z0 + lo(a0 b[i]), plus one unless its low 52 bits
// are zero (adding lo(m0 u) makes them zero). When L fills the vectors
// (Full), the high halves of the top lane have no lane above them in the
// vectors and come in through one more vector at the move.
template <int NV, bool Full>
ZC_IFMA_KERNEL void amm(Limb *r, const Limb *a, const Limb *b, const Limb *m, Limb k0,
                                          std::size_t L) noexcept {
  const __m512i zero = _mm512_setzero_si512();
  __m512i A[NV], M[NV], A1[NV], M1[NV], Z[NV];
  for (int v = 0; v < NV; ++v) {
    A[v] = _mm512_load_si512(a + 8 * v);
    M[v] = _mm512_load_si512(m + 8 * v);
    Z[v] = zero;
  }
  A1[0] = _mm512_alignr_epi64(A[0], zero, 7);
  M1[0] = _mm512_alignr_epi64(M[0], zero, 7);
  for (int v = 1; v < NV; ++v) {
    A1[v] = _mm512_alignr_epi64(A[v], A[v - 1], 7);
    M1[v] = _mm512_alignr_epi64(M[v], M[v - 1], 7);
  }
  const __m512i Atop = _mm512_alignr_epi64(zero, A[NV - 1], 7), Mtop = _mm512_alignr_epi64(zero, M[NV - 1], 7);
  const Limb a0 = a[0], m0 = m[0], m1 = m[1];
  Limb z0 = 0;
  for (std::size_t i = 0; i < L; ++i) {
    const Limb bi = b[i];
    const __m512i B = _mm512_set1_epi64(static_cast<long long>(bi));
    __m512i H[NV];
    for (int v = 0; v < NV; ++v) {
      Z[v] = _mm512_madd52lo_epu64(Z[v], A[v], B);
      H[v] = _mm512_madd52hi_epu64(zero, A1[v], B);
    }
    // Lane 1 with this row's b[i] terms, before its u terms.
    const __m128i low = _mm512_castsi512_si128(_mm512_add_epi64(Z[0], H[0]));
    const Limb base = static_cast<Limb>(_mm_extract_epi64(low, 1));
    const Limb x = z0 + ((a0 * bi) & kMask52);
    const Limb u = (x * k0) & kMask52;
    // One more unless the low 52 bits are zero, by an addition whose top
    // bit says so (the barrier keeps it from becoming a compare).
    const Limb carry = (x >> 52) + (limbs::opaque((x & kMask52) + kMask52) >> 52);
    const Limb m0u_high = static_cast<Limb>((Wide{m0} * u) >> 52);
    z0 = base + ((m1 * u) & kMask52) + m0u_high + carry;
    const __m512i U = _mm512_set1_epi64(static_cast<long long>(u));
    for (int v = 0; v < NV; ++v) {
      Z[v] = _mm512_madd52lo_epu64(Z[v], M[v], U);
      H[v] = _mm512_madd52hi_epu64(H[v], M1[v], U);
      Z[v] = _mm512_add_epi64(Z[v], H[v]);
    }
    __m512i top = zero;
    if constexpr (Full) top = _mm512_madd52hi_epu64(_mm512_madd52hi_epu64(zero, Atop, B), Mtop, U);
    for (int v = 0; v + 1 < NV; ++v) Z[v] = _mm512_alignr_epi64(Z[v + 1], Z[v], 1);
    Z[NV - 1] = _mm512_alignr_epi64(top, Z[NV - 1], 1);
  }
  Z[0] = _mm512_mask_mov_epi64(Z[0], 1, _mm512_set1_epi64(static_cast<long long>(z0)));
  // Normalise. Lanes hold up to about 61 bits: one pass moves every lane's
  // bits above 52 one lane up, leaving lanes of at most 2^52 - 1 + 2^12, so
  // what remains are single carries, which may ripple through lanes that
  // are exactly 2^52 - 1. Those are resolved all at once on lane bitmasks,
  // as in a carry-lookahead adder: lanes above 2^52 - 1 generate a carry,
  // lanes equal to it propagate one, and ((G << 1) + P) ^ P marks the lanes
  // that receive one.
  const __m512i mask = _mm512_set1_epi64(static_cast<long long>(kMask52));
  __m512i C[NV];
  for (int v = 0; v < NV; ++v) {
    C[v] = _mm512_srli_epi64(Z[v], 52);
    Z[v] = _mm512_and_si512(Z[v], mask);
  }
  for (int v = NV - 1; v > 0; --v) Z[v] = _mm512_add_epi64(Z[v], _mm512_alignr_epi64(C[v], C[v - 1], 7));
  Z[0] = _mm512_add_epi64(Z[0], _mm512_alignr_epi64(C[0], zero, 7));
  Wide G = 0, P = 0;
  for (int v = 0; v < NV; ++v) {
    G |= Wide{static_cast<std::uint8_t>(_mm512_cmpgt_epu64_mask(Z[v], mask))} << (8 * v);
    P |= Wide{static_cast<std::uint8_t>(_mm512_cmpeq_epu64_mask(Z[v], mask))} << (8 * v);
  }
  const Wide X = ((G << 1) + P) ^ P;
  const __m512i one = _mm512_set1_epi64(1);
  for (int v = 0; v < NV; ++v) {
    const auto k = static_cast<__mmask8>(static_cast<std::uint8_t>(X >> (8 * v)));
    Z[v] = _mm512_and_si512(_mm512_mask_add_epi64(Z[v], k, Z[v], one), mask);
    _mm512_store_si512(r + 8 * v, Z[v]);
  }
}

// The 52-bit domain of a context: values x held as x * 2^(52L) mod m in
// [0, 2m), table entries as fully reduced 64-bit limbs (n limbs each, so
// that the table of a 4096-bit modulus with a 4-bit window fits 8 KiB).
template <int NV>
class Ifma {
 public:
  struct Elem {
    alignas(64) Limb v[NV * 8];
  };
  static constexpr std::size_t kTableLimbs = kMaxTableLimbs;

  explicit Ifma(const Context &c) noexcept
      : c_(c), n_(c.size()), L_(limbs52(c.size())), full_(L_ == 8 * NV), k0_(c.minv() & kMask52) {
    to52(m52_, NV * 8, c.modulus(), n_);
  }
  ~Ifma() { zc::secure_wipe(m52_, sizeof m52_); }
  Ifma(const Ifma &) = delete;
  Ifma &operator=(const Ifma &) = delete;

  std::size_t packed_limbs() const noexcept { return n_; }

  // x := a * 2^(52L) mod m, by the 64-bit product with 2^(52L) * R mod m.
  [[gnu::noinline]] void to_domain(Elem &x, const Limb *a) const noexcept {
    Limb k[kMaxLimbs], y[kMaxLimbs];
    scale_factor(k);
    c_.mul(y, a, k);
    to52(x.v, NV * 8, y, n_);
    limbs::wipe_n(y, n_);
  }

  [[gnu::noinline]] void one(Elem &x) const noexcept {
    Limb k[kMaxLimbs], y[kMaxLimbs];
    scale_factor(k);
    c_.from_mont(y, k);  // 2^(52L) mod m
    to52(x.v, NV * 8, y, n_);
  }

  // r := x / 2^(52L) mod m: the product by 1 is at most m, and equals m only
  // when x is a multiple of m, so one masked subtraction finishes it.
  [[gnu::noinline]] void from_domain(Limb *r, const Elem &x) const noexcept {
    Elem unit = {};
    unit.v[0] = 1;
    Elem y;
    product(y, x, unit);
    Limb t[kMaxLimbs];
    from52(t, n_, y.v, L_);
    limbs::sub_if_not_below(r, t, 0, c_.modulus(), n_);
    limbs::wipe_n(t, n_);
    zc::secure_wipe(&y, sizeof y);
  }

  void mul(Elem &r, const Elem &a, const Elem &b) const noexcept { product(r, a, b); }
  void sqr(Elem &r, const Elem &a) const noexcept { product(r, a, a); }

  // A value below 2m takes n + 1 limbs; one masked subtraction brings it
  // below m, into n.
  [[gnu::noinline]] void pack(Limb *entry, const Elem &x) const noexcept {
    Limb t[kMaxLimbs + 1];
    from52(t, n_ + 1, x.v, L_);
    limbs::sub_if_not_below(entry, t, t[n_], c_.modulus(), n_);
    limbs::wipe_n(t, n_ + 1);
  }
  void unpack(Elem &x, const Limb *entry) const noexcept { to52_vector<NV>(x.v, entry, n_); }

  void select(Elem &x, const Limb *table, std::size_t count, std::size_t index) const noexcept {
    select_to52<NV>(x.v, table, count, n_, index);
  }

 private:
  // k := 2^(52L) * R mod m (R = 2^(64n)), the Montgomery form of 2^(52L):
  // R^2 mod m doubled 52L - 64n times, each doubling reduced by mask.
  void scale_factor(Limb *k) const noexcept {
    const Limb *m = c_.modulus();
    limbs::copy_n(k, c_.r2(), n_);
    Limb tmp[kMaxLimbs];
    for (std::size_t i = 0; i < 52 * L_ - 64 * n_; ++i) limbs::double_mod(k, m, n_, tmp);
    limbs::wipe_n(tmp, n_);
  }

  void product(Elem &r, const Elem &a, const Elem &b) const noexcept {
    if (full_) {
      amm<NV, true>(r.v, a.v, b.v, m52_, k0_, L_);
    } else {
      amm<NV, false>(r.v, a.v, b.v, m52_, k0_, L_);
    }
  }

  const Context &c_;
  std::size_t n_, L_;
  bool full_;  // L fills the vectors (public: it follows from n)
  Limb k0_;
  alignas(64) Limb m52_[NV * 8];
};

// Context::mul on IFMA: the almost-Montgomery product in the radix
// R' = 2^(52L) gives x = a b / R' (below 1.25m for a < 2^(64n), b < m), and
// a second one by the context's factor f = R' / R * R' mod m gives
// x f / R' = a b / R mod m, below 2m; one masked subtraction ends it.
template <int NV>
void mul_nv(const Context &c, Limb *r, const Limb *a, const Limb *b) noexcept {
  const std::size_t n = c.size(), L = limbs52(n);
  alignas(64) Limb a52[8 * NV], b52[8 * NV], m52[8 * NV], f52[8 * NV], x[8 * NV];
  to52_vector<NV>(a52, a, n);
  to52_vector<NV>(b52, b, n);
  to52_vector<NV>(m52, c.modulus(), n);
  to52_vector<NV>(f52, ContextAccess::ifma_factor(c), n);
  const Limb k0 = c.minv() & kMask52;
  if (L == 8 * NV) {
    amm<NV, true>(x, a52, b52, m52, k0, L);
    amm<NV, true>(x, x, f52, m52, k0, L);
  } else {
    amm<NV, false>(x, a52, b52, m52, k0, L);
    amm<NV, false>(x, x, f52, m52, k0, L);
  }
  Limb t[kMaxLimbs + 1];
  from52(t, n + 1, x, L);
  limbs::sub_if_not_below(r, t, t[n], c.modulus(), n);
  limbs::wipe_n(t, n + 1);
  limbs::wipe_n(a52, 8 * NV);
  limbs::wipe_n(b52, 8 * NV);
  limbs::wipe_n(x, 8 * NV);
}

template <int NV>
void pow_ct_nv(const Context &c, Limb *r, const Limb *a, const Limb *e, std::size_t el) noexcept {
  const Ifma<NV> d(c);
  pow_ct_generic(d, r, a, e, el);
}

template <int NV>
void pow_vartime_nv(const Context &c, Limb *r, const Limb *a, const Limb *e, std::size_t el) noexcept {
  const Ifma<NV> d(c);
  pow_vartime_generic(d, r, a, e, el);
}

using PowFn = void (*)(const Context &, Limb *, const Limb *, const Limb *, std::size_t) noexcept;

// By vector count, 2 (kIfmaMinLimbs = 10 limbs of 64 bits) to 10 (64 limbs).
constexpr int kMinVectors = 2;
static_assert((limbs52(kIfmaMinLimbs) + 7) / 8 == kMinVectors);
static_assert((limbs52(kIfmaMaxLimbs) + 7) / 8 == 10);
constexpr PowFn kPowCt[] = {pow_ct_nv<2>, pow_ct_nv<3>, pow_ct_nv<4>, pow_ct_nv<5>, pow_ct_nv<6>,
                            pow_ct_nv<7>, pow_ct_nv<8>, pow_ct_nv<9>, pow_ct_nv<10>};
constexpr PowFn kPowVartime[] = {pow_vartime_nv<2>, pow_vartime_nv<3>, pow_vartime_nv<4>,
                                 pow_vartime_nv<5>, pow_vartime_nv<6>, pow_vartime_nv<7>,
                                 pow_vartime_nv<8>, pow_vartime_nv<9>, pow_vartime_nv<10>};

using MulFn = void (*)(const Context &, Limb *, const Limb *, const Limb *) noexcept;
constexpr MulFn kMul[] = {mul_nv<2>, mul_nv<3>, mul_nv<4>, mul_nv<5>, mul_nv<6>,
                          mul_nv<7>, mul_nv<8>, mul_nv<9>, mul_nv<10>};

// The tables' index for the context's modulus.
std::size_t slot(const Context &c) noexcept { return (limbs52(c.size()) + 7) / 8 - kMinVectors; }

}  // namespace

bool ifma_usable() noexcept { return zc::cpu::has_all(zc::cpu::Feature::avx512f, zc::cpu::Feature::avx512ifma); }

void pow_ct_ifma(const Context &c, Limb *r, const Limb *a, const Limb *e, std::size_t el) noexcept {
  kPowCt[slot(c)](c, r, a, e, el);
}

void pow_vartime_ifma(const Context &c, Limb *r, const Limb *a, const Limb *e, std::size_t el) noexcept {
  kPowVartime[slot(c)](c, r, a, e, el);
}

void mul_ifma(const Context &c, Limb *r, const Limb *a, const Limb *b) noexcept { kMul[slot(c)](c, r, a, b); }

void sqr_ifma(const Context &c, Limb *r, const Limb *a) noexcept { kMul[slot(c)](c, r, a, a); }

}  // namespace zc::mont::detail
