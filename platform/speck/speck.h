/* The SPECK block cipher for word sizes n = 16, 24, 32, 48 and 64 bits.
 *
 * For each word size: a key schedule, a one-block encryption and a one-block
 * decryption. A block is two words, n/4 bytes; the key is m words, m*n/8
 * bytes, where m is `keySizeWords`. Accepted (n, m) pairs are the published
 * parameter sets, with their round counts T:
 *
 *   n = 16: m = 4 (T 22)                    SPECK-32/64
 *   n = 24: m = 3 (T 22), m = 4 (T 23)      SPECK-48/72, 48/96
 *   n = 32: m = 3 (T 26), m = 4 (T 27)      SPECK-64/96, 64/128
 *   n = 48: m = 2 (T 28), m = 3 (T 29)      SPECK-96/96, 96/144
 *   n = 64: m = 2 (T 32), m = 3 (T 33),     SPECK-128/128, 128/192,
 *           m = 4 (T 34)                    128/256
 *
 * Byte order. Every word is stored little-endian in n/8 bytes.
 *  - Block: bytes 0 .. n/8-1 hold the word y, bytes n/8 .. n/4-1 the word x,
 *    where (x, y) is the pair the round function works on. Read as one
 *    little-endian number the block is x*2^n + y, so the published vector
 *    written "x y" in hexadecimal is the byte string read backwards:
 *    SPECK-32/64 plain text "6574 694c" is the bytes 4c 69 74 65.
 *  - Key: word i at bytes i*n/8 .. (i+1)*n/8-1, word 0 being k0 and words
 *    1 .. m-1 being l0 .. l(m-2): the published key "1918 1110 0908 0100"
 *    is the bytes 00 01 08 09 10 11 18 19.
 *
 * Round keys go into a caller-owned array shaped for the word size with the
 * most rounds (see SPECKnn_ROUNDKEYS); 24-bit round keys are packed as three
 * little-endian bytes, 48-bit ones as three 16-bit words, low word first.
 * The caller wipes the array when done.
 *
 * Codes: 0 on success; -604 when `keySizeWords` is not accepted for the word
 * size (nothing is read or written); -601 for a NULL pointer. Input and
 * output blocks must not overlap; the block calls never change the input
 * block or the round keys.
 */
#ifndef ZC_PLATFORM_SPECK_SPECK_H
#define ZC_PLATFORM_SPECK_SPECK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SPECK16_ROUNDKEYS 22
#define SPECK24_ROUNDKEYS 23
#define SPECK32_ROUNDKEYS 27
#define SPECK48_ROUNDKEYS 29
#define SPECK64_ROUNDKEYS 34

/* n = 16: 4-byte blocks, 8-byte key (m = 4), 22 round keys. */
int32_t SPECK16_KeyExpansion(const uint8_t *key, uint32_t keySizeWords, uint16_t K[SPECK16_ROUNDKEYS]);
int32_t SPECK16_Encryption(const uint8_t *in, const uint16_t K[SPECK16_ROUNDKEYS], uint32_t keySizeWords, uint8_t *out);
int32_t SPECK16_Decryption(const uint8_t *in, const uint16_t K[SPECK16_ROUNDKEYS], uint32_t keySizeWords, uint8_t *out);

/* n = 24: 6-byte blocks, 9- or 12-byte key (m = 3, 4), round keys as 3 bytes. */
int32_t SPECK24_KeyExpansion(const uint8_t *key, uint32_t keySizeWords, uint8_t K[SPECK24_ROUNDKEYS][3]);
int32_t SPECK24_Encryption(const uint8_t *in, const uint8_t K[SPECK24_ROUNDKEYS][3], uint32_t keySizeWords, uint8_t *out);
int32_t SPECK24_Decryption(const uint8_t *in, const uint8_t K[SPECK24_ROUNDKEYS][3], uint32_t keySizeWords, uint8_t *out);

/* n = 32: 8-byte blocks, 12- or 16-byte key (m = 3, 4). */
int32_t SPECK32_KeyExpansion(const uint8_t *key, uint32_t keySizeWords, uint32_t K[SPECK32_ROUNDKEYS]);
int32_t SPECK32_Encryption(const uint8_t *in, const uint32_t K[SPECK32_ROUNDKEYS], uint32_t keySizeWords, uint8_t *out);
int32_t SPECK32_Decryption(const uint8_t *in, const uint32_t K[SPECK32_ROUNDKEYS], uint32_t keySizeWords, uint8_t *out);

/* n = 48: 12-byte blocks, 12- or 18-byte key (m = 2, 3), round keys as three
 * 16-bit words. */
int32_t SPECK48_KeyExpansion(const uint8_t *key, uint32_t keySizeWords, uint16_t K[SPECK48_ROUNDKEYS][3]);
int32_t SPECK48_Encryption(const uint8_t *in, const uint16_t K[SPECK48_ROUNDKEYS][3], uint32_t keySizeWords, uint8_t *out);
int32_t SPECK48_Decryption(const uint8_t *in, const uint16_t K[SPECK48_ROUNDKEYS][3], uint32_t keySizeWords, uint8_t *out);

/* n = 64: 16-byte blocks, 16-, 24- or 32-byte key (m = 2, 3, 4). */
int32_t SPECK64_KeyExpansion(const uint8_t *key, uint32_t keySizeWords, uint64_t K[SPECK64_ROUNDKEYS]);
int32_t SPECK64_Encryption(const uint8_t *in, const uint64_t K[SPECK64_ROUNDKEYS], uint32_t keySizeWords, uint8_t *out);
int32_t SPECK64_Decryption(const uint8_t *in, const uint64_t K[SPECK64_ROUNDKEYS], uint32_t keySizeWords, uint8_t *out);

#ifdef __cplusplus
}
#endif

#endif
