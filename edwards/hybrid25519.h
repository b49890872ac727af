/* ECIES on the Edwards form of Curve25519 (unit hybrid25519).
 *
 * Keys: 32-byte private keys and 32-byte public keys (the encoded point in
 * the pair-swapped byte order, see platform/curve25519/curve25519.h).
 *
 * Cipher text of an n-byte message, (n & ~15) + 64 bytes: the 32-byte
 * ephemeral public key, the (n & ~15) + 16 bytes of AES-128-CBC cipher
 * text, and the 16-byte AES-CMAC of that cipher text. The AES and MAC keys
 * are the two halves of SHA-256 of the encoded shared point (pair-swapped).
 *
 * Codes: 0 on success; -701 a NULL pointer; -702 an allocation failure, or
 * a message whose cipher text length does not fit in 32 bits; -700 a cipher
 * text shorter than 64 bytes; -207 a cipher text whose AES part is not a
 * multiple of 16 bytes; -205 a wrong tag (a changed cipher text or tag, or
 * the wrong private key); -203 a file that cannot be opened, read or
 * written; and the codes of the Curve25519 layer (-404, -407, -410 for a
 * public or ephemeral key that is not a point of the prime-order subgroup)
 * and of the AES layer, unchanged. A failed call writes no output: buffers
 * stay as they were and an existing output file is left untouched.
 */
#ifndef ZC_EDWARDS_HYBRID25519_H
#define ZC_EDWARDS_HYBRID25519_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A fresh key pair (EdDSA_Curve25519_GenerateKeys). */
int32_t ECIES_Curve25519_GenerateKeys(uint8_t *publicKey, uint8_t *privateKey);

/* Encrypts inputSizeBytes bytes for the recipient's public key (32 bytes)
 * into outputBuffer, which holds (inputSizeBytes & ~15) + 64 bytes; that
 * length goes to *outputSizeBytes. outputBuffer may be inputBuffer. */
int32_t ECIES_Curve25519_EncryptionBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                                                const uint8_t *publicKeyRecipient, uint8_t *outputBuffer,
                                                uint32_t *outputSizeBytes);

/* The same for the strlen(inputString) bytes of a string. */
int32_t ECIES_Curve25519_EncryptionString(const char *inputString, const uint8_t *publicKeyRecipient,
                                          uint8_t *outputBuffer, uint32_t *outputSizeBytes);

/* Encrypts the whole input file into the output file (which may be the
 * input file). */
int32_t ECIES_Curve25519_EncryptionFile(const char *inputFilePath, const uint8_t *publicKeyRecipient,
                                        const char *outputFilePath);

/* Decrypts inputSizeBytes cipher text bytes with the recipient's private key
 * (32 bytes) into outputBuffer, which holds inputSizeBytes - 48 bytes; the
 * plaintext length goes to *outputSizeBytes. The tag is checked before
 * anything is decrypted. */
int32_t ECIES_Curve25519_DecryptionBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                                                const uint8_t *privateKeyRecipient, uint8_t *outputBuffer,
                                                uint32_t *outputSizeBytes);

/* The same, writing the plaintext and a NUL into outputString, which holds
 * inputSizeBytes - 48 bytes. A plaintext with a zero byte reads, as a
 * string, up to that byte. */
int32_t ECIES_Curve25519_DecryptionString(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                                          const uint8_t *privateKeyRecipient, char *outputString);

/* Decrypts the whole input file into the output file. */
int32_t ECIES_Curve25519_DecryptionFile(const char *inputFilePath, const uint8_t *privateKeyRecipient,
                                        const char *outputFilePath);

#ifdef __cplusplus
}
#endif

#endif
