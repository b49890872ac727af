/* Random bytes and random integers from the operating system's devices.
 *
 * The functions whose names carry a U read "/dev/urandom", the others
 * "/dev/random". None keeps state between calls: each call opens its
 * device, reads what it needs and closes it again.
 *
 * Codes: 0 on success; -12 when the device cannot be opened, or when it
 * ends or keeps failing before the requested bytes have been read.
 */
#ifndef ZC_ARITH_RANDOM_H
#define ZC_ARITH_RANDOM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Fills MyBuffer[0 .. len-1] from "/dev/random". Returns 0 or -12; when the
 * device cannot be opened nothing is written. MyBuffer holds len bytes. */
int32_t RandomBuffer(uint32_t len, uint8_t *MyBuffer);

/* The same from "/dev/urandom". */
int32_t RandomUBuffer(uint32_t len, uint8_t *MyBuffer);

/* A value in 0 .. 2^31-1: four bytes of "/dev/random" read as a big-endian
 * number with its top bit cleared. Returns -12 on failure, so a negative
 * result always means the device failed. */
int32_t RandomInt(void);

/* The same from "/dev/urandom". */
int32_t RandomUInt(void);

#ifdef __cplusplus
}
#endif

#endif
