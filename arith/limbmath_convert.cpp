// Converters between the integer records, byte strings and word arrays.
//
// Integers are byte strings least significant byte first; word arrays are
// either little-endian (_NaCl) or pair-swapped: the word b3 b2 b1 b0 is
// written b1 b0 b3 b2, its low 16-bit half then its high half, each half
// most significant byte first.
#include <algorithm>
#include <cstring>

#include "arith/bigint_core.h"
#include "base/bytes.h"
#include "arith/limbmath.h"

namespace bn = zc::bignum;
using bn::Word;

namespace {

// Byte offset k (0..3) of a pair-swapped word holds bits kPairSwapShift[k].
constexpr unsigned kPairSwapShift[4] = {8, 0, 24, 16};

// Reads the little-endian word at b[0..n), n = 1..4, missing bytes 0.
Word load_le_partial(const std::uint8_t *b, std::uint32_t n) {
  Word w = 0;
  for (std::uint32_t k = 0; k < n; ++k) w |= Word{b[k]} << (8 * k);
  return w;
}

// a := the len_b bytes of b; the record's other words are zeroed so that it
// holds exactly the value read, whatever it held before.
template <bn::WordRecord R>
void bytes_to_record(const std::uint8_t *b, R &a, std::uint32_t len_b) {
  constexpr std::uint32_t cap = bn::capacity<R>;
  const std::uint32_t used = std::min<std::uint32_t>(len_b, 4 * cap);
  const std::uint32_t full = used / 4, rest = used % 4;
  for (std::uint32_t j = 0; j < full; ++j) a.tab[j] = zc::load_le32(b + 4 * j);
  std::uint32_t filled = full;
  if (rest != 0) a.tab[filled++] = load_le_partial(b + 4 * full, rest);
  std::fill(a.tab + filled, a.tab + cap, Word{0});
  // One word more than the bytes fill when len_b is a multiple of 4.
  a.length = std::min(len_b / 4 + 1, cap);
}

}  // namespace

extern "C" {

void ChartoIntbase32(const uint8_t *b, intbase32 *a, uint32_t len_b) { bytes_to_record(b, *a, len_b); }
void ChartoIntbase32ecc(const uint8_t *b, intbase32ecc *a, uint32_t len_b) { bytes_to_record(b, *a, len_b); }

void Intbase32tochar(const intbase32 *a, uint8_t *b) {
  const std::uint32_t len = bn::real_length(*a);
  if (len == 0) return;
  for (std::uint32_t i = 0; i + 1 < len; ++i) zc::store_le32(b + 4 * i, a->tab[i]);
  // The top word stops at its most significant non-zero byte, so the string
  // is exactly as long as the number.
  Word top = a->tab[len - 1];
  std::uint8_t *out = b + 4 * (len - 1);
  do {
    *out++ = static_cast<std::uint8_t>(top);
    top >>= 8;
  } while (top != 0);
}

void Intbase8toIntbase32(const intbase8 *a, intbase32 *r) {
  const std::uint32_t cells = std::min<std::uint32_t>(a->length, 4 * INTBASE32_WORDS);
  const std::uint32_t words = (cells + 3) / 4;
  for (std::uint32_t j = 0; j < words; ++j) {
    Word w = 0;
    for (std::uint32_t k = 0; k < 4 && 4 * j + k < cells; ++k) w |= Word{a->tab[4 * j + k] & 0xFFu} << (8 * k);
    r->tab[j] = w;
  }
  bn::finish(*r, words, false);
}

void Intbase32toIntbase8(const intbase32 *a, intbase8 *r) {
  const std::uint32_t words = bn::stored_length(*a);
  for (std::uint32_t i = 0; i < words; ++i) {
    for (std::uint32_t k = 0; k < 4; ++k) r->tab[4 * i + k] = static_cast<std::uint16_t>((a->tab[i] >> (8 * k)) & 0xFF);
  }
  std::fill(r->tab + 4 * words, r->tab + INTBASE8_CELLS, std::uint16_t{0});
  r->length = 4 * words;
}

void UnsignedIntToChar(const uint32_t *r, uint32_t len_r, uint8_t *rc) {
  for (std::size_t i = 0; i < len_r; ++i) {
    for (std::size_t k = 0; k < 4; ++k) rc[4 * i + k] = static_cast<std::uint8_t>(r[i] >> kPairSwapShift[k]);
  }
}

void CharToUnsignedInt(const uint8_t *rc, uint32_t len_rc, uint32_t *r) {
  for (std::size_t i = 0; i < len_rc; i += 4) {
    Word w = 0;
    for (std::size_t k = 0; k < 4 && i + k < len_rc; ++k) w |= Word{rc[i + k]} << kPairSwapShift[k];
    r[i / 4] = w;
  }
}

void UnsignedIntToChar_NaCl(const uint32_t *r, uint32_t len_r, uint8_t *rc) {
  for (std::size_t i = 0; i < len_r; ++i) zc::store_le32(rc + 4 * i, r[i]);
}

void CharToUnsignedInt_NaCl(const uint8_t *rc, uint32_t len_rc, uint32_t *r) {
  for (std::size_t i = 0; i < len_rc; i += 4) {
    r[i / 4] = len_rc - i >= 4 ? zc::load_le32(rc + i) : load_le_partial(rc + i, static_cast<std::uint32_t>(len_rc - i));
  }
}

void UnsignedShortToChar(const uint16_t *r, uint32_t len_r, uint8_t *rc) {
  for (std::size_t i = 0; i < len_r; ++i) {
    rc[2 * i] = static_cast<std::uint8_t>(r[i] >> 8);
    rc[2 * i + 1] = static_cast<std::uint8_t>(r[i]);
  }
}

void CharToUnsignedShort(const uint8_t *rc, uint32_t len_rc, uint16_t *r) {
  for (std::size_t i = 0; i < len_rc; i += 2) {
    const unsigned low = i + 1 < len_rc ? rc[i + 1] : 0;
    r[i / 2] = static_cast<std::uint16_t>(rc[i] << 8 | low);
  }
}

void UnsignedShortToChar_NaCl(const uint16_t *r, uint32_t len_r, uint8_t *rc) {
  for (std::size_t i = 0; i < len_r; ++i) {
    rc[2 * i] = static_cast<std::uint8_t>(r[i]);
    rc[2 * i + 1] = static_cast<std::uint8_t>(r[i] >> 8);
  }
}

void CharToUnsignedShort_NaCl(const uint8_t *rc, uint32_t len_rc, uint16_t *r) {
  for (std::size_t i = 0; i < len_rc; i += 2) {
    const unsigned high = i + 1 < len_rc ? rc[i + 1] : 0;
    r[i / 2] = static_cast<std::uint16_t>(high << 8 | rc[i]);
  }
}

}  // extern "C"
