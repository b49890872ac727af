/* EdDSA on the twisted Edwards curve -x^2 + y^2 = 1 + d x^2 y^2 over
 * p = 2^511 - 187 (library edwards511187; the Edwards form of M-511,
 * cofactor 8, base point of prime order l511187), with the unit's number and
 * point arithmetic.
 *
 * Numbers are arrays of 32 unsigned 32-bit words, least significant first;
 * field elements lie below p (a value equal to p counts as 0). A point
 * (ECpoint511187) is four such numbers X, Y, Z, T in extended coordinates
 * (x = X/Z, y = Y/Z, T*Z = X*Y); an encoded point ("Underlined" form) is 16
 * words: the affine y in bits 0..510 and the least significant bit of x in
 * bit 511. Every function may write its result over one of its operands.
 *
 * Byte strings (keys, signatures) hold 32-bit words in the pair-swapped
 * order: word i at bytes 4i..4i+3 as bits 8..15, 0..7, 24..31, 16..23.
 * Private key: 64 random bytes; public key: the encoded point A = a*B;
 * signature: 128 bytes, S (16 words) then the encoded R (16 words).
 *
 * Codes: 0 success; -900 too long (shifts, bit setting, increments); -901 a
 * NULL pointer; -904 an operand or coordinate above p; -905 a point with
 * Z = 0; -906 equal operands of AddPoints_edwards511187; -907 no x for the
 * encoded y; -908 invalid signature; -910 not on the curve; -911 a < b in a
 * subtraction; -912 decrement of zero (an encoded y of 0); -913 a wrong m'
 * for Montgomery_edwards511187; -12 the random device failed.
 *
 * Scalar multiplications, key generation and signing run in constant time
 * in the secret scalar and key. */
#ifndef ZC_EDWARDS_EDWARDS511187_H
#define ZC_EDWARDS_EDWARDS511187_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define EDWARDS511187_WORDS 32
#define EDWARDS511187_UNDERLINED_WORDS 16
#define EDWARDS511187_KEY_BYTES 64
#define EDWARDS511187_SIGNATURE_BYTES 128
#define EDWARDS511187_DIGITS 128

typedef uint32_t ECpoint511187[4][EDWARDS511187_WORDS];

/* Read-only curve constants: the field prime, the group order l (509 bits),
 * floor(2^1024 / l), d, the square root 2^((p-1)/4) of -1, the base point B
 * (y = 2/3, x odd, Z = 1) and the base table: entry j is
 * ((j mod 8) + 1) * 256^(j div 8) * B, affine (Z = 1, T = xy). */
extern const uint32_t Modulo_Field511187[EDWARDS511187_WORDS];
extern const uint32_t l511187[EDWARDS511187_WORDS];
extern const uint32_t mu511187[EDWARDS511187_WORDS];
extern const uint32_t d_curve511187[EDWARDS511187_WORDS];
extern const uint32_t sqrt_minus1_511187[EDWARDS511187_WORDS];
extern const ECpoint511187 ECpoint511187_base;
extern const ECpoint511187 ECpoint511187_base_mult[512];

/* ---- Numbers ------------------------------------------------------------
 * Shift names: Leftshift divides (moves toward word 0), Rightshift
 * multiplies. */
int32_t Testbit_edwards511187(const uint32_t a[EDWARDS511187_WORDS], uint32_t pos); /* 0 for pos >= 1024 */
int32_t Memset_edwards511187(uint32_t a[EDWARDS511187_WORDS]);
int32_t Numberbits_edwards511187(const uint32_t a[EDWARDS511187_WORDS]);
int32_t Equality_edwards511187(const uint32_t a[EDWARDS511187_WORDS], const uint32_t b[EDWARDS511187_WORDS]);
int32_t Comparison_edwards511187(const uint32_t a[EDWARDS511187_WORDS], const uint32_t b[EDWARDS511187_WORDS]);
void Copy_edwards511187(const uint32_t a[EDWARDS511187_WORDS], uint32_t b[EDWARDS511187_WORDS]); /* b := a */
int32_t Equalzero_edwards511187(const uint32_t a[EDWARDS511187_WORDS]);
int32_t Equalone_edwards511187(const uint32_t a[EDWARDS511187_WORDS]);
int32_t Subtraction_edwards511187(const uint32_t a[EDWARDS511187_WORDS], const uint32_t b[EDWARDS511187_WORDS],
                                  uint32_t res[EDWARDS511187_WORDS]);
void Add_edwards511187(const uint32_t a[EDWARDS511187_WORDS], const uint32_t b[EDWARDS511187_WORDS],
                       uint32_t res[EDWARDS511187_WORDS]);
int32_t Mult_edwards511187(const uint32_t a[EDWARDS511187_WORDS], const uint32_t b[EDWARDS511187_WORDS],
                           uint32_t res[EDWARDS511187_WORDS]);
int32_t Moduloq_edwards511187(uint32_t a[EDWARDS511187_WORDS]);
void Truncate_edwards511187(uint32_t a[EDWARDS511187_WORDS], uint32_t new_length);
int32_t Increment_edwards511187(uint32_t a[EDWARDS511187_WORDS]);
int32_t PlusTwo_edwards511187(uint32_t a[EDWARDS511187_WORDS]);
int32_t Decrement_edwards511187(uint32_t a[EDWARDS511187_WORDS]);
int32_t Bittoone_edwards511187(uint32_t a[EDWARDS511187_WORDS], uint32_t pos);
int32_t Bittozero_edwards511187(uint32_t a[EDWARDS511187_WORDS], uint32_t pos);
void Leftshiftonebit_edwards511187(uint32_t a[EDWARDS511187_WORDS]);
int32_t Rightshiftonebit_edwards511187(uint32_t a[EDWARDS511187_WORDS]);
void Leftshiftbase_edwards511187(uint32_t a[EDWARDS511187_WORDS], uint32_t shift);
int32_t Rightshiftbase_edwards511187(uint32_t a[EDWARDS511187_WORDS], uint32_t shift);
void Leftshiftnbit_edwards511187(uint32_t a[EDWARDS511187_WORDS], uint32_t nb_bits);
int32_t Rightshiftnbit_edwards511187(uint32_t a[EDWARDS511187_WORDS], uint32_t nb_bits);
/* res := x * y / 2^512 mod m, word-serial; -913 unless m[0] * mprime = -1 mod 2^32
 * (mprime = 0xA18A4473 for p). */
int32_t Montgomery_edwards511187(const uint32_t x[EDWARDS511187_WORDS], const uint32_t y[EDWARDS511187_WORDS],
                                 const uint32_t m[EDWARDS511187_WORDS], uint64_t mprime,
                                 uint32_t res[EDWARDS511187_WORDS]);
int32_t Inversion_edwards511187(const uint32_t a[EDWARDS511187_WORDS], uint32_t res[EDWARDS511187_WORDS]);
int32_t Modulol_edwards511187(uint32_t a[EDWARDS511187_WORDS]);
void ModuloPower2_edwards511187(const uint32_t a[EDWARDS511187_WORDS], uint32_t exp2,
                                uint32_t res[EDWARDS511187_WORDS]);
/* Reduces r modulo l in place, then its signed radix-16 digits: digits in
 * [-8, 8], r = sum res[i] 16^i. */
int32_t rBase32_edwards511187(uint32_t r[EDWARDS511187_WORDS], int32_t res[EDWARDS511187_DIGITS]);

/* ---- Points --------------------------------------------------------------- */
int32_t Doubling_edwards511187(const ECpoint511187 P1, ECpoint511187 P3);
/* The dedicated addition: refuses equal operands with -906. */
int32_t AddPoints_edwards511187(const ECpoint511187 P1, const ECpoint511187 P2, ECpoint511187 P3);
int32_t EqualityPoint_edwards511187(const ECpoint511187 A, const ECpoint511187 B); /* 1, 0 or a code */
int32_t VerifPointInCurve_edwards511187(const ECpoint511187 P);                   /* 0 or -910 */
/* res := a*B; a is left reduced modulo l. */
int32_t ScalarMultiplicationBase_edwards511187(uint32_t a[EDWARDS511187_WORDS], ECpoint511187 res);
/* res := a*A (T of A is recomputed from X, Y, Z); a is left reduced modulo l. */
int32_t ScalarMultiplicationPoint_edwards511187(uint32_t a[EDWARDS511187_WORDS], const ECpoint511187 A,
                                                ECpoint511187 res);

/* ---- EdDSA ------------------------------------------------------------------ */
int32_t EdDSA_Curve511187_GenerateKeys(uint8_t publicKey[EDWARDS511187_KEY_BYTES],
                                       uint8_t privateKey[EDWARDS511187_KEY_BYTES]);
/* The public key hashed into the signature is the one derived from the
 * private key; publicKeySender must be given but is not read. */
int32_t EdDSA_Curve511187_Signature(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                                    const uint8_t privateKeySender[EDWARDS511187_KEY_BYTES],
                                    const uint8_t publicKeySender[EDWARDS511187_KEY_BYTES],
                                    uint8_t signature[EDWARDS511187_SIGNATURE_BYTES]);
/* 0 valid, -908 invalid. */
int32_t EdDSA_Curve511187_Verification(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                                       const uint8_t publicKeySender[EDWARDS511187_KEY_BYTES],
                                       const uint8_t signature[EDWARDS511187_SIGNATURE_BYTES]);
/* a := the secret scalar 2^510 + bits 3..509 of SHAKE256(k) (read little-endian),
 * h := the nonce prefix (64 bytes). */
int32_t GenerateSecretParametersFromk_edwards511187(const uint8_t k[EDWARDS511187_KEY_BYTES],
                                                    uint8_t h[EDWARDS511187_KEY_BYTES],
                                                    uint32_t a[EDWARDS511187_WORDS]);
int32_t GenerateaFromk_edwards511187(const uint8_t k[EDWARDS511187_KEY_BYTES], uint32_t a[EDWARDS511187_WORDS]);
int32_t ECpoint511187ToUnderlined_edwards511187(const ECpoint511187 A, uint32_t UA[EDWARDS511187_UNDERLINED_WORDS]);
int32_t UnderlinedToECpoint511187_edwards511187(const uint32_t UA[EDWARDS511187_UNDERLINED_WORDS], ECpoint511187 A);
/* 1 when X is a non-zero square modulo p, else 0. */
int32_t QuadraticResidue_edwards511187(const uint32_t X[EDWARDS511187_WORDS]);

#ifdef __cplusplus
}
#endif

#endif
