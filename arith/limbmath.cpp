// Entry points of the integer library: records, arithmetic and bit
// operations. Each is a thin call into the templates of bigint_core.h, the
// same code serving the 272-word and the 64-word records.
#include <algorithm>
#include <cstring>

#include "arith/bigint_core.h"
#include "arith/limbmath.h"

namespace bn = zc::bignum;
using bn::Word;

// Swap and Copy_intbase8 move records by plain assignment; these checks tie the bignum templates
// to trivially copyable records holding exactly the 272 and 64 words the header declares.
static_assert(std::is_trivially_copyable_v<intbase32> && std::is_trivially_copyable_v<intbase32ecc> &&
              std::is_trivially_copyable_v<intbase8>);
static_assert(bn::capacity<intbase32> == 272 && bn::capacity<intbase32ecc> == 64);

namespace {

constexpr std::uint32_t kCells = INTBASE8_CELLS;

// A length above 1100 is clamped here, so the cell loops of Xor_intbase8 never index past tab,
// whatever length holds.
std::uint32_t stored_cells(const intbase8 &a) { return std::min(a.length, kCells); }

// The rotation of the whole stored field of a, by n bits toward the most
// significant end (up) or the least significant end; normalised, sign false.
void rotate_field(const intbase32 &a, std::uint32_t n, bool up, intbase32 &b) {
  const std::uint32_t len = bn::stored_length(a);
  // The rotation goes to a scratch array first, so b may be the same record as a: a.tab is read in
  // full before b.tab is written.
  Word rotated[INTBASE32_WORDS];
  // A record of stored length 0 has no field to rotate; b is only finished with length 0.
  if (len != 0) {
    const std::uint32_t field = 32 * len;
    // Only an upward rotation is called, so a downward one by s is done upward by field - s, and
    // the outer modulus turns s = 0 into 0 rather than field; e.g. len 2, field 64, n 70 downward:
    // s = 6, upward by 58.
    const std::uint32_t s = n % field;
    bn::rotate_field_up(a.tab, len, up ? s : (field - s) % field, rotated);
    std::memcpy(b.tab, rotated, std::size_t{len} * sizeof(Word));
  }
  bn::finish(b, len, false);
}

}  // namespace

extern "C" {

// ---- Records, lengths, copies ----------------------------------------------

void Memsetzero_intbase32(intbase32 *a) { bn::memset_zero(*a); }
void Memsetzero_intbase32ecc(intbase32ecc *a) { bn::memset_zero(*a); }

uint32_t Reallength_intbase32(const intbase32 *a) { return bn::real_length(*a); }
uint32_t Reallength_intbase32ecc(const intbase32ecc *a) { return bn::real_length(*a); }

void Copy_intbase32(const intbase32 *a, intbase32 *r) { bn::copy(*a, *r); }
void Copy_intbase32ecc(const intbase32ecc *a, intbase32ecc *res) { bn::copy(*a, *res); }

void Recopynewlength_intbase32(intbase32 *a, uint32_t length) { bn::recopy_new_length(*a, length); }
void Recopynewlength_intbase32ecc(intbase32ecc *a, uint32_t length) { bn::recopy_new_length(*a, length); }

// Leftshift moves toward the least significant end, so the words divide: nbshift 1 turns
// 0x1_00000005 into 1.
void Leftshiftbase_intbase32(intbase32 *a, uint32_t nbshift) { bn::divide_pow2_words(*a, nbshift); }
void Leftshiftbase_intbase32ecc(intbase32ecc *a, uint32_t nbshift) { bn::divide_pow2_words(*a, nbshift); }

void Rightshiftbase_intbase32(intbase32 *a, uint32_t nbshift) { bn::multiply_pow2_words(*a, nbshift); }
void Rightshiftbase_intbase32ecc(intbase32ecc *a, uint32_t nbshift) { bn::multiply_pow2_words(*a, nbshift); }

void Swap_intbase32(intbase32 *a, intbase32 *b) {
  if (a != b) std::swap(*a, *b);
}

void Formatint64_intbase32(int64_t a, intbase32 *res) {
  // Unsigned negation also gives the magnitude 2^63 of INT64_MIN.
  const std::uint64_t magnitude = a < 0 ? 0 - static_cast<std::uint64_t>(a) : static_cast<std::uint64_t>(a);
  // tab[0] takes bits 0..31 of the magnitude and tab[1] bits 32..63; e.g. -5 gives magnitude 5,
  // words 5 and 0, length 2 and the negative flag handed to finish.
  res->tab[0] = static_cast<Word>(magnitude);
  res->tab[1] = static_cast<Word>(magnitude >> 32);
  bn::finish(*res, 2, a < 0);
}

void Formatint32_intbase8(int32_t a, intbase8 *res) {
  // The two's-complement bit pattern is split, so a negative a fills all four bytes: -1 gives
  // cells 255, 255, 255, 255 and length 4.
  const auto v = static_cast<std::uint32_t>(a);
  // Every cell is cleared first, so the cells at and above the new length hold zero, as the
  // record's rule requires.
  std::fill(res->tab, res->tab + kCells, std::uint16_t{0});
  std::uint32_t len = 0;
  for (std::uint32_t k = 0; k < 4; ++k) {
    res->tab[k] = static_cast<std::uint16_t>((v >> (8 * k)) & 0xFF);
    // len tracks the highest non-zero byte plus one, so 0x00010000 gives cells 0, 0, 1, 0 with
    // length 3, and 0 gives length 0.
    if (res->tab[k] != 0) len = k + 1;
  }
  res->length = len;
}

void Copy_intbase8(const intbase8 *a, intbase8 *b) {
  // The assignment copies all 1100 cells, not only those below length.
  if (a != b) *b = *a;
}

bool TestLength(const intbase32 *a) {
  // All 272 words are scanned, not only those below length, so words above a stale length that are
  // non-zero make it false.
  return bn::significant_length(a->tab, INTBASE32_WORDS) <= a->length;
}

// ---- Arithmetic -------------------------------------------------------------

void Add_intbase32(const intbase32 *a, const intbase32 *b, intbase32 *c) { bn::add(*a, *b, *c); }
void Add_intbase32ecc(const intbase32ecc *a, const intbase32ecc *b, intbase32ecc *res) { bn::add(*a, *b, *res); }

void Subtraction_intbase32(const intbase32 *a, const intbase32 *b, intbase32 *c) { bn::subtract(*a, *b, *c); }
void Subtraction_intbase32ecc(const intbase32ecc *a, const intbase32ecc *b, intbase32ecc *res) {
  bn::subtract(*a, *b, *res);
}

void AddwithNeg_intbase32(const intbase32 *a, const intbase32 *b, intbase32 *c) { bn::add_signed(*a, *b, false, *c); }
void AddwithNeg_intbase32ecc(const intbase32ecc *a, const intbase32ecc *b, intbase32ecc *r) {
  bn::add_signed(*a, *b, false, *r);
}

void SubtractionwithNeg_intbase32(const intbase32 *a, const intbase32 *b, intbase32 *c) {
  bn::add_signed(*a, *b, true, *c);
}
void SubtractionwithNeg_intbase32ecc(const intbase32ecc *a, const intbase32ecc *b, intbase32ecc *r) {
  bn::add_signed(*a, *b, true, *r);
}

void Sum_intbase32_int64(const intbase32 *a, uint64_t b, intbase32 *c) {
  intbase32 addend{};
  // b is reinterpreted as signed, so a value of 2^63 or more is added as a negative number:
  // UINT64_MAX adds -1.
  Formatint64_intbase32(static_cast<std::int64_t>(b), &addend);
  bn::add_signed(*a, addend, false, *c);
}

void Or_intbase32(const intbase32 *a, const intbase32 *b, intbase32 *c) {
  bn::bitwise(*a, *b, *c, [](Word x, Word y) { return x | y; });
}

void Mult_intbase32(const intbase32 *a, const intbase32 *b, intbase32 *r) { bn::multiply(*a, *b, *r); }
void Mult_intbase32ecc(const intbase32ecc *a, const intbase32ecc *b, intbase32ecc *res) {
  bn::multiply(*a, *b, *res);
}

void LittleMult_intbase32(const intbase32 *a, uint32_t b, intbase32 *r) { bn::multiply_word(*a, b, *r); }
void LittleMult_intbase32ecc(const intbase32ecc *a, uint32_t b, intbase32ecc *res) { bn::multiply_word(*a, b, *res); }

int32_t Comparison_intbase32(const intbase32 *a, const intbase32 *b) { return bn::compare(*a, *b); }
int32_t Comparison_intbase32ecc(const intbase32ecc *a, const intbase32ecc *b) { return bn::compare(*a, *b); }

int32_t Equalzero_intbase32(const intbase32 *a) { return bn::is_zero(*a) ? 1 : 0; }
int32_t Equalzero_intbase32ecc(const intbase32ecc *a) { return bn::is_zero(*a) ? 1 : 0; }

int32_t Equalone_intbase32(const intbase32 *a) { return bn::is_one(*a) ? 1 : 0; }
int32_t Equalone_intbase32ecc(const intbase32ecc *a) { return bn::is_one(*a) ? 1 : 0; }

void Increment_intbase32(intbase32 *a) { bn::increment(*a); }
void PlusTwo_intbase32(intbase32 *a) { bn::plus_two(*a); }

int32_t Decrement_intbase32(intbase32 *a) { return bn::decrement(*a); }
int32_t Decrement_intbase32ecc(intbase32ecc *a) { return bn::decrement(*a); }

int32_t Minus1_intbase32(const intbase32 *a, intbase32 *aminus1) {
  // Copying first leaves a untouched and normalises the copy, so when a is zero the -5 return
  // leaves aminus1 holding that normalised copy.
  bn::copy(*a, *aminus1);
  return bn::decrement(*aminus1);
}

// ---- Bits -------------------------------------------------------------------

uint32_t Numberbits_intbase32(const intbase32 *a) { return 32 * bn::stored_length(*a); }
// Counts stored words, high zero words included; Realnumberbits gives the significant bit length
// instead.
uint32_t Numberbits_intbase32ecc(const intbase32ecc *a) { return 32 * bn::stored_length(*a); }

bool Testbit_intbase32(const intbase32 *a, uint32_t pos) { return bn::test_bit(*a, pos); }
bool Testbit_intbase32ecc(const intbase32ecc *a, uint32_t pos) { return bn::test_bit(*a, pos); }

uint32_t Realnumberbits_intbase32(const intbase32 *a) { return bn::bit_length(*a); }
uint32_t Realnumberbits_intbase32ecc(const intbase32ecc *a) { return bn::bit_length(*a); }

bool Equality_intbase32(const intbase32 *a, const intbase32 *b) { return bn::compare(*a, *b) == 0; }

void Bittoone_intbase32(intbase32 *a, uint32_t pos) { bn::set_bit(*a, pos); }
void Bittoone_intbase32ecc(intbase32ecc *a, uint32_t pos) { bn::set_bit(*a, pos); }

void Bittozero_intbase32(intbase32 *a, uint32_t pos) { bn::clear_bit(*a, pos); }

void Reversebits_intbase32(intbase32 *a) {
  // Reversing the word order, then the bits within each word, reverses the whole 32*len-bit
  // string: with one stored word, 1 becomes 0x80000000.
  const std::uint32_t len = bn::stored_length(*a);
  std::reverse(a->tab, a->tab + len);
  for (std::uint32_t i = 0; i < len; ++i) a->tab[i] = bn::reverse_word_bits(a->tab[i]);
  bn::finish(*a, len, false);
}

void Not_intbase32(const intbase32 *a, intbase32 *b) {
  // Only the significant words are complemented, so high stored zero words stay zero while the
  // leading zero bits of the top word turn to ones: a = 1 gives 0xFFFFFFFE, and a zero a gives
  // length 0.
  const std::uint32_t len = bn::real_length(*a);
  const bool negative = a->negative;
  for (std::uint32_t i = 0; i < len; ++i) b->tab[i] = ~a->tab[i];
  bn::finish(*b, len, negative);
}

// No finish call follows, so the stored length stays as it was even when the top word becomes
// zero.
void Leftshiftonebit_intbase32(intbase32 *a) {
  // The word above the stored ones counts as 0, also on a full record.
  bn::shift_down_bits(a->tab, bn::stored_length(*a), 1);
}

void Rightshiftonebit_intbase32(intbase32 *a) { bn::multiply_pow2(*a, 1); }

void Leftshiftnbit_intbase32(intbase32 *a, uint32_t nb_bits) { bn::divide_pow2(*a, nb_bits); }
void Leftshiftnbit_intbase32ecc(intbase32ecc *a, uint32_t nb_bits) { bn::divide_pow2(*a, nb_bits); }

void Rightshiftnbit_intbase32(intbase32 *a, uint32_t nb_bits) { bn::multiply_pow2(*a, nb_bits); }
void Rightshiftnbit_intbase32ecc(intbase32ecc *a, uint32_t nb_bits) { bn::multiply_pow2(*a, nb_bits); }

void Xor_intbase32(const intbase32 *a, const intbase32 *b, intbase32 *c) {
  bn::bitwise(*a, *b, *c, [](Word x, Word y) { return x ^ y; });
}

void And_intbase32(const intbase32 *a, const intbase32 *b, intbase32 *c) {
  bn::bitwise(*a, *b, *c, [](Word x, Word y) { return x & y; });
}

void Xor_intbase8(const intbase8 *a, const intbase8 *b, intbase8 *c) {
  const std::uint32_t la = stored_cells(*a), lb = stored_cells(*b);
  const std::uint32_t n = std::max(la, lb);
  // Each cell is read before the same index of c is written, so c may alias a or b; the cells of c
  // above n are then cleared to keep the record's rule.
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint16_t x = i < la ? a->tab[i] : 0;
    const std::uint16_t y = i < lb ? b->tab[i] : 0;
    c->tab[i] = static_cast<std::uint16_t>(x ^ y);
  }
  std::fill(c->tab + n, c->tab + kCells, std::uint16_t{0});
  c->length = n;
}

void Truncate_intbase32(intbase32 *a, uint32_t new_length) { bn::truncate(*a, new_length); }

void Truncate_intbase8(intbase8 *a, uint32_t new_length) {
  // A length above 1100 is clamped to the record before the cells above it are cleared.
  new_length = std::min(new_length, kCells);
  std::fill(a->tab + new_length, a->tab + kCells, std::uint16_t{0});
  a->length = new_length;
}

void AddMod_intbase32(const intbase32 *a, const intbase32 *b, uint32_t nb_blocks, intbase32 *c) {
  bn::add(*a, *b, *c);
  // The sign of the sum is saved, and finish is handed the truncated length with that sign; e.g.
  // nb_blocks 1 and a sum of 0x1_00000002 leaves 2.
  const bool negative = c->negative;
  bn::truncate(*c, nb_blocks);
  bn::finish(*c, c->length, negative);
}

void Circularrightshift_intbase32(const intbase32 *a, uint32_t n, intbase32 *b) { rotate_field(*a, n, false, *b); }
void Circularleftshift_intbase32(const intbase32 *a, uint32_t n, intbase32 *b) { rotate_field(*a, n, true, *b); }

// Rotation of a wordSizeBits-bit word toward the most significant end: shift
// up by n, then fold the bits that left the word back to its bottom.
void Circularrightshiftwordnbits_intbase32(const intbase32 *a, uint32_t n, uint32_t wordSizeBits, intbase32 *b) {
  // Whole-word sizes go to the field rotation of the stored words instead of the bit fold below.
  if (wordSizeBits % 32 == 0) return rotate_field(*a, n, false, *b);
  const std::uint32_t len = bn::stored_length(*a);
  intbase32 res;
  bn::copy(*a, res);
  bn::multiply_pow2(res, n);
  // The fold scans only the bits the shift could push past the word, capped at the record's 8704
  // bits so test_bit stays in range.
  const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{wordSizeBits} + n, 32 * INTBASE32_WORDS);
  // Each such bit moves down by wordSizeBits: for wordSizeBits 8, n 3, a = 0xE1, the shift gives
  // 0x708, bits 8 to 10 fold to bits 0 to 2, and 0x0F results.
  for (std::uint64_t i = wordSizeBits; i < end; ++i) {
    if (bn::test_bit(res, static_cast<std::uint32_t>(i))) {
      bn::clear_bit(res, static_cast<std::uint32_t>(i));
      bn::set_bit(res, static_cast<std::uint32_t>(i - wordSizeBits));
    }
  }
  // Truncation back to a's stored length drops any bit the shift carried past it.
  bn::truncate(res, len);
  bn::copy(res, *b);
}

// Rotation of a wordSizeBits-bit word toward the least significant end:
// shift down by n, then put the n bits that fell off back at the top.
void Circularleftshiftwordnbits_intbase32(const intbase32 *a, uint32_t n, uint32_t wordSizeBits, intbase32 *b) {
  if (wordSizeBits % 32 == 0) return rotate_field(*a, n, true, *b);
  const std::uint32_t len = bn::stored_length(*a);
  intbase32 res;
  bn::copy(*a, res);
  bn::divide_pow2(res, n);
  // Only the low n bits of a, within its stored words, fell off; they are read from a, not res,
  // because the division has already cleared them there.
  const std::uint32_t end = std::min(n, 32 * len);
  for (std::uint32_t i = 0; i < end; ++i) {
    // Bit i goes to wordSizeBits - n + i, and a negative target (n above wordSizeBits) is skipped;
    // e.g. wordSizeBits 8, n 3, a = 0xE1: 0xE1 / 8 = 0x1C, bit 0 goes to bit 5, giving 0x3C.
    const std::int64_t to = std::int64_t{wordSizeBits} - n + i;
    if (to >= 0 && bn::test_bit(*a, i)) bn::set_bit(res, static_cast<std::uint32_t>(to));
  }
  bn::truncate(res, len);
  bn::copy(res, *b);
}

// Mirrors the bits, shifts them up, cuts to the stored length and mirrors
// back: bit i of |a| lands at 32*(a.length - Reallength(a)) + i - nbbits.
void Rightshiftnbitwithoutextend_intbase32(const intbase32 *a, uint32_t nbbits, intbase32 *b) {
  const std::uint32_t stored = bn::stored_length(*a);
  intbase32 res;
  bn::copy(*a, res);
  // E.g. one stored word, a = 0x10, nbbits 2: bit 4 mirrors to bit 27, shifts to bit 29 within the
  // 32 stored bits, and mirrors back to bit 2, giving 4; mirrored bits pushed past the stored
  // length are cut by the truncate, which gives the floor.
  Reversebits_intbase32(&res);
  bn::multiply_pow2(res, nbbits);
  bn::truncate(res, stored);
  Reversebits_intbase32(&res);
  bn::copy(res, *b);
}

}  // extern "C"
