/* EdDSA on edwards448 (library edwards448): Ed448 as RFC 8032 defines it
 * (SHAKE256 with the dom4 prefix of phflag 0 and an empty context, 57-byte
 * keys, 114-byte signatures R || S, little-endian), with the unit's number
 * and point arithmetic.
 *
 * Numbers are arrays of 29 unsigned 32-bit words, least significant first;
 * field elements lie below p = 2^448 - 2^224 - 1 (a value equal to p counts
 * as 0). A point (ECpoint448) is three such numbers X, Y, Z (x = X/Z,
 * y = Y/Z); an encoded point ("Underlined" form) is 15 words: the affine y
 * in words 0..13 and the least significant bit of x in bit 455. Every
 * function may write its result over one of its operands.
 *
 * Codes: 0 success; -1800 too long (shifts, bit setting, increments); -1801
 * a NULL pointer; -1804 an operand or coordinate above p; -1805 a point with
 * Z = 0; -1807 no x for the encoded y; -1808 invalid signature; -1810 not on
 * the curve; -1811 a < b in a subtraction; -1812 decrement of zero (an
 * encoded y of 0); -12 the random device failed.
 *
 * Scalar multiplications, key generation and signing run in constant time
 * in the secret scalar and key. */
#ifndef ZC_EDWARDS_EDWARDS448_H
#define ZC_EDWARDS_EDWARDS448_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define EDWARDS448_WORDS 29
#define EDWARDS448_UNDERLINED_WORDS 15
#define EDWARDS448_KEY_BYTES 57
#define EDWARDS448_SIGNATURE_BYTES 114
#define EDWARDS448_DIGITS 112

typedef uint32_t ECpoint448[3][EDWARDS448_WORDS];

/* Read-only curve constants: the field prime, the group order l (446 bits),
 * floor(2^896 / l), d = p - 39081, the base point B (Z = 1) and the base
 * table: entry j is ((j mod 8) + 1) * 256^(j div 8) * B, affine (Z = 1). */
extern const uint32_t Modulo_Field448[EDWARDS448_WORDS];
extern const uint32_t l448[EDWARDS448_WORDS];
extern const uint32_t mu448[EDWARDS448_WORDS];
extern const uint32_t d_curve448[EDWARDS448_WORDS];
extern const ECpoint448 ECpoint448_base;
extern const ECpoint448 ECpoint448_base_mult[448];

/* ---- Numbers ------------------------------------------------------------
 * Shift names: Leftshift divides (moves toward word 0), Rightshift
 * multiplies. */
int32_t Testbit_edwards448(const uint32_t a[EDWARDS448_WORDS], uint32_t pos); /* 0 for pos >= 928 */
int32_t Memset_edwards448(uint32_t a[EDWARDS448_WORDS]);
int32_t Numberbits_edwards448(const uint32_t a[EDWARDS448_WORDS]);
int32_t Equality_edwards448(const uint32_t a[EDWARDS448_WORDS], const uint32_t b[EDWARDS448_WORDS]);
int32_t Comparison_edwards448(const uint32_t a[EDWARDS448_WORDS], const uint32_t b[EDWARDS448_WORDS]);
void Copy_edwards448(const uint32_t a[EDWARDS448_WORDS], uint32_t b[EDWARDS448_WORDS]); /* b := a */
int32_t Equalzero_edwards448(const uint32_t a[EDWARDS448_WORDS]);
int32_t Equalone_edwards448(const uint32_t a[EDWARDS448_WORDS]);
int32_t Subtraction_edwards448(const uint32_t a[EDWARDS448_WORDS], const uint32_t b[EDWARDS448_WORDS],
                               uint32_t res[EDWARDS448_WORDS]);
void Add_edwards448(const uint32_t a[EDWARDS448_WORDS], const uint32_t b[EDWARDS448_WORDS],
                    uint32_t res[EDWARDS448_WORDS]);
int32_t Mult_edwards448(const uint32_t a[EDWARDS448_WORDS], const uint32_t b[EDWARDS448_WORDS],
                        uint32_t res[EDWARDS448_WORDS]);
int32_t Moduloq_edwards448(uint32_t a[EDWARDS448_WORDS]);
void Truncate_edwards448(uint32_t a[EDWARDS448_WORDS], uint32_t new_length);
int32_t Increment_edwards448(uint32_t a[EDWARDS448_WORDS]);
int32_t PlusTwo_edwards448(uint32_t a[EDWARDS448_WORDS]);
int32_t Decrement_edwards448(uint32_t a[EDWARDS448_WORDS]);
int32_t Bittoone_edwards448(uint32_t a[EDWARDS448_WORDS], uint32_t pos);
int32_t Bittozero_edwards448(uint32_t a[EDWARDS448_WORDS], uint32_t pos);
void Leftshiftonebit_edwards448(uint32_t a[EDWARDS448_WORDS]);
int32_t Rightshiftonebit_edwards448(uint32_t a[EDWARDS448_WORDS]);
void Leftshiftbase_edwards448(uint32_t a[EDWARDS448_WORDS], uint32_t shift);
int32_t Rightshiftbase_edwards448(uint32_t a[EDWARDS448_WORDS], uint32_t shift);
void Leftshiftnbit_edwards448(uint32_t a[EDWARDS448_WORDS], uint32_t nb_bits);
int32_t Rightshiftnbit_edwards448(uint32_t a[EDWARDS448_WORDS], uint32_t nb_bits);
/* res := x * y / 2^448 mod m, word-serial, with m' = 1 (right for p448). */
int32_t Montgomery_edwards448(const uint32_t x[EDWARDS448_WORDS], const uint32_t y[EDWARDS448_WORDS],
                              const uint32_t m[EDWARDS448_WORDS], uint32_t res[EDWARDS448_WORDS]);
int32_t Inversion_edwards448(const uint32_t a[EDWARDS448_WORDS], uint32_t res[EDWARDS448_WORDS]);
int32_t Modulol_edwards448(uint32_t a[EDWARDS448_WORDS]);
void ModuloPower2_edwards448(const uint32_t a[EDWARDS448_WORDS], uint32_t exp2, uint32_t res[EDWARDS448_WORDS]);
/* Signed radix-16 digits of r (below 2^446): digits in [-8, 8], r = sum res[i] 16^i. */
int32_t rBase32_edwards448(const uint32_t r[EDWARDS448_WORDS], int32_t res[EDWARDS448_DIGITS]);

/* ---- Points --------------------------------------------------------------- */
int32_t Doubling_edwards448(const ECpoint448 P1, ECpoint448 P3);
int32_t AddPoints_edwards448(const ECpoint448 P1, const ECpoint448 P2, ECpoint448 P3);
int32_t EqualityPoint_edwards448(const ECpoint448 A, const ECpoint448 B); /* 1, 0 or a code */
int32_t VerifPointInCurve_edwards448(const ECpoint448 P);                /* 0 or -1810 */
/* res := a*B; a is left reduced modulo l. */
int32_t ScalarMultiplicationBase_edwards448(uint32_t a[EDWARDS448_WORDS], ECpoint448 res);
/* res := a*A; a is left reduced modulo l. */
int32_t ScalarMultiplicationPoint_edwards448(uint32_t a[EDWARDS448_WORDS], const ECpoint448 A, ECpoint448 res);

/* ---- Ed448 ------------------------------------------------------------------ */
int32_t EdDSA_Curve448_GenerateKeys(uint8_t publicKey[EDWARDS448_KEY_BYTES], uint8_t privateKey[EDWARDS448_KEY_BYTES]);
/* The public key hashed into the signature is the one derived from the
 * private key; publicKeySender must be given but is not read. */
int32_t EdDSA_Curve448_Signature(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                                 const uint8_t privateKeySender[EDWARDS448_KEY_BYTES],
                                 const uint8_t publicKeySender[EDWARDS448_KEY_BYTES],
                                 uint8_t signature[EDWARDS448_SIGNATURE_BYTES]);
/* 0 valid, -1808 invalid. */
int32_t EdDSA_Curve448_Verification(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                                    const uint8_t publicKeySender[EDWARDS448_KEY_BYTES],
                                    const uint8_t signature[EDWARDS448_SIGNATURE_BYTES]);
/* 1 when publicKey encodes s*B for the scalar s of privateKey, 0 when not. */
int32_t IsValidKey(const uint8_t publicKey[EDWARDS448_KEY_BYTES], const uint8_t privateKey[EDWARDS448_KEY_BYTES]);
/* 1 when the encode/decode round trip of a fixed point works. */
int32_t testEdwards448(void);
/* a := the secret scalar 2^447 + bits 2..446 of SHAKE256(k), h := the nonce prefix (57 bytes). */
int32_t GenerateSecretParametersFromk_edwards448(const uint8_t k[EDWARDS448_KEY_BYTES],
                                                 uint8_t h[EDWARDS448_KEY_BYTES], uint32_t a[EDWARDS448_WORDS]);
int32_t GenerateaFromk_edwards448(const uint8_t k[EDWARDS448_KEY_BYTES], uint32_t a[EDWARDS448_WORDS]);
int32_t ECpoint448ToUnderlined_edwards448(const ECpoint448 A, uint32_t UA[EDWARDS448_UNDERLINED_WORDS]);
/* Bits 448..454 of UA are ignored. */
int32_t UnderlinedToECpoint448_edwards448(const uint32_t UA[EDWARDS448_UNDERLINED_WORDS], ECpoint448 A);
void UnderlinedToChar_edwards448(const uint32_t r[EDWARDS448_UNDERLINED_WORDS], uint8_t rc[EDWARDS448_KEY_BYTES]);
/* 1 when X is a non-zero square modulo p, else 0. */
int32_t QuadraticResidue_edwards448(const uint32_t X[EDWARDS448_WORDS]);

#ifdef __cplusplus
}
#endif

#endif
