/* Argon2d key derivation (version 0x13, one lane, a 16-byte salt, no secret
 * and no associated data).
 */
#ifndef ZC_HASH_ARGON2D_H
#define ZC_HASH_ARGON2D_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Derives outputSizeBytes (at least 4) bytes into output from pwdSizeBytes
 * bytes of passphrase and the 16 bytes at salt, with `counter` passes over
 * `memory` KiB (at least 8; rounded down to a multiple of 4 blocks).
 *
 * Checks, in order: -1405 outputSizeBytes below 4; -1402 the tag buffer
 * cannot be allocated; -1401 a NULL passphrase with a nonzero length;
 * -1409 memory below 8; -1411 counter 0; -1402 the block memory cannot be
 * allocated. A NULL passphrase with length 0 is the empty passphrase. A NULL
 * salt is accepted and derives without salt bytes. A NULL output is
 * accepted: the derivation runs, nothing is written and the result is 0.
 * On an error output is not written. */
int Argon2_KeyDerivation(uint32_t counter, uint32_t memory, const uint8_t *passphrase, uint32_t pwdSizeBytes,
                         const uint8_t *salt, uint8_t *output, uint32_t outputSizeBytes);

#ifdef __cplusplus
}
#endif

#endif
