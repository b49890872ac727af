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

#define ZC_IFMA_TARGET __attribute__((target("avx512f,avx512ifma")))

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

// 52-bit limbs for a modulus of n 64-bit limbs.
constexpr std::size_t limbs52(std::size_t n) { return (64 * n + 2 + 51) / 52; }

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
ZC_IFMA_TARGET [[gnu::noinline]] void amm(Limb *r, const Limb *a, const Limb *b, const Limb *m, Limb k0,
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
    const Limb carry = (x >> 52) + (((x & kMask52) + kMask52) >> 52);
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
  void unpack(Elem &x, const Limb *entry) const noexcept { to52(x.v, NV * 8, entry, n_); }

  [[gnu::noinline]] void select(Elem &x, const Limb *table, std::size_t count, std::size_t index) const noexcept {
    Limb t[kMaxLimbs];
    limbs::select_entry(t, table, count, n_, index);
    to52(x.v, NV * 8, t, n_);
    limbs::wipe_n(t, n_);
  }

 private:
  // k := 2^(52L) * R mod m (R = 2^(64n)), the Montgomery form of 2^(52L):
  // R^2 mod m doubled 52L - 64n times, each doubling reduced by mask.
  void scale_factor(Limb *k) const noexcept {
    const Limb *m = c_.modulus();
    limbs::copy_n(k, c_.r2(), n_);
    for (std::size_t i = 0; i < 52 * L_ - 64 * n_; ++i) {
      const Limb top = limbs::shl_n(k, k, n_, 1);
      limbs::sub_if_not_below(k, k, top, m, n_);
    }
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

// By vector count, 2 (8 limbs of 64 bits) to 10 (64 limbs).
constexpr PowFn kPowCt[] = {pow_ct_nv<2>, pow_ct_nv<3>, pow_ct_nv<4>, pow_ct_nv<5>, pow_ct_nv<6>,
                            pow_ct_nv<7>, pow_ct_nv<8>, pow_ct_nv<9>, pow_ct_nv<10>};
constexpr PowFn kPowVartime[] = {pow_vartime_nv<2>, pow_vartime_nv<3>, pow_vartime_nv<4>,
                                 pow_vartime_nv<5>, pow_vartime_nv<6>, pow_vartime_nv<7>,
                                 pow_vartime_nv<8>, pow_vartime_nv<9>, pow_vartime_nv<10>};
static_assert((limbs52(kIfmaMinLimbs) + 7) / 8 == 2 && (limbs52(kIfmaMaxLimbs) + 7) / 8 == 10);

std::size_t vectors(const Context &c) noexcept { return (limbs52(c.size()) + 7) / 8; }

}  // namespace

bool ifma_usable() noexcept { return zc::cpu::has_all(zc::cpu::Feature::avx512f, zc::cpu::Feature::avx512ifma); }

void pow_ct_ifma(const Context &c, Limb *r, const Limb *a, const Limb *e, std::size_t el) noexcept {
  kPowCt[vectors(c) - 2](c, r, a, e, el);
}

void pow_vartime_ifma(const Context &c, Limb *r, const Limb *a, const Limb *e, std::size_t el) noexcept {
  kPowVartime[vectors(c) - 2](c, r, a, e, el);
}

}  // namespace zc::mont::detail
