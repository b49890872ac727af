/* ECIES on the Edwards curve over 2^511 - 187 (unit hybrid511187), with the
 * keys, scalars, point encoding and multiplication of edwards511187.
 *
 * Keys: 64-byte private keys and 64-byte public keys (the encoded point in
 * the pair-swapped byte order, see edwards/edwards511187.h).
 *
 * Cipher text of an n-byte message, (n & ~15) + 96 bytes: the 64-byte
 * ephemeral public key, the (n & ~15) + 16 bytes of AES-256-CBC cipher
 * text, and the 16-byte AES-CMAC of that cipher text. The AES and MAC keys
 * are the two halves of SHA3-512 of the encoded shared point (pair-swapped).
 *
 * Codes: 0 on success; -801 a NULL pointer; -802 an allocation failure, or
 * a message whose cipher text length does not fit in 32 bits; -800 a cipher
 * text shorter than 96 bytes; -207 a cipher text whose AES part is not a
 * multiple of 16 bytes; -205 a wrong tag (a changed cipher text or tag, or
 * the wrong private key); -203 a file that cannot be opened, read or
 * written; -910 a public or ephemeral key that is not a point of the
 * prime-order subgroup (a point of small order, one with a small-order
 * part, or the neutral point); the codes of the decoding (-904 y above p,
 * -907 no x, -912 y = 0) and of the other edwards511187 and AES steps,
 * unchanged. A failed call writes no output: buffers stay as they were and
 * an existing output file is left untouched.
 */
#ifndef ZC_EDWARDS_HYBRID511187_H
#define ZC_EDWARDS_HYBRID511187_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A fresh key pair (EdDSA_Curve511187_GenerateKeys). */
int32_t ECIES_Curve511187_GenerateKeys(uint8_t *publicKey, uint8_t *privateKey);

/* Encrypts inputSizeBytes bytes for the recipient's public key (64 bytes)
 * into outputBuffer, which holds (inputSizeBytes & ~15) + 96 bytes; that
 * length goes to *outputSizeBytes. outputBuffer may be inputBuffer. */
int32_t ECIES_Curve511187_EncryptionBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                                                 const uint8_t *publicKeyRecipient, uint8_t *outputBuffer,
                                                 uint32_t *outputSizeBytes);

/* The same for the strlen(inputString) bytes of a string. */
int32_t ECIES_Curve511187_EncryptionString(const char *inputString, const uint8_t *publicKeyRecipient,
                                           uint8_t *outputBuffer, uint32_t *outputSizeBytes);

/* Encrypts the whole input file into the output file (which may be the
 * input file). */
int32_t ECIES_Curve511187_EncryptionFile(const char *inputFilePath, const uint8_t *publicKeyRecipient,
                                         const char *outputFilePath);

/* Decrypts inputSizeBytes cipher text bytes with the recipient's private key
 * (64 bytes) into outputBuffer, which holds inputSizeBytes - 80 bytes; the
 * plaintext length goes to *outputSizeBytes. The tag is checked before
 * anything is decrypted. */
int32_t ECIES_Curve511187_DecryptionBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                                                 const uint8_t *privateKeyRecipient, uint8_t *outputBuffer,
                                                 uint32_t *outputSizeBytes);

/* The same, writing the plaintext and a NUL into outputString, which holds
 * inputSizeBytes - 80 bytes. A plaintext with a zero byte reads, as a
 * string, up to that byte. */
int32_t ECIES_Curve511187_DecryptionString(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                                           const uint8_t *privateKeyRecipient, char *outputString);

/* Decrypts the whole input file into the output file. */
int32_t ECIES_Curve511187_DecryptionFile(const char *inputFilePath, const uint8_t *privateKeyRecipient,
                                         const char *outputFilePath);

#ifdef __cplusplus
}
#endif

#endif
