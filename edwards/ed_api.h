// The word-array entry points of both edwards units, written once over the
// unit's traits: the number functions on W 32-bit words, the point
// functions on 3 or 4 such numbers, and the point encodings. Each unit's
// .cpp file instantiates them behind its C names.
//
// Inside, numbers become field elements of ed_curves.h (64-bit limbs, a
// dedicated reduction) and points the extended points of ed_group.h; the
// results are those of the word-serial definitions, written back as words.
#ifndef ZC_EDWARDS_ED_API_H
#define ZC_EDWARDS_ED_API_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/error_codes.h"
#include "base/secure.h"
#include "edwards/ed_group.h"
#include "edwards/ed_tables.h"

namespace zc::edwards {

template <std::size_t W, std::size_t N>
constexpr std::array<std::uint32_t, W> words_of(const std::array<Limb, N> &v) {
  std::array<std::uint32_t, W> w{};
  for (std::size_t i = 0; i < 2 * N && i < W; ++i) w[i] = static_cast<std::uint32_t>(v[i / 2] >> (32 * (i % 2)));
  return w;
}

struct Unit448 {
  using C = Ed448;
  static constexpr std::size_t W = 29;
  static constexpr std::size_t kUsed = 14;  // words in use of p and of l
  static constexpr std::size_t kCoords = 3;
  static constexpr std::size_t kUnderlined = 15;
  static constexpr unsigned kSignBit = 455;  // bits 448..454 of an encoding are ignored
  static constexpr std::size_t kDigits = 112;
  static constexpr bool kReduceBeforeRecoding = false;
  static constexpr bool kHasMprime = false;
  static constexpr std::int32_t kTooLong = ZC_ERR_ED448_FIELD_TOO_LONG;
  static constexpr std::int32_t kNull = ZC_ERR_ED448_NULL;
  static constexpr std::int32_t kNotReduced = ZC_ERR_ED448_NOT_REDUCED;
  static constexpr std::int32_t kZZero = ZC_ERR_ED448_Z_ZERO;
  static constexpr std::int32_t kEqualPoints = 0;  // the edwards448 addition also doubles
  static constexpr std::int32_t kNotSquare = ZC_ERR_ED448_NOT_SQUARE;
  static constexpr std::int32_t kBadSignature = ZC_ERR_ED448_BAD_SIGNATURE;
  static constexpr std::int32_t kNotOnCurve = ZC_ERR_ED448_NOT_ON_CURVE;
  static constexpr std::int32_t kSubUnderflow = ZC_ERR_ED448_SUBTRACTION_UNDERFLOW;
  static constexpr std::int32_t kDecrementZero = ZC_ERR_ED448_DECREMENT_ZERO;
  static constexpr std::int32_t kMprime = 0;
};

struct Unit511187 {
  using C = Ed511187;
  static constexpr std::size_t W = 32;
  static constexpr std::size_t kUsed = 16;
  static constexpr std::size_t kCoords = 4;
  static constexpr std::size_t kUnderlined = 16;
  static constexpr unsigned kSignBit = 511;
  static constexpr std::size_t kDigits = 128;
  static constexpr bool kReduceBeforeRecoding = true;
  static constexpr bool kHasMprime = true;
  static constexpr std::int32_t kTooLong = ZC_ERR_ED511187_FIELD_TOO_LONG;
  static constexpr std::int32_t kNull = ZC_ERR_ED511187_NULL;
  static constexpr std::int32_t kNotReduced = ZC_ERR_ED511187_NOT_REDUCED;
  static constexpr std::int32_t kZZero = ZC_ERR_ED511187_Z_ZERO;
  static constexpr std::int32_t kEqualPoints = ZC_ERR_ED511187_EQUAL_POINTS;
  static constexpr std::int32_t kNotSquare = ZC_ERR_ED511187_NOT_SQUARE;
  static constexpr std::int32_t kBadSignature = ZC_ERR_ED511187_BAD_SIGNATURE;
  static constexpr std::int32_t kNotOnCurve = ZC_ERR_ED511187_NOT_ON_CURVE;
  static constexpr std::int32_t kSubUnderflow = ZC_ERR_ED511187_SUBTRACTION_UNDERFLOW;
  static constexpr std::int32_t kDecrementZero = ZC_ERR_ED511187_DECREMENT_ZERO;
  static constexpr std::int32_t kMprime = ZC_ERR_ED511187_MONTGOMERY_MPRIME;
};

template <class U>
struct Api {
  using C = typename U::C;
  using F = typename C::F;
  using Fe = typename C::Fe;
  using Sc = typename C::Sc;
  using G = Group<C>;
  using Point = Ext<C>;
  using u32 = std::uint32_t;
  static constexpr std::size_t W = U::W;
  static constexpr std::size_t N = F::N;  // limbs of a field element (2N = kUsed words)
  static constexpr std::size_t kWideLimbs = (W + 1) / 2;
  static_assert(2 * N == U::kUsed);

  static constexpr std::array<u32, W> kP = words_of<W>(F::p);
  static constexpr std::array<u32, W> kL = words_of<W>(Sc::p);

  // ---- Word helpers -------------------------------------------------------
  // The numbers may be secret (a scalar, a nonce, a coordinate of a shared
  // point), so the helpers the arithmetic uses are constant time: borrows
  // come from the carry flag and verdicts are masks made by the shared
  // helpers. A verdict turns into a branch only through told(), at the
  // point where it becomes the caller's to know. cmp() and bits() are
  // VARTIME: they answer Comparison, Equality and Numberbits, and size the
  // public modulus of montgomery().

  // A verdict the caller is told (an error code it receives): public from
  // here, so it may be branched on.
  static bool told(Limb mask) noexcept {
    ct_declassify(&mask, sizeof mask);
    return mask != 0;
  }
  // The borrow out of a - b over W words: 1 when a < b. CT.
  static u32 borrow_of(const u32 *a, const u32 *b) noexcept {
    u32 borrow = 0, unused;
    for (std::size_t i = 0; i < W; ++i) borrow = ct_sub_borrow(a[i], b[i], borrow, &unused);
    return borrow;
  }
  // All ones when a > p. CT.
  static u32 above_p(const u32 *a) noexcept { return ct_mask_bit(borrow_of(kP.data(), a)); }
  // All ones when a is zero. CT.
  static u32 zero_mask(const u32 *a) noexcept {
    u32 acc = 0;
    for (std::size_t i = 0; i < W; ++i) acc |= a[i];
    return ct_mask_zero(acc);
  }
  static int cmp(const u32 *a, const u32 *b) noexcept {
    for (std::size_t i = W; i-- > 0;)
      if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
    return 0;
  }
  static std::size_t bits(const u32 *a) noexcept {
    for (std::size_t i = W; i-- > 0;)
      if (a[i] != 0) return 32 * i + 32 - static_cast<std::size_t>(__builtin_clz(a[i]));
    return 0;
  }
  // The low `words` words of a as limbs (words beyond are zero).
  static void to_limbs(Limb *out, std::size_t limbs, const u32 *a, std::size_t words) noexcept {
    for (std::size_t i = 0; i < limbs; ++i) {
      const Limb lo = 2 * i < words ? a[2 * i] : 0;
      const Limb hi = 2 * i + 1 < words ? a[2 * i + 1] : 0;
      out[i] = lo | (hi << 32);
    }
  }
  static void from_limbs(u32 *out, std::size_t words, const Limb *v, std::size_t limbs) noexcept {
    for (std::size_t i = 0; i < words; ++i) out[i] = i / 2 < limbs ? static_cast<u32>(v[i / 2] >> (32 * (i % 2))) : 0;
  }

  // A coordinate as a field element, with a mask that is all ones when it
  // lies at or below p (p itself is 0). Constant time: the coordinates of a
  // secret point (a shared point before its encoding) pass through here.
  static Limb load_mask(Fe &out, const u32 *a) noexcept {
    const Limb within = limbs::mask_bit(borrow_of(kP.data(), a) ^ 1);
    Limb v[N];
    to_limbs(v, N, a, 2 * N);
    out = F::from_limbs(v);
    return within;
  }
  // The same, for a coordinate whose refusal the caller is told (-x04).
  static bool load(Fe &out, const u32 *a) noexcept { return told(load_mask(out, a)); }
  static void store(u32 *out, const Fe &v) noexcept {
    Limb t[N];
    F::to_limbs(t, v);
    from_limbs(out, W, t, N);
  }

  // ---- Numbers ------------------------------------------------------------

  static std::int32_t testbit(const u32 *a, u32 pos) noexcept {
    if (pos >= 32 * W) return 0;
    return static_cast<std::int32_t>((a[pos / 32] >> (pos % 32)) & 1);
  }
  static std::int32_t memset0(u32 *a) noexcept {
    std::memset(a, 0, W * sizeof(u32));
    return 0;
  }
  static std::int32_t numberbits(const u32 *a) noexcept { return static_cast<std::int32_t>(bits(a)); }
  static std::int32_t equality(const u32 *a, const u32 *b) noexcept { return cmp(a, b) == 0 ? 1 : 0; }
  static std::int32_t comparison(const u32 *a, const u32 *b) noexcept { return cmp(a, b); }
  static void copy(const u32 *a, u32 *b) noexcept { std::memmove(b, a, W * sizeof(u32)); }
  static std::int32_t equalzero(const u32 *a) noexcept { return static_cast<std::int32_t>(zero_mask(a) & 1); }
  static std::int32_t equalone(const u32 *a) noexcept {
    u32 acc = a[0] ^ 1;
    for (std::size_t i = 1; i < W; ++i) acc |= a[i];
    return static_cast<std::int32_t>(ct_mask_zero(acc) & 1);
  }
  // a - b, formed whole before the verdict a < b (the borrow out) is read.
  static std::int32_t subtraction(const u32 *a, const u32 *b, u32 *res) noexcept {
    u32 r[W];
    u32 borrow = 0;
    for (std::size_t i = 0; i < W; ++i) borrow = ct_sub_borrow(a[i], b[i], borrow, &r[i]);
    if (told(ct_mask_bit(borrow))) return U::kSubUnderflow;
    std::memcpy(res, r, sizeof r);
    return 0;
  }
  static void add(const u32 *a, const u32 *b, u32 *res) noexcept {
    u32 r[W];
    u32 c = 0;
    for (std::size_t i = 0; i < W; ++i) c = ct_add_carry(a[i], b[i], c, &r[i]);
    std::memcpy(res, r, sizeof r);
  }
  // The exact product of two values at most p (it fits in W words). A
  // 32-bit product plus two words fits in 64 bits, so its high half is the
  // carry without a test.
  static std::int32_t mult(const u32 *a, const u32 *b, u32 *res) noexcept {
    if (told(above_p(a) | above_p(b))) return U::kNotReduced;
    u32 r[2 * W] = {};
    for (std::size_t i = 0; i < U::kUsed; ++i) {
      std::uint64_t c = 0;
      for (std::size_t j = 0; j < U::kUsed; ++j) {
        const std::uint64_t s = std::uint64_t{a[i]} * b[j] + r[i + j] + c;
        r[i + j] = static_cast<u32>(s);
        c = s >> 32;
      }
      r[i + U::kUsed] = static_cast<u32>(c);
    }
    std::memcpy(res, r, W * sizeof(u32));
    return 0;
  }
  static std::int32_t moduloq(u32 *a) noexcept {
    Limb v[kWideLimbs];
    to_limbs(v, kWideLimbs, a, W);
    store(a, F::from_wide(v, kWideLimbs));
    secure_wipe(v, sizeof v);
    return 0;
  }
  static void truncate(u32 *a, u32 new_length) noexcept {
    for (std::size_t i = new_length; i < W; ++i) a[i] = 0;
  }
  static std::int32_t add_small(u32 *a, u32 k) noexcept {
    u32 r[W];
    u32 c = ct_add_carry(a[0], k, 0u, &r[0]);
    for (std::size_t i = 1; i < W; ++i) c = ct_add_carry(a[i], 0u, c, &r[i]);
    if (told(ct_mask_bit(c))) return U::kTooLong;
    std::memcpy(a, r, sizeof r);
    return 0;
  }
  // a - 1 over all W words (no early exit at the first non-zero word).
  static std::int32_t decrement(u32 *a) noexcept {
    if (told(zero_mask(a))) return U::kDecrementZero;
    u32 borrow = 1;
    for (std::size_t i = 0; i < W; ++i) borrow = ct_sub_borrow(a[i], 0u, borrow, &a[i]);
    return 0;
  }
  static std::int32_t bittoone(u32 *a, u32 pos) noexcept {
    if (pos / 32 >= W - 1) return U::kTooLong;
    a[pos / 32] |= u32{1} << (pos % 32);
    return 0;
  }
  static std::int32_t bittozero(u32 *a, u32 pos) noexcept {
    if (pos / 32 >= W) return U::kTooLong;
    a[pos / 32] &= ~(u32{1} << (pos % 32));
    return 0;
  }
  // Shifts toward word 0 (divisions) and toward the top (multiplications).
  static void shift_down_bits(u32 *a, unsigned r) noexcept {
    if (r == 0) return;
    for (std::size_t i = 0; i < W; ++i) a[i] = (a[i] >> r) | (i + 1 < W ? a[i + 1] << (32 - r) : 0);
  }
  static void shift_up_bits(u32 *a, unsigned r) noexcept {
    if (r == 0) return;
    for (std::size_t i = W; i-- > 0;) a[i] = (a[i] << r) | (i > 0 ? a[i - 1] >> (32 - r) : 0);
  }
  static void leftshiftonebit(u32 *a) noexcept { shift_down_bits(a, 1); }
  static std::int32_t rightshiftonebit(u32 *a) noexcept {
    if ((a[W - 1] >> 31) != 0) return U::kTooLong;
    shift_up_bits(a, 1);
    return 0;
  }
  static void leftshiftbase(u32 *a, u32 shift) noexcept {
    for (std::size_t i = 0; i < W; ++i) a[i] = std::uint64_t{i} + shift < W ? a[i + shift] : 0;
  }
  static std::int32_t rightshiftbase(u32 *a, u32 shift) noexcept {
    const std::uint64_t n = (bits(a) + 31) / 32;
    if (n + shift > W - 1) return U::kTooLong;
    for (std::size_t i = W; i-- > 0;) a[i] = i >= shift ? a[i - shift] : 0;
    return 0;
  }
  static void leftshiftnbit(u32 *a, u32 nb_bits) noexcept {
    if (nb_bits >= 32) leftshiftbase(a, nb_bits / 32);
    shift_down_bits(a, nb_bits % 32);
  }
  static std::int32_t rightshiftnbit(u32 *a, u32 nb_bits) noexcept {
    if (nb_bits >= 32) {
      const std::int32_t e = rightshiftbase(a, nb_bits / 32);
      if (e != 0) return e;
    }
    const unsigned r = nb_bits % 32;
    if (r != 0 && (a[W - 1] >> (32 - r)) != 0) return U::kTooLong;
    shift_up_bits(a, r);
    return 0;
  }

  // HAC 14.36 over the words in use of m: A := (A + x_i y + u m) / 2^32 per
  // word of x, then one conditional subtraction, made by mask. The products
  // refuse an operand above p, as the unit's multiplication does. x and y
  // may be secret; m (its length included) and m' are public.
  static std::int32_t montgomery(const u32 *x, const u32 *y, const u32 *m, std::uint64_t mprime, u32 *res) noexcept {
    const u32 mp = static_cast<u32>(mprime);
    if constexpr (U::kHasMprime) {
      if (static_cast<u32>(m[0] * mp) != 0xFFFFFFFFu) return U::kMprime;
    }
    const std::size_t n = (bits(m) + 31) / 32;
    if (n > 0 && told(above_p(y) | above_p(m))) return U::kNotReduced;
    u32 A[W + 2] = {};
    for (std::size_t i = 0; i < n; ++i) {
      const u32 u = static_cast<u32>((A[0] + std::uint64_t{x[i]} * y[0]) * mp);
      std::uint64_t c1 = 0, c2 = 0;
      for (std::size_t j = 0; j < W + 2; ++j) {
        const std::uint64_t yj = j < W ? y[j] : 0, mj = j < W ? m[j] : 0;
        const std::uint64_t s1 = std::uint64_t{x[i]} * yj + A[j] + c1;
        c1 = s1 >> 32;
        const std::uint64_t s2 = std::uint64_t{u} * mj + static_cast<u32>(s1) + c2;
        c2 = s2 >> 32;
        A[j] = static_cast<u32>(s2);
      }
      for (std::size_t j = 0; j + 1 < W + 2; ++j) A[j] = A[j + 1];
      A[W + 1] = 0;
    }
    // The sums of the word-serial form are W words wide: drop what lies above.
    A[W] = A[W + 1] = 0;
    u32 D[W];
    u32 borrow = 0;
    for (std::size_t i = 0; i < W; ++i) borrow = ct_sub_borrow(A[i], m[i], borrow, &D[i]);
    const u32 below = ct_mask_bit(borrow);  // A < m: A stays
    for (std::size_t i = 0; i < W; ++i) res[i] = ct_select(below, A[i], D[i]);
    return 0;
  }

  // a^(p-2) mod p of the low kUsed words of a (the words the word-serial
  // Montgomery inversion reads); 0 for 0, 1 for 1.
  static std::int32_t inversion(const u32 *a, u32 *res) noexcept {
    Limb v[N];
    to_limbs(v, N, a, U::kUsed);
    const Fe r = C::invert(F::from_limbs(v));
    store(res, r);
    return 0;
  }

  // a := a mod l (constant time).
  static std::int32_t modulol(u32 *a) noexcept {
    Limb v[kWideLimbs];
    to_limbs(v, kWideLimbs, a, W);
    const typename Sc::Fe r = Sc::from_wide(v, kWideLimbs);
    Limb t[Sc::N];
    Sc::to_limbs(t, r);
    from_limbs(a, W, t, Sc::N);
    secure_wipe(v, sizeof v);
    secure_wipe(t, sizeof t);
    return 0;
  }

  static void modulopower2(const u32 *a, u32 exp2, u32 *res) noexcept {
    u32 r[W];
    for (std::size_t i = 0; i < W; ++i) {
      if (i < exp2 / 32) r[i] = a[i];
      else if (i == exp2 / 32) r[i] = (exp2 % 32) == 0 ? 0 : a[i] & ((u32{1} << (exp2 % 32)) - 1);
      else r[i] = 0;
    }
    std::memcpy(res, r, sizeof r);
  }

  // Signed radix-16 recoding of the words in use: a word carries out 1 when
  // it exceeds 0x77777777, which leaves its signed value v = w + carry in -
  // 2^32 carry out in [-0x88888888, 0x77777778]. Splitting v into halves,
  // quarters and nibbles, every part kept in [-0x88.., 0x77..] by moving 1
  // into the part above, puts each nibble but the top one in [-8, 7]; those
  // are unique, so they are v's balanced nibbles, taken here from the bottom
  // one at a time, and the top nibble is what remains (8 for a word
  // 0x77777777 with a carry in).
  //
  // The scalar is secret: the carry out is a borrow, each digit four bits
  // moved down by 8, each step an exact shift. Nothing compares or branches.
  static std::int32_t rbase32(u32 *r, std::int32_t *res) noexcept {
    if constexpr (U::kReduceBeforeRecoding) {
      const std::int32_t e = modulol(r);
      if (e != 0) return e;
    }
    u32 carry = 0;
    for (std::size_t k = 0; k < U::kUsed; ++k) {
      u32 unused;
      const u32 out = ct_sub_borrow(0x77777777u, r[k], 0u, &unused);  // w > 0x77777777
      std::int64_t v = std::int64_t{r[k]} + carry - (std::int64_t{out} << 32);
      carry = out;
      for (std::size_t i = 0; i < 7; ++i) {
        const std::int64_t d = ((v + 8) & 15) - 8;  // in [-8, 7], congruent to v mod 16
        res[8 * k + i] = static_cast<std::int32_t>(d);
        v = (v - d) >> 4;  // exact: v - d is a multiple of 16
      }
      res[8 * k + 7] = static_cast<std::int32_t>(v);
    }
    return 0;
  }

  // ---- Points ---------------------------------------------------------------

  using Words = u32[W];

  // The coordinates as field elements; false when one lies above p (the
  // refusal the caller is told). The functions that do not read T
  // (doubling, comparison, the curve test) load X, Y and Z only.
  static bool load_point(Fe (&c)[U::kCoords], const Words *P, std::size_t count = U::kCoords) noexcept {
    for (std::size_t i = 0; i < U::kCoords; ++i) c[i] = F::zero();
    for (std::size_t i = 0; i < count; ++i)
      if (!load(c[i], P[i])) return false;
    return true;
  }
  // The extended point of P's X, Y, Z (T recomputed): (XZ, YZ, Z^2, XY).
  static Point extended(const Fe (&c)[U::kCoords]) noexcept {
    return {F::mul(c[0], c[2]), F::mul(c[1], c[2]), F::sqr(c[2]), F::mul(c[0], c[1])};
  }
  static void store_point(Words *out, const Point &P) noexcept {
    store(out[0], P.X);
    store(out[1], P.Y);
    store(out[2], P.Z);
    if constexpr (U::kCoords == 4) store(out[3], P.T);
  }

  static std::int32_t doubling(const Words *P1, Words *P3) noexcept {
    Fe c[U::kCoords];
    if (!load_point(c, P1, 3)) return U::kNotReduced;
    if constexpr (U::kCoords == 3) {
      // The projective addition formulas with both operands P1.
      const Fe A = F::sqr(c[2]);
      const Fe B = F::sqr(A);
      const Fe Cx = F::sqr(c[0]);
      const Fe D = F::sqr(c[1]);
      const Fe E = F::mul(F::mul(C::d, Cx), D);
      const Fe Fv = F::sub(B, E);
      const Fe Gv = F::add(B, E);
      const Fe H = F::sqr(F::add(c[0], c[1]));
      store(P3[0], F::mul(F::mul(A, Fv), F::sub(F::sub(H, Cx), D)));
      store(P3[1], F::mul(F::mul(A, Gv), F::sub(D, Cx)));
      store(P3[2], F::mul(Fv, Gv));
    } else {
      store_point(P3, G::dbl(Point{c[0], c[1], c[2], c[3]}));
    }
    return 0;
  }

  static std::int32_t addpoints(const Words *P1, const Words *P2, Words *P3) noexcept {
    // Each refusal is a code the caller is told.
    if (told(zero_mask(P1[2]) | zero_mask(P2[2]))) return U::kZZero;
    Fe a[U::kCoords], b[U::kCoords];
    if (!load_point(a, P1) || !load_point(b, P2)) return U::kNotReduced;
    if (told(F::is_zero_mask(a[2]) | F::is_zero_mask(b[2]))) return U::kZZero;
    if constexpr (U::kCoords == 3) {
      const Fe A = F::mul(a[2], b[2]);
      const Fe B = F::sqr(A);
      const Fe Cx = F::mul(a[0], b[0]);
      const Fe D = F::mul(a[1], b[1]);
      const Fe E = F::mul(F::mul(C::d, Cx), D);
      const Fe Fv = F::sub(B, E);
      const Fe Gv = F::add(B, E);
      const Fe H = F::mul(F::add(a[0], a[1]), F::add(b[0], b[1]));
      store(P3[0], F::mul(F::mul(A, Fv), F::sub(F::sub(H, Cx), D)));
      store(P3[1], F::mul(F::mul(A, Gv), F::sub(D, Cx)));
      store(P3[2], F::mul(Fv, Gv));
    } else {
      // The dedicated addition, which cannot double.
      if (told(equal_mask(a, b))) return U::kEqualPoints;
      const Fe A = F::mul(F::sub(a[1], a[0]), F::add(b[1], b[0]));
      const Fe B = F::mul(F::add(a[1], a[0]), F::sub(b[1], b[0]));
      const Fe Cc = G::twice(F::mul(a[2], b[3]));
      const Fe D = G::twice(F::mul(a[3], b[2]));
      const Fe E = F::add(D, Cc);
      const Fe Fv = F::sub(B, A);
      const Fe Gv = F::add(B, A);
      const Fe H = F::sub(D, Cc);
      store(P3[0], F::mul(E, Fv));
      store(P3[1], F::mul(Gv, H));
      store(P3[2], F::mul(Fv, Gv));
      store(P3[3], F::mul(E, H));
    }
    return 0;
  }

  // All ones when the two points are the same projective point.
  static Limb equal_mask(const Fe (&a)[U::kCoords], const Fe (&b)[U::kCoords]) noexcept {
    return F::eq_mask(F::mul(a[0], b[2]), F::mul(b[0], a[2])) & F::eq_mask(F::mul(a[1], b[2]), F::mul(b[1], a[2]));
  }

  static std::int32_t equalitypoint(const Words *A, const Words *B) noexcept {
    Fe a[U::kCoords], b[U::kCoords];
    if (!load_point(a, A, 3) || !load_point(b, B, 3)) return U::kNotReduced;
    return static_cast<std::int32_t>(equal_mask(a, b) & 1);
  }

  static std::int32_t verifpointincurve(const Words *P) noexcept {
    Fe c[U::kCoords];
    if (!load_point(c, P, 3)) return U::kNotReduced;
    const Fe z = C::invert(c[2]);
    const Fe x2 = F::sqr(F::mul(c[0], z));
    const Fe y2 = F::sqr(F::mul(c[1], z));
    const Fe left = C::kA == 1 ? F::add(x2, y2) : F::sub(y2, x2);
    const Fe right = F::add(F::one(), F::mul(C::d, F::mul(x2, y2)));
    return static_cast<std::int32_t>(~F::eq_mask(left, right) & static_cast<u32>(U::kNotOnCurve));
  }

  // a := a mod l; its canonical little-endian bytes into s.
  static void reduce_scalar(u32 *a, std::uint8_t (&s)[C::kScalarBytes]) noexcept {
    modulol(a);
    for (std::size_t i = 0; i < C::kScalarBytes; ++i) s[i] = static_cast<std::uint8_t>(a[i / 4] >> (8 * (i % 4)));
  }

  static std::int32_t scalarmultiplicationbase(u32 *a, Words *res) noexcept {
    std::uint8_t s[C::kScalarBytes];
    reduce_scalar(a, s);
    Point R = G::mul_base_ct(s);
    store_point(res, R);
    secure_wipe(s, sizeof s);
    secure_wipe_object(R);
    return 0;
  }

  static std::int32_t scalarmultiplicationpoint(u32 *a, const Words *A, Words *res) noexcept {
    std::uint8_t s[C::kScalarBytes];
    reduce_scalar(a, s);
    Fe c[U::kCoords];
    std::int32_t bad = 0;
    if (!load_point(c, A)) bad = U::kNotReduced;
    else if (told(F::is_zero_mask(c[2]))) bad = U::kZZero;
    if (bad != 0) {
      // A zero scalar gives the neutral point before A is looked at. Whether
      // the reduced scalar is zero is what the caller is told here (the code
      // or the neutral point), so it becomes public at this point.
      if (!told(zero_mask(a))) {
        secure_wipe(s, sizeof s);
        return bad;
      }
      store_point(res, G::identity());
      return 0;
    }
    Point R = G::mul_ct(s, extended(c));
    store_point(res, R);
    secure_wipe(s, sizeof s);
    secure_wipe_object(R);
    return 0;
  }

  // ---- Encodings ------------------------------------------------------------

  // The affine y with the least significant bit of x in the bit above the
  // field bits; kUnderlined words.
  static void underlined_of_affine(u32 *UA, const Fe &x, const Fe &y) noexcept {
    Limb t[N];
    F::to_limbs(t, y);
    from_limbs(UA, U::kUnderlined, t, N);
    F::to_limbs(t, x);
    UA[U::kSignBit / 32] |= static_cast<u32>(t[0] & 1) << (U::kSignBit % 32);
  }
  static void underlined_of(u32 *UA, const Point &P) noexcept {
    Fe x, y;
    G::to_affine(x, y, P);
    underlined_of_affine(UA, x, y);
  }
  // The encodings of two points with one inversion (1/(Z1 Z2) times Z2 and Z1).
  static void underlined_of_pair(u32 *UA1, const Point &P1, u32 *UA2, const Point &P2) noexcept {
    const Fe zi = C::invert(F::mul(P1.Z, P2.Z));
    const Fe z1 = F::mul(zi, P2.Z);
    const Fe z2 = F::mul(zi, P1.Z);
    underlined_of_affine(UA1, F::mul(P1.X, z1), F::mul(P1.Y, z1));
    underlined_of_affine(UA2, F::mul(P2.X, z2), F::mul(P2.Y, z2));
  }

  // Without a branch on the coordinates: the point may be secret. X, Y and
  // Z are read (T takes no part); one above p gives the code and an
  // all-zero UA.
  static std::int32_t to_underlined(const Words *A, u32 *UA) noexcept {
    Fe c[3];
    Limb valid = ~Limb{0};
    for (std::size_t i = 0; i < 3; ++i) valid &= load_mask(c[i], A[i]);
    underlined_of(UA, Point{c[0], c[1], c[2], F::zero()});
    const auto keep = static_cast<u32>(valid);
    for (std::size_t i = 0; i < U::kUnderlined; ++i) UA[i] &= keep;
    // The code is the caller's to know: public from here.
    auto code = static_cast<std::int32_t>(~keep & static_cast<u32>(U::kNotReduced));
    ct_declassify(&code, sizeof code);
    return code;
  }

  // The point of an encoding; writes A only on success.
  static std::int32_t decode(const u32 *UA, Point &A) noexcept {
    constexpr unsigned sign_bit = U::kSignBit;
    u32 yw[W] = {};
    std::memcpy(yw, UA, U::kUsed * sizeof(u32));
    if constexpr (U::kSignBit / 32 < U::kUsed) yw[U::kSignBit / 32] &= ~(u32{1} << (U::kSignBit % 32));
    const Limb sign = (UA[sign_bit / 32] >> (sign_bit % 32)) & 1;
    Fe y;
    if (!load(y, yw)) return U::kNotReduced;
    if (F::is_zero_mask(y) != 0) return U::kDecrementZero;
    const Fe y2 = F::sqr(y);
    Fe u, v;
    if constexpr (C::kA == 1) {
      u = F::sub(F::one(), y2);
      v = F::sub(F::one(), F::mul(C::d, y2));
    } else {
      u = F::sub(y2, F::one());
      v = F::add(F::mul(C::d, y2), F::one());
    }
    Fe x;
    if (!C::sqrt_ratio(x, u, v)) return U::kNotSquare;
    Limb xl[N];
    F::to_limbs(xl, x);
    if ((xl[0] & 1) != sign) x = F::neg(x);
    A = G::from_affine(x, y);
    return 0;
  }

  static std::int32_t from_underlined(const u32 *UA, Words *A) noexcept {
    Point P;
    const std::int32_t e = decode(UA, P);
    if (e != 0) return e;
    store_point(A, P);
    return 0;
  }

  // 1 when X (reduced mod p) is a non-zero square.
  static std::int32_t quadraticresidue(const u32 *X) noexcept {
    Limb v[kWideLimbs];
    to_limbs(v, kWideLimbs, X, W);
    return static_cast<std::int32_t>(F::eq_mask(C::legendre(F::from_wide(v, kWideLimbs)), F::one()) & 1);
  }
};

}  // namespace zc::edwards

// The C entry points of the number and point functions of one unit (all but
// Montgomery and rBase32, whose shapes differ between the units).
#define ZC_EDWARDS_ENTRY_POINTS(S, U, W, PT)                                                                      \
  int32_t Testbit_##S(const uint32_t a[W], uint32_t pos) { return ::zc::edwards::Api<U>::testbit(a, pos); }       \
  int32_t Memset_##S(uint32_t a[W]) { return ::zc::edwards::Api<U>::memset0(a); }                                \
  int32_t Numberbits_##S(const uint32_t a[W]) { return ::zc::edwards::Api<U>::numberbits(a); }                   \
  int32_t Equality_##S(const uint32_t a[W], const uint32_t b[W]) { return ::zc::edwards::Api<U>::equality(a, b); } \
  int32_t Comparison_##S(const uint32_t a[W], const uint32_t b[W]) {                                             \
    return ::zc::edwards::Api<U>::comparison(a, b);                                                              \
  }                                                                                                              \
  void Copy_##S(const uint32_t a[W], uint32_t b[W]) { ::zc::edwards::Api<U>::copy(a, b); }                       \
  int32_t Equalzero_##S(const uint32_t a[W]) { return ::zc::edwards::Api<U>::equalzero(a); }                     \
  int32_t Equalone_##S(const uint32_t a[W]) { return ::zc::edwards::Api<U>::equalone(a); }                       \
  int32_t Subtraction_##S(const uint32_t a[W], const uint32_t b[W], uint32_t res[W]) {                           \
    return ::zc::edwards::Api<U>::subtraction(a, b, res);                                                        \
  }                                                                                                              \
  void Add_##S(const uint32_t a[W], const uint32_t b[W], uint32_t res[W]) { ::zc::edwards::Api<U>::add(a, b, res); } \
  int32_t Mult_##S(const uint32_t a[W], const uint32_t b[W], uint32_t res[W]) {                                  \
    return ::zc::edwards::Api<U>::mult(a, b, res);                                                               \
  }                                                                                                              \
  int32_t Moduloq_##S(uint32_t a[W]) { return ::zc::edwards::Api<U>::moduloq(a); }                               \
  void Truncate_##S(uint32_t a[W], uint32_t new_length) { ::zc::edwards::Api<U>::truncate(a, new_length); }      \
  int32_t Increment_##S(uint32_t a[W]) { return ::zc::edwards::Api<U>::add_small(a, 1); }                        \
  int32_t PlusTwo_##S(uint32_t a[W]) { return ::zc::edwards::Api<U>::add_small(a, 2); }                          \
  int32_t Decrement_##S(uint32_t a[W]) { return ::zc::edwards::Api<U>::decrement(a); }                           \
  int32_t Bittoone_##S(uint32_t a[W], uint32_t pos) { return ::zc::edwards::Api<U>::bittoone(a, pos); }          \
  int32_t Bittozero_##S(uint32_t a[W], uint32_t pos) { return ::zc::edwards::Api<U>::bittozero(a, pos); }        \
  void Leftshiftonebit_##S(uint32_t a[W]) { ::zc::edwards::Api<U>::leftshiftonebit(a); }                         \
  int32_t Rightshiftonebit_##S(uint32_t a[W]) { return ::zc::edwards::Api<U>::rightshiftonebit(a); }             \
  void Leftshiftbase_##S(uint32_t a[W], uint32_t shift) { ::zc::edwards::Api<U>::leftshiftbase(a, shift); }      \
  int32_t Rightshiftbase_##S(uint32_t a[W], uint32_t shift) { return ::zc::edwards::Api<U>::rightshiftbase(a, shift); } \
  void Leftshiftnbit_##S(uint32_t a[W], uint32_t nb_bits) { ::zc::edwards::Api<U>::leftshiftnbit(a, nb_bits); }  \
  int32_t Rightshiftnbit_##S(uint32_t a[W], uint32_t nb_bits) {                                                  \
    return ::zc::edwards::Api<U>::rightshiftnbit(a, nb_bits);                                                    \
  }                                                                                                              \
  int32_t Inversion_##S(const uint32_t a[W], uint32_t res[W]) { return ::zc::edwards::Api<U>::inversion(a, res); } \
  int32_t Modulol_##S(uint32_t a[W]) { return ::zc::edwards::Api<U>::modulol(a); }                               \
  void ModuloPower2_##S(const uint32_t a[W], uint32_t exp2, uint32_t res[W]) {                                   \
    ::zc::edwards::Api<U>::modulopower2(a, exp2, res);                                                           \
  }                                                                                                              \
  int32_t Doubling_##S(const PT P1, PT P3) { return ::zc::edwards::Api<U>::doubling(P1, P3); }                   \
  int32_t AddPoints_##S(const PT P1, const PT P2, PT P3) { return ::zc::edwards::Api<U>::addpoints(P1, P2, P3); } \
  int32_t EqualityPoint_##S(const PT A, const PT B) { return ::zc::edwards::Api<U>::equalitypoint(A, B); }      \
  int32_t VerifPointInCurve_##S(const PT P) { return ::zc::edwards::Api<U>::verifpointincurve(P); }             \
  int32_t ScalarMultiplicationBase_##S(uint32_t a[W], PT res) {                                                  \
    return ::zc::edwards::Api<U>::scalarmultiplicationbase(a, res);                                              \
  }                                                                                                              \
  int32_t ScalarMultiplicationPoint_##S(uint32_t a[W], const PT A, PT res) {                                     \
    return ::zc::edwards::Api<U>::scalarmultiplicationpoint(a, A, res);                                          \
  }

#endif
