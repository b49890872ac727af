/* BLAKE2b (RFC 7693): unkeyed and keyed hashing with digests of 1 to 64
 * bytes, as a streaming state and as one-shot buffer and file hashes, plus
 * the BlaMka mixing and permutation that Argon2d builds its compression on.
 *
 * Digests are the chaining words written little-endian (the leading bytes
 * for digests shorter than 64). Codes: 0 success; -1 init with a digest
 * length outside 1..64; -1501 a NULL argument or a bad length; -1503 a file
 * that cannot be opened or read; -1506 absorbing into or finishing a
 * finished state; -1513 bad keyed-start parameters.
 */
#ifndef ZC_HASH_BLAKE2B_H
#define ZC_HASH_BLAKE2B_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The running state; callers allocate it and pass its address. */
typedef struct blake2b_state {
  uint64_t hash_state[8];   /* chaining value h0..h7 */
  uint64_t number_bytes[2]; /* 128-bit byte counter t0 (low), t1 (high) */
  uint64_t f[2];            /* finalisation flags f0, f1 (all ones when set) */
  uint8_t buf[128];         /* pending input; the last block waits here for the finish */
  uint32_t bufSizeBytes;    /* bytes held in buf, 0..128 */
  uint32_t outputSizeBytes; /* digest length fixed at the start, 1..64 */
  uint8_t last_node;        /* tree-hashing last-node flag; set f1 at the finish */
} blake2b_state;

/* The 64-byte parameter block, XORed into the initial value as eight
 * little-endian 64-bit words. */
typedef struct blake2b_param {
  uint8_t digest_length;
  uint8_t key_length;
  uint8_t fanout;
  uint8_t depth;
  uint32_t leaf_length;
  uint64_t node_offset;
  uint8_t node_depth;
  uint8_t inner_length;
  uint8_t reserved[14];
  uint8_t salt[16];
  uint8_t personal[16];
} blake2b_param;

/* Starts an unkeyed state with a digest of outputSizeBytes (1..64) bytes.
 * -1501 for a NULL state; a length outside 1..64 leaves the state zeroed and
 * finished and returns -1. */
int init_blake2b(blake2b_state *S, uint32_t outputSizeBytes);

/* Starts a keyed state: digest of outputSizeBytes (1..64) bytes, key of
 * keylen (1..64) bytes absorbed as one zero-padded 128-byte block.
 * -1501 for a NULL state; bad lengths or a NULL key zero the state and
 * return -1513. */
int initKey_blake2b(blake2b_state *S, uint32_t outputSizeBytes, const uint8_t *key, uint32_t keylen);

/* Starts a state from a parameter block. -1501 for a NULL state or block;
 * a digest_length outside 1..64 zeroes the state and returns -1513. */
int initParam_blake2b(blake2b_state *S, const blake2b_param *P);

/* Absorbs inputSizeBytes bytes. A length of 0 returns 0 before any check;
 * otherwise -1501 for a NULL state or input, -1506 for a finished state. */
int update_blake2b(blake2b_state *S, const uint8_t *input, uint32_t inputSizeBytes);

/* Finishes the state and writes its digest length in bytes to output;
 * outputSizeBytes is the room in output. -1501 for a NULL state or output or
 * too little room (checked first), -1506 for a finished state. Afterwards the
 * state is finished and its chaining value and buffer are zeroed. */
int finalHash_blake2b(blake2b_state *S, uint8_t *output, uint32_t outputSizeBytes);

/* One-shot digest of outputSizeBytes (1..64) bytes of input, keyed when
 * keylen (0..64) is not 0. -1501 for a NULL input with a nonzero length, a
 * bad digest length, a NULL output, a NULL key with a nonzero keylen or a
 * key longer than 64 bytes. */
int Blake2B_BufferHash(const uint8_t *input, uint32_t inputSizeBytes, const uint8_t *key, uint32_t keylen,
                       uint8_t *output, uint32_t outputSizeBytes);

/* One-shot digest of the whole file at input_path. -1501 for a NULL path;
 * -1503 when the file cannot be opened; then the argument checks of
 * Blake2B_BufferHash (-1501); -1503 on a read error. Nothing is written to
 * output unless the result is 0. */
int Blake2B_FileHash(const char *input_path, const uint8_t *key, uint32_t keylen, uint8_t *output,
                     uint32_t outputSizeBytes);

/* The compression F on one 128-byte block with the state's counter and
 * flags as they stand. */
void compression_blake2b(blake2b_state *S, const uint8_t block[128]);

/* The mixing G of round r (0..11), step i (0..7) on the words a, b, c, d of
 * v, with message words m[sigma[r][2i]] and m[sigma[r][2i+1]]. */
void roundCompression_blake2b(uint32_t r, uint32_t i, uint64_t v[16], uint32_t a, uint32_t b, uint32_t c,
                              uint32_t d, const uint64_t m[16]);

/* BlaMka: G with a + b + 2 * lo32(a) * lo32(b) in place of the additions,
 * on the words a, b, c, d of v. */
void mixing_blake2b(uint64_t *v, uint32_t a, uint32_t b, uint32_t c, uint32_t d);

/* BlaMka permutation: mixing_blake2b on the columns (v0, v4, v8, v12) ...
 * then the diagonals (v0, v5, v10, v15) ... of the 16 words of v at the
 * given indices. */
void permutation_blake2b(uint64_t *v, uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4,
                         uint32_t v5, uint32_t v6, uint32_t v7, uint32_t v8, uint32_t v9, uint32_t v10,
                         uint32_t v11, uint32_t v12, uint32_t v13, uint32_t v14, uint32_t v15);

#ifdef __cplusplus
}
#endif

#endif
