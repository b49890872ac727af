/* AES for the hybrid encryption units: encryption of buffers and strings
 * with AES-CBC and PKCS #7 padding, and a 128-bit AES-CMAC (NIST SP 800-38B)
 * over buffers, on OpenSSL's libcrypto.
 *
 * Keys are 128, 192 or 256 bits (`keySizeBits`), given as keySizeBits/8
 * bytes. The four mode arguments take exactly one setting:
 *
 *   mode        0    CBC
 *   ivText      ""   an all-zero IV: the callers derive a fresh key for
 *                    every message and never encrypt two messages under one
 *                    key, so the IV need not vary
 *   padding     1    PKCS #7: 1 to 16 bytes of value 1 to 16 are appended,
 *                    so n plaintext bytes give L = (n & ~15) + 16 cipher bytes
 *   ivInOutput  0    the IV is not written into the output
 *
 * any other setting returns -209. The MAC functions take `tagSizeBits` =
 * 128 only (-204 otherwise); verification compares in constant time.
 *
 * Codes: 0 on success; -201 a NULL pointer; -202 an allocation failure in
 * libcrypto, or an output length that does not fit in 32 bits; -205 a tag
 * that does not match; -206 a key size other than 128, 192 or 256; -207 a
 * cipher text whose length is not a multiple of 16; -208 a padding that is
 * not correct, or an empty cipher text (which cannot hold one); -209 an
 * unsupported mode setting. On failure no output is written, except that a
 * failed decryption clears the output it may have started.
 *
 * Input and output buffers must not overlap.
 */
#ifndef ZC_PLATFORM_AES_AES_H
#define ZC_PLATFORM_AES_AES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Encrypts inputSizeBytes bytes into outputBuffer, which holds at least
 * (inputSizeBytes & ~15) + 16 bytes; that length goes to *outputSizeBytes. */
int32_t AES_EncryptBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer,
                                uint32_t *outputSizeBytes, const uint8_t *key, int32_t keySizeBits, int32_t mode,
                                const char *ivText, int32_t padding, int32_t ivInOutput);

/* The same for the strlen(inputString) bytes of a NUL-terminated string. */
int32_t AES_EncryptString(const char *inputString, uint8_t *outputBuffer, uint32_t *outputSizeBytes, const uint8_t *key,
                          int32_t keySizeBits, int32_t mode, const char *ivText, int32_t padding, int32_t ivInOutput);

/* Decrypts inputSizeBytes cipher bytes into outputBuffer, which holds at
 * least inputSizeBytes bytes; the plaintext length goes to *outputSizeBytes. */
int32_t AES_DecryptBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer,
                                uint32_t *outputSizeBytes, const uint8_t *key, int32_t keySizeBits, int32_t mode,
                                const char *ivText, int32_t padding, int32_t ivInOutput);

/* The same, writing the plaintext followed by a NUL into outputString, which
 * holds at least inputSizeBytes bytes (the plaintext is at most
 * inputSizeBytes - 1 bytes, so the NUL always fits). A plaintext holding a
 * zero byte reads, as a string, up to that byte. */
int32_t AES_DecryptString(const uint8_t *inputBuffer, uint32_t inputSizeBytes, char *outputString, const uint8_t *key,
                          int32_t keySizeBits, int32_t mode, const char *ivText, int32_t padding, int32_t ivInOutput);

/* Writes the AES-CMAC of the input (16 bytes) into tag. */
int32_t AES_MAC_GenerationBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes, const uint8_t *key,
                                       int32_t keySizeBits, uint8_t *tag, int32_t tagSizeBits);

/* Returns 0 when tag (16 bytes) is the AES-CMAC of the input, else -205. */
int32_t AES_MAC_VerificationBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes, const uint8_t *key,
                                         int32_t keySizeBits, const uint8_t *tag, int32_t tagSizeBits);

#ifdef __cplusplus
}
#endif

#endif
