/* PBKDF2 (RFC 8018, section 5.2) over HMAC-SHA-2, HMAC-SHA-3 or the HMAC
 * construction over SHAKE128.
 *
 * The passphrase is always the HMAC key; the salt followed by the block
 * index (32-bit big-endian, from 1) is the first message of every block.
 *
 * Codes: 0 success; -1101 a NULL passphrase or output (or a NULL salt with a
 * nonzero length); -1102 a work block cannot be allocated; -1104 `h` is
 * neither hSHA2 nor hSHA3; -104 a SHA-2 size other than 256, 384, 512;
 * -1004 a SHA-3 size below 8 bits. On an error outputBuffer is not
 * written.
 */
#ifndef ZC_HASH_PBKDF2_H
#define ZC_HASH_PBKDF2_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Hash-family selector, held in 32 bits. */
typedef int32_t hashFunctions;
enum { hSHA2 = 0, hSHA3 = 1 };

/* Derives outputSizeBits/8 bytes (integer division) into outputBuffer from
 * inputSizeBytes bytes of passphrase and saltSizeBytes bytes of salt, with
 * `counter` PRF calls per block (0 counts as 1). The PRF by h and
 * hashSizeBits (the PRF's output, in bits):
 *   hSHA2  256, 384, 512         HMAC-SHA-256/384/512
 *   hSHA3  224, 256, 384, 512    HMAC-SHA3-224/256/384/512
 *   hSHA3  any other size >= 8   the SHAKE128 HMAC with hashSizeBits/8
 *                                bytes of output
 * Checks, in order: -1102 the work block; -1101 the pointers; -104 / -1004 /
 * -1104 a size no PRF of h can give (before it is divided by); an output of
 * no blocks (outputSizeBits 0) returns 0 without writing; -1102 the output
 * blocks; -1104 an unknown h. */
int32_t PBKDF2_KeyDerivationFunction(const uint8_t *inputBuffer, uint32_t inputSizeBytes, const uint8_t *salt,
                                     uint32_t saltSizeBytes, uint32_t counter, hashFunctions h,
                                     int32_t hashSizeBits, uint32_t outputSizeBits, uint8_t *outputBuffer);

#ifdef __cplusplus
}
#endif

#endif
