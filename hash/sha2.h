/* SHA-1 and SHA-2 (SHA-256, SHA-384, SHA-512) with HMAC over SHA-2.
 *
 * Digests are the FIPS 180-4 values: message bytes are read as big-endian
 * words and the chaining words are written out big-endian. Sizes named
 * `hashSizeBits` are bits (256, 384 or 512) and the output is always
 * hashSizeBits/8 bytes; every other size and count is in bytes.
 *
 * Codes: 0 success, -101 a required pointer is NULL, -103 a file cannot be
 * opened or read, -104 `hashSizeBits` is not 256, 384 or 512, -106 an HMAC
 * does not match. On every failure the output is left untouched.
 */
#ifndef ZC_HASH_SHA2_H
#define ZC_HASH_SHA2_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Round constants ---------------------------------------------------- */

/* Fill K with the 80 SHA-1 round constants (each of the four, 20 times). */
void Constants_sha1(uint32_t K[80]);
/* Fill K with the 64 SHA-256 round constants. */
void Constants_sha2(uint32_t K[64]);
/* Fill K with the 80 SHA-384/SHA-512 round constants. */
void Constants_sha512(uint64_t K[80]);

/* ---- Round functions ---------------------------------------------------- */

uint32_t Ch_sha256(uint32_t x, uint32_t y, uint32_t z);
uint32_t Maj_sha256(uint32_t x, uint32_t y, uint32_t z);
uint32_t bigsigma0_sha256(uint32_t x);    /* ROTR 2 ^ ROTR 13 ^ ROTR 22 */
uint32_t bigsigma1_sha256(uint32_t x);    /* ROTR 6 ^ ROTR 11 ^ ROTR 25 */
uint32_t littlesigma0_sha256(uint32_t x); /* ROTR 7 ^ ROTR 18 ^ SHR 3 */
uint32_t littlesigma1_sha256(uint32_t x); /* ROTR 17 ^ ROTR 19 ^ SHR 10 */

uint64_t Ch_sha512(uint64_t x, uint64_t y, uint64_t z);
uint64_t Maj_sha512(uint64_t x, uint64_t y, uint64_t z);
uint64_t bigsigma0_sha512(uint64_t x);    /* ROTR 28 ^ ROTR 34 ^ ROTR 39 */
uint64_t bigsigma1_sha512(uint64_t x);    /* ROTR 14 ^ ROTR 18 ^ ROTR 41 */
uint64_t littlesigma0_sha512(uint64_t x); /* ROTR 1 ^ ROTR 8 ^ SHR 7 */
uint64_t littlesigma1_sha512(uint64_t x); /* ROTR 19 ^ ROTR 61 ^ SHR 6 */

/* Left rotation of x by n bits (n taken modulo 32). */
uint32_t ROTL_sha1(uint32_t x, uint32_t n);
/* x ^ y ^ z */
uint32_t Parity_sha1(uint32_t x, uint32_t y, uint32_t z);
/* The SHA-1 round function of round t: Ch for 0-19, Parity for 20-39 and
 * 60-79, Maj for 40-59. */
uint32_t ft_sha1(uint32_t x, uint32_t y, uint32_t z, uint32_t t);

/* ---- Block layer ---------------------------------------------------------
 * One compression of one block into the chaining value H (H0..H7, a to h),
 * updated in place, with the round constants K the caller passes (fill them
 * with the matching Constants_ function). No checks, no padding: a caller
 * that streams loads the initial value, feeds every full block, pads the end
 * itself and writes H out big-endian (SHA-384 keeps the first 6 words). */

void SHA1_BlockHash(const uint8_t message[64], const uint32_t K[80], uint32_t H[5]);
void SHA256_BlockHash(const uint8_t message[64], const uint32_t K[64], uint32_t H[8]);
void SHA384_BlockHash(const uint8_t message[128], const uint64_t K[80], uint64_t H[8]);
void SHA512_BlockHash(const uint8_t message[128], const uint64_t K[80], uint64_t H[8]);

/* ---- One-shot hashing of buffers ---------------------------------------
 * Hash inputSizeBytes bytes of inputBuffer into bufferHash (20, 32, 48 or
 * 64 bytes). Any length is hashed exactly. A NULL input with a count of 0
 * is the empty message; a NULL input with a non-zero count or a NULL output
 * gives -101. */

int32_t SHA1_BufferHash(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *bufferHash);
int32_t SHA256_BufferHash(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *bufferHash);
int32_t SHA384_BufferHash(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *bufferHash);
int32_t SHA512_BufferHash(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *bufferHash);

/* SHA-256, SHA-384 or SHA-512 by hashSizeBits. Checks in this order:
 * inputBuffer or bufferHash NULL gives -101 (even with a count of 0), then a
 * size other than 256, 384, 512 gives -104. */
int32_t SHA2_BufferHash(const uint8_t *inputBuffer, uint32_t inputSizeBytes, int32_t hashSizeBits,
                        uint8_t *bufferHash);

/* ---- One-shot hashing of files -----------------------------------------
 * Hash the whole content of the named file (any size; pipes too) into
 * fileHash (20, 32, 48 or 64 bytes). A NULL path or output gives -101; a
 * file that cannot be opened or fails while being read gives -103. */

int32_t SHA1_FileHash(const char *inputFilePath, uint8_t *fileHash);
int32_t SHA256_FileHash(const char *inputFilePath, uint8_t *fileHash);
int32_t SHA384_FileHash(const char *inputFilePath, uint8_t *fileHash);
int32_t SHA512_FileHash(const char *inputFilePath, uint8_t *fileHash);

/* Dispatches by hashSizeBits to the three functions above: -104 for any
 * other size (checked first), then their codes. */
int32_t SHA2_FileHash(const char *inputFilePath, int32_t hashSizeBits, uint8_t *fileHash);

/* ---- HMAC over SHA-2 -----------------------------------------------------
 * HMAC (RFC 2104) with SHA-256 (64-byte blocks), SHA-384 or SHA-512
 * (128-byte blocks); a key longer than the block is hashed first. Writes
 * hashSizeBits/8 bytes to hmac, which may be the same buffer as inputBuffer.
 * Checks: -104 for a size other than 256, 384, 512, then -101 for a NULL
 * hmac, a NULL key with a non-zero keySizeBytes or a NULL input with a
 * non-zero inputSizeBytes. */
int32_t SHA2_HMAC(const uint8_t *inputBuffer, uint32_t inputSizeBytes, const uint8_t *key,
                  uint32_t keySizeBytes, int32_t hashSizeBits, uint8_t *hmac);

/* Recomputes the HMAC and compares its hashSizeBits/8 bytes with hmac in
 * constant time: 0 when equal, -106 when not; the codes of SHA2_HMAC first
 * (a NULL hmac gives -101). */
int32_t SHA2_VerifyHMAC(const uint8_t *inputBuffer, uint32_t inputSizeBytes, const uint8_t *key,
                        uint32_t keySizeBytes, int32_t hashSizeBits, const uint8_t *hmac);

#ifdef __cplusplus
}
#endif

#endif
