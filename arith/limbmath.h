/* limbmath: fixed-capacity sign-magnitude integers of 32-bit words.
 *
 * Records
 *   intbase32     272 words (8704 bits), tab[0] least significant.
 *   intbase32ecc  the same layout with 64 words (2048 bits).
 *   intbase8      1100 16-bit cells, one byte value 0..255 per cell, no sign.
 *   Every word (cell) at or above `length` is zero; `length` may count high
 *   zero words. A zero may carry `negative` = true (for example x - x), so
 *   code that branches on the sign tests the magnitude first.
 *
 * Calling convention (every entry point of the library keeps it)
 *   - Input records are passed by const pointer and are never modified.
 *   - Results are written through non-const pointers.
 *   - Any output pointer may point to any input record (r == a, r == b,
 *     a == b == r): the result is always the one the operation gives on
 *     separate records. Inputs are read in full before the output is written.
 *   - Record pointers must not be NULL.
 *
 * Capacity: a result that would not fit in its record is truncated to the
 * record (the words above the capacity are dropped and `length` stays within
 * the record). No entry point reads or writes outside the records and buffers
 * it is given, whatever `length` holds.
 *
 * Shift names: the Leftshift* operations move bits toward the least
 * significant end (they divide by a power of two), the Rightshift*
 * operations toward the most significant end (they multiply).
 *
 * Byte orders: integers are read from and written to byte strings least
 * significant byte first. Word arrays come in little-endian order (_NaCl)
 * and in the pair-swapped order: the word with bytes b3 b2 b1 b0 (b3 most
 * significant) is written b1 b0 b3 b2.
 */
#ifndef ZC_ARITH_LIMBMATH_H
#define ZC_ARITH_LIMBMATH_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define INTBASE32_WORDS 272
#define INTBASE32ECC_WORDS 64
#define INTBASE8_CELLS 1100

typedef struct intbase32 {
  uint32_t tab[INTBASE32_WORDS];
  uint32_t length;
  bool negative;
} intbase32;

typedef struct intbase32ecc {
  uint32_t tab[INTBASE32ECC_WORDS];
  uint32_t length;
  bool negative;
} intbase32ecc;

typedef struct intbase8 {
  uint16_t tab[INTBASE8_CELLS];
  uint32_t length;
} intbase8;

/* ---- Records, lengths, copies ------------------------------------------ */

/* Sets all words to 0; length and sign unchanged. */
void Memsetzero_intbase32(intbase32 *a);
void Memsetzero_intbase32ecc(intbase32ecc *a);

/* Significant length: index of the highest non-zero word below length, plus
 * one; 0 for zero. */
uint32_t Reallength_intbase32(const intbase32 *a);
uint32_t Reallength_intbase32ecc(const intbase32ecc *a);

/* r := a with every word copied; r.length := Reallength(a), sign copied. */
void Copy_intbase32(const intbase32 *a, intbase32 *r);
void Copy_intbase32ecc(const intbase32ecc *a, intbase32ecc *res);

/* Grows the stored length to `length`, zeroing the words it adds. */
void Recopynewlength_intbase32(intbase32 *a, uint32_t length);
void Recopynewlength_intbase32ecc(intbase32ecc *a, uint32_t length);

/* a := floor(a / 2^(32*nbshift)); length and sign unchanged. */
void Leftshiftbase_intbase32(intbase32 *a, uint32_t nbshift);
void Leftshiftbase_intbase32ecc(intbase32ecc *a, uint32_t nbshift);

/* a := a * 2^(32*nbshift); the length grows to Reallength(a) + nbshift when
 * it was smaller; sign unchanged. */
void Rightshiftbase_intbase32(intbase32 *a, uint32_t nbshift);
void Rightshiftbase_intbase32ecc(intbase32ecc *a, uint32_t nbshift);

/* Exchanges the two records whole. */
void Swap_intbase32(intbase32 *a, intbase32 *b);

/* res := a, normalised, negative := (a < 0). */
void Formatint64_intbase32(int64_t a, intbase32 *res);

/* res := the bytes of a (not negative), least significant first; length is
 * the number of bytes up to the most significant non-zero one (0 to 4). */
void Formatint32_intbase8(int32_t a, intbase8 *res);

/* b := a, all cells and the length. */
void Copy_intbase8(const intbase8 *a, intbase8 *b);

/* True when no word at or above `length` is non-zero. */
bool TestLength(const intbase32 *a);

/* ---- Arithmetic ----------------------------------------------------------
 * Results are normalised unless stated. */

/* c := |a| + |b|; sign false, except that a zero operand makes c a copy of
 * the other operand with its sign. */
void Add_intbase32(const intbase32 *a, const intbase32 *b, intbase32 *c);
void Add_intbase32ecc(const intbase32ecc *a, const intbase32ecc *b, intbase32ecc *res);

/* c := |a| - |b| for |a| >= |b|; sign false (b zero: c := a with its sign).
 * For |a| < |b| the result is (|a| - |b|) mod 2^(32*a.length). */
void Subtraction_intbase32(const intbase32 *a, const intbase32 *b, intbase32 *c);
void Subtraction_intbase32ecc(const intbase32ecc *a, const intbase32ecc *b, intbase32ecc *res);

/* c := a + b and c := a - b as signed numbers. A zero result carries the
 * sign of the second addend (b, resp. -b). */
void AddwithNeg_intbase32(const intbase32 *a, const intbase32 *b, intbase32 *c);
void AddwithNeg_intbase32ecc(const intbase32ecc *a, const intbase32ecc *b, intbase32ecc *r);
void SubtractionwithNeg_intbase32(const intbase32 *a, const intbase32 *b, intbase32 *c);
void SubtractionwithNeg_intbase32ecc(const intbase32ecc *a, const intbase32ecc *b, intbase32ecc *r);

/* c := a + b with b read as a signed 64-bit number (as AddwithNeg). */
void Sum_intbase32_int64(const intbase32 *a, uint64_t b, intbase32 *c);

/* Word-wise OR over max(a.length, b.length) words; sign false. */
void Or_intbase32(const intbase32 *a, const intbase32 *b, intbase32 *c);

/* r := a * b; negative := a.negative XOR b.negative, also for a zero. */
void Mult_intbase32(const intbase32 *a, const intbase32 *b, intbase32 *r);
void Mult_intbase32ecc(const intbase32ecc *a, const intbase32ecc *b, intbase32ecc *res);

/* r := |a| * b; sign false. */
void LittleMult_intbase32(const intbase32 *a, uint32_t b, intbase32 *r);
void LittleMult_intbase32ecc(const intbase32ecc *a, uint32_t b, intbase32ecc *res);

/* 1 when |a| > |b|, -1 when |a| < |b|, 0 when equal; signs not read. */
int32_t Comparison_intbase32(const intbase32 *a, const intbase32 *b);
int32_t Comparison_intbase32ecc(const intbase32ecc *a, const intbase32ecc *b);

/* 1 when the words below length are all 0, else 0; sign ignored. */
int32_t Equalzero_intbase32(const intbase32 *a);
int32_t Equalzero_intbase32ecc(const intbase32ecc *a);

/* 1 when word 0 is 1 (read whatever length is) and words 1..length-1 are 0,
 * else 0; sign ignored, so -1 also gives 1. */
int32_t Equalone_intbase32(const intbase32 *a);
int32_t Equalone_intbase32ecc(const intbase32ecc *a);

/* |a| := |a| + 1 and |a| := |a| + 2 in place; the length grows by one word
 * when the carry leaves the top stored word; sign unchanged. */
void Increment_intbase32(intbase32 *a);
void PlusTwo_intbase32(intbase32 *a);

/* |a| := |a| - 1 in place, length and sign unchanged; returns 0, or -5 and
 * leaves a unchanged when a is zero. */
int32_t Decrement_intbase32(intbase32 *a);
int32_t Decrement_intbase32ecc(intbase32ecc *a);

/* aminus1 := Copy(a) - 1; returns 0, or -5 (aminus1 then holds the
 * normalised copy of a). */
int32_t Minus1_intbase32(const intbase32 *a, intbase32 *aminus1);

/* ---- Bits ---------------------------------------------------------------- */

/* 32 * length (stored length). */
uint32_t Numberbits_intbase32(const intbase32 *a);
uint32_t Numberbits_intbase32ecc(const intbase32ecc *a);

/* Bit pos of |a|; false when pos / 32 >= length. */
bool Testbit_intbase32(const intbase32 *a, uint32_t pos);
bool Testbit_intbase32ecc(const intbase32ecc *a, uint32_t pos);

/* Bit length of |a| (0 for zero). */
uint32_t Realnumberbits_intbase32(const intbase32 *a);
uint32_t Realnumberbits_intbase32ecc(const intbase32ecc *a);

/* True when |a| == |b|; signs not read. */
bool Equality_intbase32(const intbase32 *a, const intbase32 *b);

/* Sets bit pos, growing the length to pos / 32 + 1 when it was smaller. */
void Bittoone_intbase32(intbase32 *a, uint32_t pos);
void Bittoone_intbase32ecc(intbase32ecc *a, uint32_t pos);

/* Clears bit pos when pos / 32 < length; when pos / 32 > length only grows
 * the length to pos / 32; when pos / 32 == length does nothing. */
void Bittozero_intbase32(intbase32 *a, uint32_t pos);

/* Reverses the 32 * length stored bits; normalised, sign false. */
void Reversebits_intbase32(intbase32 *a);

/* b := |a| with its Reallength(a) words complemented; b keeps a's sign. */
void Not_intbase32(const intbase32 *a, intbase32 *b);

/* a := floor(a / 2), length unchanged. */
void Leftshiftonebit_intbase32(intbase32 *a);
/* a := 2a, the length growing by one when the top bit leaves the top word. */
void Rightshiftonebit_intbase32(intbase32 *a);

/* a := floor(a / 2^nb_bits), length unchanged. */
void Leftshiftnbit_intbase32(intbase32 *a, uint32_t nb_bits);
void Leftshiftnbit_intbase32ecc(intbase32ecc *a, uint32_t nb_bits);

/* a := a * 2^nb_bits, the length growing as needed (a zero of length 0 gets
 * length nb_bits / 32). */
void Rightshiftnbit_intbase32(intbase32 *a, uint32_t nb_bits);
void Rightshiftnbit_intbase32ecc(intbase32ecc *a, uint32_t nb_bits);

/* Word-wise XOR / AND over max(a.length, b.length) words; sign false. */
void Xor_intbase32(const intbase32 *a, const intbase32 *b, intbase32 *c);
void And_intbase32(const intbase32 *a, const intbase32 *b, intbase32 *c);

/* Cell-wise XOR over max(a.length, b.length) cells, missing cells read as 0;
 * c.length := that maximum (not trimmed). */
void Xor_intbase8(const intbase8 *a, const intbase8 *b, intbase8 *c);

/* Zeroes the words (cells) from new_length up and sets length := new_length;
 * sign unchanged. */
void Truncate_intbase32(intbase32 *a, uint32_t new_length);
void Truncate_intbase8(intbase8 *a, uint32_t new_length);

/* c := (|a| + |b|) mod 2^(32*nb_blocks), sign as Add_intbase32 gives it. */
void AddMod_intbase32(const intbase32 *a, const intbase32 *b, uint32_t nb_blocks, intbase32 *c);

/* Rotations of the 32*a.length-bit field by n (0 <= n <= 32*a.length; a
 * larger n is taken modulo the field width): Circularrightshift toward the
 * least significant end, Circularleftshift toward the most significant end;
 * normalised, sign false. */
void Circularrightshift_intbase32(const intbase32 *a, uint32_t n, intbase32 *b);
void Circularleftshift_intbase32(const intbase32 *a, uint32_t n, intbase32 *b);

/* With wordSizeBits a multiple of 32: the plain rotation of the same name.
 * Otherwise a rotation of the wordSizeBits-bit word |a| by n, toward the most
 * significant end (Circularrightshiftwordnbits) or the least significant end
 * (Circularleftshiftwordnbits); normalised, a's sign kept. */
void Circularrightshiftwordnbits_intbase32(const intbase32 *a, uint32_t n, uint32_t wordSizeBits,
                                           intbase32 *b);
void Circularleftshiftwordnbits_intbase32(const intbase32 *a, uint32_t n, uint32_t wordSizeBits,
                                          intbase32 *b);

/* b := floor(|a| * 2^(32*(a.length - Reallength(a))) / 2^nbbits), that is
 * floor(|a| / 2^nbbits) for a normalised a; sign false. */
void Rightshiftnbitwithoutextend_intbase32(const intbase32 *a, uint32_t nbbits, intbase32 *b);

/* ---- Byte and word-array converters --------------------------------------
 * Nothing is checked or returned; the caller sizes every buffer. */

/* a := the len_b bytes of b, least significant first; a.length :=
 * len_b / 4 + 1 (at most the capacity); words not filled are zeroed, the
 * sign is not touched. Bytes beyond the capacity are ignored. */
void ChartoIntbase32(const uint8_t *b, intbase32 *a, uint32_t len_b);
void ChartoIntbase32ecc(const uint8_t *b, intbase32ecc *a, uint32_t len_b);

/* Writes |a| least significant byte first: all four bytes of every word below
 * the top significant word, and the top word up to its most significant
 * non-zero byte; bytes beyond are left as they were; nothing for zero. */
void Intbase32tochar(const intbase32 *a, uint8_t *b);

/* r := the bytes in the cells below a.length (low byte of each cell);
 * normalised, sign false. */
void Intbase8toIntbase32(const intbase8 *a, intbase32 *r);

/* r := the 4*a.length bytes of the stored words; r.length := 4*a.length. */
void Intbase32toIntbase8(const intbase32 *a, intbase8 *r);

/* 32-bit word arrays, pair-swapped order: writers write 4*len_r bytes,
 * readers read ceil(len_rc / 4) words (a short last group zero-filled). */
void UnsignedIntToChar(const uint32_t *r, uint32_t len_r, uint8_t *rc);
void CharToUnsignedInt(const uint8_t *rc, uint32_t len_rc, uint32_t *r);
/* The same in little-endian order. */
void UnsignedIntToChar_NaCl(const uint32_t *r, uint32_t len_r, uint8_t *rc);
void CharToUnsignedInt_NaCl(const uint8_t *rc, uint32_t len_rc, uint32_t *r);

/* 16-bit word arrays: big-endian elements (high byte first) and, for the
 * _NaCl pair, little-endian; readers read ceil(len_rc / 2) elements (an odd
 * final byte is the high byte, resp. the low byte, of the last element). */
void UnsignedShortToChar(const uint16_t *r, uint32_t len_r, uint8_t *rc);
void CharToUnsignedShort(const uint8_t *rc, uint32_t len_rc, uint16_t *r);
void UnsignedShortToChar_NaCl(const uint16_t *r, uint32_t len_r, uint8_t *rc);
void CharToUnsignedShort_NaCl(const uint8_t *rc, uint32_t len_rc, uint16_t *r);

/* ---- Random integers ----------------------------------------------------- */

/* a.length := length and words 0..length-1 := random words from /dev/random
 * (little-endian); the words above length are zeroed, the sign is kept, the
 * top word may be 0. Returns 0; -12 when the device fails (a then keeps the
 * new length and its old words below it) or when length exceeds 272 (a is
 * left unchanged). */
int32_t Rand_intbase32(intbase32 *a, uint32_t length);

/* ---- GCD and modular inverse -------------------------------------------
 * Operands are non-negative. The word functions take operands below 2^63
 * (2^31 for the 32-bit one) so that the coefficients fit their signed type;
 * outside that the coefficients wrap, nothing traps. */

/* gcd := gcd(a, b) and a*u + b*v = gcd (extended Euclid); b = 0 gives
 * gcd = a, u = 1, v = 0. */
void EuclideEtendu_int64(uint64_t a, uint64_t b, uint64_t *gcd, int64_t *u, int64_t *v);
void EuclideEtendu_int32(uint32_t a, uint32_t b, uint32_t *gcd, int32_t *u, int32_t *v);

/* The coefficient u of EuclideEtendu_int64(a, mod): when gcd(a, mod) = 1,
 * a*u = 1 (mod mod) with -mod < u < mod; the gcd is not checked. */
int64_t InverseModulo_int64(uint64_t a, uint64_t mod);

/* gcd := gcd(|a|, |b|), normalised, and u, v signed with a*u + b*v = gcd.
 * Outputs are written in the order gcd, u, v (the last one wins when two
 * are the same record). Returns 0. */
int32_t EuclideEtendu_intbase32(const intbase32 *a, const intbase32 *b, intbase32 *gcd, intbase32 *u, intbase32 *v);

/* res := gcd(|x|, |y|) by Lehmer's method, normalised, sign clear. Returns 0. */
int32_t PGCD_intbase32(const intbase32 *x, const intbase32 *y, intbase32 *res);

/* res := a^(-1) mod mod, in 0 .. mod - 1. Returns 0, or -10 when
 * gcd(a, mod) is not 1 (res then untouched). */
int32_t InverseModulo_intbase32(const intbase32 *a, const intbase32 *mod, intbase32 *res);

/* ---- Division and modular reduction --------------------------------------
 * Every twin on intbase32ecc behaves as its intbase32 function with the
 * record's capacity of 64 words. A zero result that comes from a signed
 * subtraction (the remainder of an exact division, a zero Barrett result)
 * carries the sign flag; every operation of the library reads it as zero. */

/* q := floor(x / y), r := x - q*y for non-negative x and y; both outputs
 * normalised. Returns 0, or -7 when y is zero (nothing written). When
 * |x| < |y|: q := 0 and r := the normalised copy of x with its sign. When q
 * and r are the same record it receives r. */
int32_t Integerdivision_intbase32(const intbase32 *x, const intbase32 *y, intbase32 *q, intbase32 *r);
int32_t Integerdivision_intbase32ecc(const intbase32ecc *x, const intbase32ecc *y, intbase32ecc *q, intbase32ecc *r);

/* res := a mod b in [0, b) for a of either sign and b > 0 (a zero carrying
 * the sign flag counts as non-negative); a value 0 <= a < b is copied with
 * its sign. Returns 0, or -7 when b is zero (the words of res are then
 * cleared, its length and sign kept). */
int32_t ClassicalModulo_intbase32(const intbase32 *a, const intbase32 *b, intbase32 *res);
int32_t ClassicalModulo_intbase32ecc(const intbase32ecc *a, const intbase32ecc *b, intbase32ecc *res);

/* b := |a| mod 2^exp2 over a's stored words, normalised, sign clear. */
void ModuloPower2_intbase32(const intbase32 *a, uint32_t exp2, intbase32 *b);
void ModuloPower2_intbase32ecc(const intbase32ecc *a, uint32_t exp2, intbase32ecc *result);

/* z := x*y*b^(-n) mod m, b = 2^32, n = significant words of m (word-serial
 * Montgomery product with one final subtraction). Contract: m odd; the low
 * 32 bits of mprime equal -m^(-1) mod 2^32; y < m; only the low n words of
 * x are read. Signs are ignored; z is normalised, sign clear; m = 0 gives 0. */
void Montgomery_intbase32(const intbase32 *x, const intbase32 *y, const intbase32 *m, uint64_t mprime, intbase32 *z);
void Montgomery_intbase32ecc(const intbase32ecc *x, const intbase32ecc *y, const intbase32ecc *m, uint64_t mprime,
                             intbase32ecc *res);

/* mu := floor(b^(2k) / mod), k = significant words of mod. Returns 0, -7
 * when mod is zero, or -11 when b^(2k) does not fit the record (k above 135
 * words, 31 for the twin); mu is not written on error. */
int32_t CalculmuBarrett_intbase32(const intbase32 *mod, intbase32 *mu);
int32_t CalculmuBarrett_intbase32ecc(const intbase32ecc *mod, intbase32ecc *mu);

/* res := x mod m by Barrett reduction, mu = floor(b^(2k)/m) (k = significant
 * words of m; mu's stored length may exceed its significant one). When
 * |x| < |m| res is the normalised copy of x with its sign. Returns 0, or -11
 * (res not written) when m is zero or x has 2k + 2 significant words or
 * more. An x of 2k + 1 words is reduced in two Barrett steps; each step
 * needs at most two corrections with the right mu, and falls back to long
 * division otherwise, so no input makes it loop long. */
int32_t BarrettReduction_intbase32(const intbase32 *x, const intbase32 *m, const intbase32 *mu, intbase32 *res);
int32_t BarrettReduction_intbase32ecc(const intbase32ecc *x, const intbase32ecc *m, const intbase32ecc *mu,
                                      intbase32ecc *res);

/* ceil(a / b) in unsigned 32-bit arithmetic, returned as the int of that bit
 * pattern; 0 when b is zero. */
int32_t QuotientwithUpperBound_int32(uint32_t a, uint32_t b);

/* res := ceil(a / b) for non-negative a and positive b. Returns 0, or -7
 * when b is zero (res not written). */
int32_t QuotientwithUpperBound_intbase32(const intbase32 *a, const intbase32 *b, intbase32 *res);

/* |a| mod b over a's stored words; 0 when b is zero or a has length 0. */
uint32_t ModuloLittleMod_intbase32(const intbase32 *a, uint32_t b);

/* ---- Modular exponentiation ----------------------------------------------
 * res := a^exp mod mod for non-negative a and exp (their sign flags are not
 * read). res is normalised and non-negative and is written only at the end,
 * so it may be any input. Results: 0; -8 when mod is zero; -11 when mod has
 * more than 135 significant words (31 for the twins) or, in the forms that
 * reduce by Barrett, when the base is too long for it (a base whose square
 * has 2k + 2 words or more, k = significant words of mod).
 *
 * Shortcuts, tested in this order, the first that applies answering:
 *   ExpModOdd:                  exp 0 -> 1; mod 0 -> -8; a 0 -> 0; a 1 -> 1;
 *                               exp 1 -> ClassicalModulo(a, mod); mod 1 -> 0.
 *   ExpModEven, ExpModOddAlw,   exp 0 -> 1; mod 0 -> -8; a 0 -> 0; a 1 -> 1;
 *   ExpModEvenAlw:              Barrett constant (its code); exp 1 ->
 *                               BarrettReduction(a, mod, mu).
 * The dispatchers ExpMod and ExpModAlw return -8 for a zero modulus first,
 * then call the odd or even form by the parity of mod. The odd forms given
 * an even modulus compute the result with the even form's method.
 *
 * Constant time: ExpModAlw_intbase32, ExpModOddAlw_intbase32 and
 * ExpModEvenAlw_intbase32, past their shortcuts, run in time and with
 * memory accesses that depend only on the modulus, the stored length of exp
 * and the significant length of a, never on the values of the exponent's or
 * the base's words: a fixed window over all 32 * exp.length bits, on
 * Montgomery products (odd modulus) or Barrett reductions (even modulus),
 * every table entry read at each selection, fixed-length products, final
 * subtractions always formed and chosen by mask. Not covered: the
 * shortcut tests (exp 0 or 1, a 0 or 1), which look at the values and
 * answer early, and, in the even form, the check of a base longer than the
 * modulus (its square is formed in variable time). The plain forms (ExpMod,
 * ExpModOdd, ExpModEven and the twins) are not constant time. */
int32_t ExpMod_intbase32(const intbase32 *a, const intbase32 *exp, const intbase32 *mod, intbase32 *res);
int32_t ExpModOdd_intbase32(const intbase32 *a, const intbase32 *exp, const intbase32 *mod, intbase32 *res);
int32_t ExpModEven_intbase32(const intbase32 *a, const intbase32 *exp, const intbase32 *mod, intbase32 *res);
int32_t ExpModAlw_intbase32(const intbase32 *a, const intbase32 *exp, const intbase32 *mod, intbase32 *res);
int32_t ExpModOddAlw_intbase32(const intbase32 *a, const intbase32 *exp, const intbase32 *mod, intbase32 *res);
int32_t ExpModEvenAlw_intbase32(const intbase32 *a, const intbase32 *exp, const intbase32 *mod, intbase32 *res);
int32_t ExpMod_intbase32ecc(const intbase32ecc *a, const intbase32ecc *exp, const intbase32ecc *mod,
                            intbase32ecc *res);
int32_t ExpModOdd_intbase32ecc(const intbase32ecc *a, const intbase32ecc *exp, const intbase32ecc *mod,
                               intbase32ecc *res);
int32_t ExpModEven_intbase32ecc(const intbase32ecc *a, const intbase32ecc *exp, const intbase32ecc *mod,
                                intbase32ecc *res);

#ifdef __cplusplus
}
#endif

#endif
