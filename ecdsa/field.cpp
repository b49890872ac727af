// Numbers of W 32-bit words: the curve constants, the word helpers and the
// arithmetic modulo p and modulo n of each curve.
//
// Additions and subtractions work on the words directly, so that their
// range checks and their one-subtraction reduction behave exactly as
// documented in primesign.h. Reductions, products, square roots and
// inverses hand the value to the 64-bit field arithmetic of fast.h, whose
// results are the canonical residues; reduction modulo n goes through the
// integer library's Barrett reduction with the stored constant mu.
#include <cstring>

#include "arith/limbmath.h"
#include "base/secure.h"
#include "ecdsa/fast.h"
#include "ecdsa/primesign.h"
#include "ecdsa/words.h"

namespace zc::ecdsa {

namespace {

// Significant words of a `size`-word number.
std::uint32_t significant_words(const Word *a, std::uint32_t size) noexcept {
  while (size != 0 && a[size - 1] == 0) --size;
  return size;
}

// Counts the bits of the number: 32 for each significant word below the top one, plus the width of
// the top word. The zero case returns before __builtin_clz, which needs a non-zero argument. For
// example, words {5, 1} give 32·1 + 32 − 31 = 33.
std::int32_t bit_length(const Word *a, std::uint32_t size) noexcept {
  const std::uint32_t s = significant_words(a, size);
  if (s == 0) return 0;
  return static_cast<std::int32_t>(32 * (s - 1) + 32 - __builtin_clz(a[s - 1]));
}

// Packs 32-bit words into 64-bit limbs, two words per limb with the lower-indexed word in the low
// half. For example, {a0, a1, a2} gives limb0 = a1·2^32 + a0 and limb1 = a2. Limbs past `words`
// stay zero, and `words` must not exceed 2N.
template <std::size_t N>
std::array<Limb, N> to_limbs(const Word *a, std::size_t words) noexcept {
  std::array<Limb, N> r{};
  for (std::size_t i = 0; i < words; ++i) r[i / 2] |= Limb{a[i]} << (32 * (i % 2));
  return r;
}

// Writes exactly W words, the low half of each limb first. On P-521, W = 17 and N = 9, so the high
// half of limb 8 is dropped; it is zero for any value below 2^521.
template <std::size_t W, std::size_t N>
void from_limbs(const std::array<Limb, N> &l, Word *out) noexcept {
  for (std::size_t i = 0; i < W; ++i) out[i] = static_cast<Word>(l[i / 2] >> (32 * (i % 2)));
}

}  // namespace

// Inputs may be anything up to and including m. Their sum is below 2m + 1, so one conditional
// subtraction of m brings it to at most m. The sum is kept in W + 1 words so that the carry is
// compared too.
template <class C, bool kOrder>
int ModOps<C, kOrder>::add(const Word *a, const Word *b, Word *res) noexcept {
  if (compare<W>(a, m.data()) > 0 || compare<W>(b, m.data()) > 0) return ZC_ERR_ECDSA_ADD_RANGE;
  Word s[W + 1];
  std::uint64_t c = 0;
  for (std::size_t i = 0; i < W; ++i) {
    c += std::uint64_t{a[i]} + b[i];
    s[i] = static_cast<Word>(c);
    c >>= 32;
  }
  s[W] = static_cast<Word>(c);
  Word m1[W + 1];
  copy<W>(m.data(), m1);
  m1[W] = 0;
  // The modulus is widened by a zero word so that the comparison and the subtraction also cover
  // the carry word s[W].
  if (compare<W + 1>(s, m1) >= 0) {
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i <= W; ++i) {
      const std::uint64_t d = std::uint64_t{s[i]} - m1[i] - borrow;
      s[i] = static_cast<Word>(d);
      // When a word subtraction goes negative, the 64-bit difference wraps, and its top bit is the
      // borrow into the next word.
      borrow = d >> 63;
    }
  }
  copy<W>(s, res);
  return 0;
}

// Computes a − b as a + (m − b), which reuses the range-checked addition. For example, a = 2 and b
// = 5 give t = m − 5, and the sum is m − 3.
template <class C, bool kOrder>
int ModOps<C, kOrder>::sub(const Word *a, const Word *b, Word *res) noexcept {
  if (compare<W>(a, m.data()) > 0 || compare<W>(b, m.data()) > 0) return ZC_ERR_ECDSA_SUB_RANGE;
  Word t[W];
  Subtraction_UInt(m.data(), b, t, W);  // b <= m: cannot fail
  return add(t, a, res);
}

template <class C, bool kOrder>
int ModOps<C, kOrder>::reduce(const Word *a, Word *res, std::uint32_t size) noexcept {
  constexpr std::size_t N = C::N;
  // Only the significant words are used below, so zero high words do not count against the Barrett
  // limit or the limb conversion.
  const std::uint32_t used = significant_words(a, size);
  if constexpr (kOrder) {
    // Barrett reduction of the integer library, with the stored mu.
    if (used >= 2 * W + 2) return ZC_ERR_BARRETT_TOO_LONG;
    intbase32 x{}, mod{}, mu{}, r{};
    std::memcpy(x.tab, a, used * sizeof(Word));
    x.length = used;
    std::memcpy(mod.tab, C::n.data(), W * sizeof(Word));
    mod.length = W;
    std::memcpy(mu.tab, C::mu.data(), (W + 1) * sizeof(Word));
    mu.length = W + 1;
    const int rc = BarrettReduction_intbase32(&x, &mod, &mu, &r);
    // On success, the result's `r.length` words are copied into a zero-padded W-word buffer, so a
    // short remainder still fills every output word. On failure, `res` is left untouched.
    if (rc == 0) {
      Word out[W] = {};
      for (std::uint32_t i = 0; i < r.length && i < W; ++i) out[i] = r.tab[i];
      copy<W>(out, res);
    }
    // Clears the two buffers that held the input and the remainder; `mod` and `mu` only hold the
    // curve's constants.
    secure_wipe_object(x);
    secure_wipe_object(r);
    return rc;
  } else {
    using Fp = typename Fast<C>::FpWords;
    if constexpr (std::is_same_v<C, P521>) {
      // The folding reduction accepts t below 2^1042, so the bound is checked on bits. The 34-word
      // size limit would allow up to 1088 bits.
      if (bit_length(a, size) > 1042) return ZC_ERR_ECDSA_REDUCE_RANGE;
    } else {
      // This test uses the declared size, not the significant words, so a buffer longer than 2W
      // words is refused even when its high words are zero.
      if (size > 2 * W) return ZC_ERR_ECDSA_REDUCE_RANGE;
    }
    const auto t = to_limbs<2 * N>(a, used);
    std::array<Limb, N> r;
    // The Montgomery fields take the 2N-limb value and return its canonical residue in plain form.
    // P-521 instead folds the high bits with PrimeParams<P521>::reduce.
    if constexpr (Fp::kMontgomery) {
      Fp::to_limbs(r.data(), Fp::from_wide(t.data(), 2 * N));
    } else {
      Fp::Params::reduce(r.data(), t.data());
    }
    from_limbs<W>(r, res);
    return 0;
  }
}

// Forms the full 2W-word product and reduces it. The operands are not range-checked here. On
// P-521, a product above 1042 bits is refused by `reduce`.
template <class C, bool kOrder>
int ModOps<C, kOrder>::mul(const Word *a, const Word *b, Word *res) noexcept {
  Word prod[2 * W];
  Mult_UInt(a, b, prod, W);
  const int rc = reduce(prod, res, 2 * W);
  // The product is cleared on both the success and the error path.
  secure_wipe(prod, sizeof prod);
  return rc;
}

template <class C, bool kOrder>
int ModOps<C, kOrder>::inv(const Word *a, Word *res) noexcept {
  // A value of m or more is reduced first, so m itself is refused like 0
  // instead of sending the inversion round for ever.
  Word x[W];
  copy<W>(a, x);
  if (compare<W>(x, m.data()) >= 0) {
    const int rc = reduce(a, x, W);
    if (rc != 0) return rc;
  }
  // This test runs after the reduction, so an input of exactly m, or any multiple of m, is refused
  // here like 0.
  if (is_zero<W>(x)) return ZC_ERR_ECDSA_INVERT_ZERO;
  constexpr std::size_t N = C::N;
  using F = std::conditional_t<kOrder, typename Fast<C>::Fn, typename Fast<C>::Fp>;
  const auto l = to_limbs<N>(x, W);
  std::array<Limb, N> r;
  F::to_limbs(r.data(), F::inv(F::from_limbs(l.data())));
  from_limbs<W>(r, res);
  secure_wipe(x, sizeof x);
  return 0;
}

// Returns a^((p+1)/4) mod p. This is a square root only when a is a square; nothing here checks
// that.
template <class C>
int mod_sqrt(const Word *a, Word *res) noexcept {
  // The first step squares a; on P-521 a square above 1042 bits is refused.
  if (std::is_same_v<C, P521> && bit_length(a, C::W) > 521) return ZC_ERR_ECDSA_REDUCE_RANGE;
  const auto r = Fast<C>::sqrt(to_limbs<C::N>(a, C::W));
  from_limbs<C::W>(r, res);
  return 0;
}

// These are the six ModOps instances and the three square roots that the C entry points below
// call.
template struct ModOps<P256, false>;
template struct ModOps<P256, true>;
template struct ModOps<P384, false>;
template struct ModOps<P384, true>;
template struct ModOps<P521, false>;
template struct ModOps<P521, true>;
template int mod_sqrt<P256>(const Word *, Word *) noexcept;
template int mod_sqrt<P384>(const Word *, Word *) noexcept;
template int mod_sqrt<P521>(const Word *, Word *) noexcept;

}  // namespace zc::ecdsa

using namespace zc::ecdsa;

// ---- Constants ---------------------------------------------------------------

#define ZC_W8(a, o) a[o + 0], a[o + 1], a[o + 2], a[o + 3], a[o + 4], a[o + 5], a[o + 6], a[o + 7]

extern "C" {

// Each constant is copied word by word from the curve description. The 9-word forms of p and n are
// the same values with a zero top word, and mu has one word more than the modulus.
const uint32_t Modulo_Field_8_p256[8] = {ZC_W8(P256::p, 0)};
const uint32_t Modulo_Field_9_p256[9] = {ZC_W8(P256::p, 0), 0};
const uint32_t G_Order_8_p256[8] = {ZC_W8(P256::n, 0)};
const uint32_t G_Order_9_p256[9] = {ZC_W8(P256::n, 0), 0};
const uint32_t mu_p256[9] = {ZC_W8(P256::mu, 0), P256::mu[8]};
const uint32_t b_p256[8] = {ZC_W8(P256::b, 0)};
const uint32_t one_p256[8] = {ZC_W8(P256::one, 0)};
const uint32_t two_p256[8] = {ZC_W8(P256::two, 0)};
// Row 0 holds the base point's x coordinate and row 1 its y coordinate.
const uint32_t Base_Point_G_p256[2][8] = {{ZC_W8(P256::gx, 0)}, {ZC_W8(P256::gy, 0)}};

#define ZC_W12(a) ZC_W8(a, 0), a[8], a[9], a[10], a[11]
const uint32_t Modulo_Field_12_p384[12] = {ZC_W12(P384::p)};
const uint32_t Modulo_Field_13_p384[13] = {ZC_W12(P384::p), 0};
const uint32_t G_Order_12_p384[12] = {ZC_W12(P384::n)};
const uint32_t G_Order_13_p384[13] = {ZC_W12(P384::n), 0};
const uint32_t mu_p384[13] = {ZC_W12(P384::mu), P384::mu[12]};
const uint32_t b_p384[12] = {ZC_W12(P384::b)};
const uint32_t one_p384[12] = {ZC_W12(P384::one)};
const uint32_t two_p384[12] = {ZC_W12(P384::two)};
const uint32_t Base_Point_G_p384[2][12] = {{ZC_W12(P384::gx)}, {ZC_W12(P384::gy)}};

// P-521 values take 17 words: two groups of eight and one last word.
#define ZC_W17(a) ZC_W8(a, 0), ZC_W8(a, 8), a[16]
const uint32_t Modulo_Field_17_p521[17] = {ZC_W17(P521::p)};
const uint32_t Modulo_Field_18_p521[18] = {ZC_W17(P521::p), 0};
const uint32_t G_Order_17_p521[17] = {ZC_W17(P521::n)};
const uint32_t G_Order_18_p521[18] = {ZC_W17(P521::n), 0};
const uint32_t mu_p521[18] = {ZC_W17(P521::mu), P521::mu[17]};
const uint32_t b_p521[17] = {ZC_W17(P521::b)};
const uint32_t one_p521[17] = {ZC_W17(P521::one)};
const uint32_t two_p521[17] = {ZC_W17(P521::two)};
const uint32_t Base_Point_G_p521[2][17] = {{ZC_W17(P521::gx)}, {ZC_W17(P521::gy)}};

// ---- Word helpers ------------------------------------------------------------

int32_t UChartoUInt32(const uint8_t *b, uint32_t *a, uint32_t len_b) {
  // Bytes are read four per word, with the lowest-indexed byte in the low bits, and the word count
  // is rounded up. For example, len_b = 5 gives two words, and the second holds only byte 4.
  const uint32_t words = len_b / 4 + (len_b % 4 != 0);
  for (uint32_t j = 0; j < words; ++j) {
    uint32_t w = 0;
    for (uint32_t k = 0; k < 4 && 4 * j + k < len_b; ++k) w |= uint32_t{b[4 * j + k]} << (8 * k);
    a[j] = w;
  }
  return 0;
}

// Byte k of a word is written only when some byte at position k or above is non-zero. The leading
// zero bytes of each word keep whatever `b` held. For example, a[j] = 0x100 writes bytes 4j and 4j
// + 1 only.
int32_t UInt32toUChar(const uint32_t *a, uint8_t *b, uint32_t len_a) {
  for (uint32_t j = 0; j < len_a; ++j)
    for (uint32_t k = 0; k < 4; ++k)
      if (k == 0 ? a[j] != 0 : (a[j] >> (8 * k)) != 0) b[4 * j + k] = static_cast<uint8_t>(a[j] >> (8 * k));
  return 0;
}

// No bounds check: pos / 32 must index a word of `a`.
int32_t Testbit_UInt(const uint32_t *a, uint32_t pos) { return (a[pos / 32] >> (pos % 32)) & 1; }

// Any value of `bit` other than 1 clears the bit.
void Setbit_UInt(uint32_t *a, uint32_t bit, uint32_t pos) {
  const uint32_t mask = uint32_t{1} << (pos % 32);
  if (bit == 1)
    a[pos / 32] |= mask;
  else
    a[pos / 32] &= ~mask;
}

int32_t Numberbits_UInt(const uint32_t *a, uint32_t size) { return bit_length(a, size); }

void Rightshiftonebit_UInt(uint32_t *a, uint32_t size) {
  // Shifts in place from the low word upwards; each step reads a[i + 1] before that word is
  // written. The low bit of a[0] is lost, and the top word gets a zero in its high bit.
  for (uint32_t i = 0; i < size; ++i) a[i] = (a[i] >> 1) | (i + 1 < size ? a[i + 1] << 31 : 0);
}

int32_t Memset_UInt(uint32_t *a, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) a[i] = 0;
  return 0;
}

void Copy_UInt(const uint32_t *a, uint32_t *b, uint32_t size) {
  // memmove handles overlapping ranges. The call is skipped for size 0 and when both pointers are
  // the same.
  if (size != 0 && a != b) std::memmove(b, a, size * sizeof(uint32_t));
}

// An empty number (size 0) counts as zero.
int32_t Equalzero_UInt(const uint32_t *a, uint32_t size) { return significant_words(a, size) == 0; }

// True only when word 0 is 1 and every higher word is 0; size 0 gives false.
int32_t Equalone_UInt(const uint32_t *a, uint32_t size) { return size != 0 && a[0] == 1 && significant_words(a, size) == 1; }

// Compares from the most significant word down and stops at the first difference, so the running
// time depends on the values.
int32_t Comparison_UInt(const uint32_t *a, const uint32_t *b, uint32_t size) {
  for (uint32_t i = size; i-- > 0;)
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  return 0;
}

// The last byte is the most significant, which matches the byte order UChartoUInt32 reads.
int32_t Comparison_UChar(const uint8_t *a, const uint8_t *b, uint32_t size) {
  for (uint32_t i = size; i-- > 0;)
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  return 0;
}

// `res` needs size + 1 words, because the final carry is stored in res[size].
void Add_UInt(const uint32_t *a, const uint32_t *b, uint32_t *res, uint32_t size) {
  uint64_t c = 0;
  for (uint32_t i = 0; i < size; ++i) {
    c += uint64_t{a[i]} + b[i];
    res[i] = static_cast<uint32_t>(c);
    c >>= 32;
  }
  res[size] = static_cast<uint32_t>(c);
}

// The underflow check runs before anything is written, so `res` is untouched when a < b.
int32_t Subtraction_UInt(const uint32_t *a, const uint32_t *b, uint32_t *res, uint32_t size) {
  if (Comparison_UInt(a, b, size) < 0) return ZC_ERR_ECDSA_SUBTRACTION_UNDERFLOW;
  uint64_t borrow = 0;
  for (uint32_t i = 0; i < size; ++i) {
    const uint64_t d = uint64_t{a[i]} - b[i] - borrow;
    res[i] = static_cast<uint32_t>(d);
    borrow = d >> 63;
  }
  return 0;
}

void Mult_p_UInt(uint32_t *p1, uint32_t *p0, uint32_t x, uint32_t y) {
  const uint64_t p = uint64_t{x} * y;
  *p1 = static_cast<uint32_t>(p >> 32);
  *p0 = static_cast<uint32_t>(p);
}

// When size is above 68, the operands are read in place. `res`, which is zeroed first, must then
// not overlap them. `res` always needs 2·size words.
void Mult_UInt(const uint32_t *a, const uint32_t *b, uint32_t *res, uint32_t size) {
  // Operands are copied first (up to 68 words), so res may overlap them.
  constexpr uint32_t kLocal = 68;
  uint32_t ca[kLocal], cb[kLocal];
  if (size <= kLocal) {
    std::memcpy(ca, a, size * sizeof(uint32_t));
    std::memcpy(cb, b, size * sizeof(uint32_t));
    a = ca;
    b = cb;
  }
  for (uint32_t i = 0; i < 2 * size; ++i) res[i] = 0;
  for (uint32_t i = 0; i < size; ++i) {
    uint64_t c = 0;
    for (uint32_t j = 0; j < size; ++j) {
      // This cannot overflow: (2^32 − 1)^2 plus a word plus a carry is at most 2^64 − 1.
      c += uint64_t{a[i]} * b[j] + res[i + j];
      res[i + j] = static_cast<uint32_t>(c);
      c >>= 32;
    }
    // The carry out of row i is the first write to res[i + size], which was zeroed before the
    // loop.
    res[i + size] = static_cast<uint32_t>(c);
  }
  zc::secure_wipe(ca, sizeof ca);
  zc::secure_wipe(cb, sizeof cb);
}

// ---- Modular entry points ----------------------------------------------------

#define ZC_MODULAR(C, sfx)                                                                                     \
  int32_t Mod_Add_##sfx(const uint32_t *a, const uint32_t *b, uint32_t *res) {                                 \
    return ModOps<C, false>::add(a, b, res);                                                                    \
  }                                                                                                             \
  int32_t Modn_Add_##sfx(const uint32_t *a, const uint32_t *b, uint32_t *res) {                                \
    return ModOps<C, true>::add(a, b, res);                                                                     \
  }                                                                                                             \
  int32_t Mod_Subtraction_##sfx(const uint32_t *a, const uint32_t *b, uint32_t *res) {                         \
    return ModOps<C, false>::sub(a, b, res);                                                                    \
  }                                                                                                             \
  int32_t Modn_Subtraction_##sfx(const uint32_t *a, const uint32_t *b, uint32_t *res) {                        \
    return ModOps<C, true>::sub(a, b, res);                                                                     \
  }                                                                                                             \
  int32_t Mod_##sfx(const uint32_t *a, uint32_t *res, uint32_t size) { return ModOps<C, false>::reduce(a, res, size); } \
  int32_t Modn_##sfx(const uint32_t *a, uint32_t *res, uint32_t size) { return ModOps<C, true>::reduce(a, res, size); } \
  int32_t Mod_Mult_##sfx(const uint32_t *a, const uint32_t *b, uint32_t *res) {                                \
    return ModOps<C, false>::mul(a, b, res);                                                                    \
  }                                                                                                             \
  int32_t Modn_Mult_##sfx(const uint32_t *a, const uint32_t *b, uint32_t *res) {                               \
    return ModOps<C, true>::mul(a, b, res);                                                                     \
  }                                                                                                             \
  int32_t Mod_Sqrt_##sfx(const uint32_t *a, uint32_t *res) { return mod_sqrt<C>(a, res); }                      \
  int32_t Mod_Inv_##sfx(const uint32_t *a, uint32_t *res) { return ModOps<C, false>::inv(a, res); }             \
  int32_t Modn_Inv_##sfx(const uint32_t *a, uint32_t *res) { return ModOps<C, true>::inv(a, res); }

// Each expansion defines eleven entry points per curve: Mod_ names work modulo p and Modn_ names
// modulo n. The square root exists for p only.
ZC_MODULAR(P256, p256)
ZC_MODULAR(P384, p384)
ZC_MODULAR(P521, p521)

}  // extern "C"
