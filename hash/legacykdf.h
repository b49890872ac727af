/* The older PBKDF2 construction of this toolkit, kept to reproduce keys
 * derived with it bit for bit. It is NOT RFC 8018 PBKDF2:
 *   - the salt is exactly 60 bytes, and block i starts from those 60 bytes
 *     followed by i as a 32-bit LITTLE-endian number;
 *   - the running 64-byte value is the key of each step and the passphrase
 *     its message, through HMAC_SHA2_pbkdf2, a keyed SHA-512 with a 64-byte
 *     pad (not HMAC-SHA-512, whose block is 128 bytes);
 *   - a counter of 0 leaves every block all zero.
 * New keys should come from PBKDF2_KeyDerivationFunction (hash/pbkdf2.h).
 *
 * Codes: 0 success; -1101 a NULL pointer; -1102 a work block cannot be
 * allocated. On an error the output is not written.
 */
#ifndef ZC_HASH_LEGACYKDF_H
#define ZC_HASH_LEGACYKDF_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* output = SHA-512((key ^ 0x5C..) || SHA-512((key ^ 0x36..) || passphrase)),
 * with the 64 key bytes taken as they are (never hashed or padded) and the
 * passphrase read up to its terminating zero. output (64 bytes) may be the
 * same buffer as key. Returns 0, -1101 for a NULL argument or -1102. */
int32_t HMAC_SHA2_pbkdf2(const char *passphrase, const uint8_t key[64], uint8_t output[64]);

/* Derives outputSizeBits/8 bytes (integer division) into outputBuffer from
 * the NUL-terminated inputString and the 60 bytes at salt: blocks of 64
 * bytes, Ti = K1 ^ ... ^ Kc with K0 = salt || LE32(i) and
 * Kj = HMAC_SHA2_pbkdf2(inputString, Kj-1), c = counter.
 * Checks: -1101 a NULL inputString, salt or outputBuffer; -1102 the blocks
 * cannot be allocated; outputSizeBits 0 returns 0 without writing. */
int32_t PBKDF2_KeyDerivationFunction_OLD(const char *inputString, const uint8_t salt[60], uint32_t counter,
                                         uint32_t outputSizeBits, uint8_t *outputBuffer);

#ifdef __cplusplus
}
#endif

#endif
