/* RIPEMD-160: 20-byte digests of buffers and files, and the block layer
 * (start, compress one block, pad and finish) for callers that stream.
 *
 * Message blocks are 16 words read little-endian from 64 bytes; the digest is
 * the five chaining words written little-endian.
 */
#ifndef ZC_HASH_RIPEMD160_H
#define ZC_HASH_RIPEMD160_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Loads the initial chaining value into buf[0..4]. */
void init_ripemd160(uint32_t buf[5]);

/* Compresses the 16-word block X into the chaining value buf. */
void compress_ripemd160(uint32_t buf[5], const uint32_t X[16]);

/* Pads and compresses the end of a message. str holds the tail: the last
 * lswlen mod 64 bytes of the message (after its last whole block). lswlen and
 * mswlen are the low and high 32-bit halves of the total length in bytes. */
void finish_ripemd160(uint32_t buf[5], const uint8_t *str, uint32_t lswlen, uint32_t mswlen);

/* Writes the 20-byte digest of inputSizeBytes bytes of input to output.
 * Reports nothing: a NULL output, or a NULL input with a nonzero length,
 * leaves output untouched. */
void RIPEMD160_BufferHash(const uint8_t *input, uint32_t inputSizeBytes, uint8_t output[20]);

/* Writes the 20-byte digest of the whole file at input_path to output.
 * Returns 0; -1601 for a NULL path or output; -1603 when the file cannot be
 * opened or a read fails (output is then untouched). */
int RIPEMD160_FileHash(const char *input_path, uint8_t output[20]);

#ifdef __cplusplus
}
#endif

#endif
