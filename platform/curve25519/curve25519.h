/* The Edwards form of Curve25519 (the Ed25519 group of RFC 8032) for the
 * hybrid encryption unit, on libsodium: key pairs, the secret scalar of a
 * private key, point decoding, encoding and multiplication.
 *
 * Formats.
 *  - Private key: 32 random bytes (the RFC 8032 private key).
 *  - Encoded point: 8 words of 32 bits, least significant word first: the
 *    affine y (255 bits) with the least significant bit of the affine x in
 *    bit 255. Read as little-endian bytes it is the RFC 8032 encoding.
 *  - Public key: the encoded point a·B written with UnsignedIntToChar (each
 *    word as bytes b1 b0 b3 b2, b0 being its low byte): the RFC 8032 public
 *    key with every two adjacent bytes swapped. CharToUnsignedInt reads it
 *    back into the 8 words.
 *  - Scalar: 16 words, least significant first; the RFC 8032 secret scalar
 *    fills words 0..7 and words 8..15 are zero.
 *  - ECpoint25519: four coordinates of 16 words. The layer keeps a point in
 *    compressed form: Y holds the encoded point in words 0..7 (words 8..15
 *    zero); X, Z and T are written as 0, 1 and 0 and never read. The neutral
 *    point (0, 1, 1, 0), which callers preset, is so the encoding of itself.
 *
 * Checks. Decoding refuses a y that is not below p = 2^255 - 19 (-404). The
 * multiplication takes points of the prime-order subgroup only: a point off
 * the curve returns -407, and a point of small order, one with a
 * small-order component, or the neutral point returns -410, so that no
 * product can carry a small-order part or be the neutral point.
 *
 * Codes: 0 on success; -401 a NULL pointer; -400 a point with words 8..15
 * of Y set; -404, -407, -410 as above; -12 when no random bytes can be had.
 */
#ifndef ZC_PLATFORM_CURVE25519_CURVE25519_H
#define ZC_PLATFORM_CURVE25519_CURVE25519_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  uint32_t X[16];
  uint32_t Y[16];
  uint32_t Z[16];
  uint32_t T[16];
} ECpoint25519;

/* A fresh key pair: privateKey (32 bytes) from the system's random source,
 * publicKey (32 bytes) its public key in the pair-swapped order. */
int32_t EdDSA_Curve25519_GenerateKeys(uint8_t *publicKey, uint8_t *privateKey);

/* a (16 words) := the secret scalar of the 32-byte private key k: the first
 * 32 bytes of SHA-512(k), little-endian, bits 0..2 and 255 cleared and bit
 * 254 set. */
int32_t GenerateaFromk_ed25519(const uint8_t *k, uint32_t *a);

/* A := the point of the encoded point UA (8 words). */
int32_t UnderlinedToECpoint25519_ed25519(const uint32_t *UA, ECpoint25519 *A);

/* res := a·A for any scalar a of 16 words (it acts modulo the group order)
 * and a point A of the prime-order subgroup; res may be A. The product of
 * a scalar that is a multiple of the group order would be the neutral
 * point, and is refused with -410 like one. In constant time in a. */
int32_t ScalarMultiplicationPoint_ed25519(const uint32_t *a, const ECpoint25519 *A, ECpoint25519 *res);

/* UA (8 words) := the encoding of A. */
int32_t ECpoint25519ToUnderlined_ed25519(const ECpoint25519 *A, uint32_t *UA);

#ifdef __cplusplus
}
#endif

#endif
