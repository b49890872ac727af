/* SHA-3: the Keccak-f[1600] permutation and sponge, SHA3-224/256/384/512,
 * SHAKE128/256, one-shot hashing of buffers and files, HMAC over SHA-3 and
 * SHAKE, and the derived functions cSHAKE, KMAC and TupleHash.
 *
 * Byte order: the 200-byte state is 25 little-endian 64-bit lanes; lane
 * (x, y) is element x + 5y, and state byte i is byte i mod 8 of lane i / 8.
 * Digests are the squeezed state bytes in order, as FIPS 202 defines them.
 *
 * Sizes: `hashSizeBits` is the output length in bits; exactly
 * hashSizeBits / 8 whole bytes are written (extra bits below a byte are
 * ignored). `version` is the SHAKE capacity in bits: 256 selects SHAKE128
 * (rate 168 bytes), 512 selects SHAKE256 (rate 136 bytes).
 *
 * Every entry point is reentrant, keeps no state, and writes its output only
 * on success. An output buffer may be the same memory as the input buffer
 * (PBKDF2 computes U = HMAC(P, U) in place).
 *
 * Codes of this unit:
 *   -1001  a NULL pointer where bytes must be read or written
 *   -1002  scratch or read-buffer memory could not be obtained
 *   -1003  the file could not be opened or read (a directory included)
 *   -1004  SHA-3 size not 224/256/384/512, a negative output size, or a bad
 *          version in cSHAKE/KMAC/TupleHash
 *   -1005  SHAKE version not 256 or 512 (buffer hash and HMAC)
 *   -1006  SHAKE file-hash version that leaves no whole-byte rate
 *   -1007  the recomputed MAC differs from the one given
 */
#ifndef ZC_HASH_SHA3_H
#define ZC_HASH_SHA3_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint64_t tKeccakLane;

/* ---- Permutation and sponge ------------------------------------------- */

/* Applies Keccak-f[1600] (24 rounds) in place to the 25 lanes at `state`.
 * Streaming callers XOR rate bytes into the byte view of the state, then
 * call this. */
void KeccakF1600_StatePermute(tKeccakLane *state);

/* The Keccak sponge with pad10*1: absorbs `inputByteLen` bytes, XORs
 * `delimitedSuffix` (domain bits plus the first padding bit) after them,
 * and squeezes `outputByteLen` bytes. `rate` and `capacity` are in bits.
 * Returns without touching `output` unless rate + capacity = 1600, rate is
 * a non-zero multiple of 8 and neither exceeds 1600; likewise when `input`
 * or `output` is NULL with a non-zero length. */
void Keccak(uint32_t rate, uint32_t capacity, const uint8_t *input, uint64_t inputByteLen,
            uint8_t delimitedSuffix, uint8_t *output, uint64_t outputByteLen);

/* SHA3-224/256/384/512: write 28, 32, 48 or 64 bytes. */
void FIPS202_SHA3_224(const uint8_t *input, uint32_t inputByteLen, uint8_t *output);
void FIPS202_SHA3_256(const uint8_t *input, uint32_t inputByteLen, uint8_t *output);
void FIPS202_SHA3_384(const uint8_t *input, uint32_t inputByteLen, uint8_t *output);
void FIPS202_SHA3_512(const uint8_t *input, uint32_t inputByteLen, uint8_t *output);

/* SHAKE128/256: write `outputByteLen` bytes; a negative count writes
 * nothing. */
void FIPS202_SHAKE128(const uint8_t *input, uint32_t inputByteLen, uint8_t *output,
                      int32_t outputByteLen);
void FIPS202_SHAKE256(const uint8_t *input, uint32_t inputByteLen, uint8_t *output,
                      int32_t outputByteLen);

/* ---- One-shot hashes ---------------------------------------------------- */

/* SHA3-`hashSizeBits` (224, 256, 384, 512, else -1004) of the buffer into
 * `bufferHash` (hashSizeBits/8 bytes). `inputBuffer` may be NULL when
 * `inputSizeBytes` is 0. Returns 0, -1004 or -1001. */
int32_t SHA3_BufferHash(const uint8_t *inputBuffer, uint32_t inputSizeBytes, int32_t hashSizeBits,
                        uint8_t *bufferHash);

/* SHAKE128 (`version` 256) or SHAKE256 (512) of the buffer: hashSizeBits/8
 * bytes into `bufferHash`; 0 bits writes nothing and succeeds. Returns 0,
 * -1005 (other version), -1004 (negative size) or -1001. */
int32_t SHA3_XOF_BufferHash(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                            int32_t hashSizeBits, int32_t version, uint8_t *bufferHash);

/* SHA3-`hashSizeBits` of the whole file. Checks in order: NULL path or
 * output -1001, size -1004; then -1003 when the file cannot be opened or a
 * read fails, -1002 when the read buffer cannot be obtained. */
int32_t SHA3_FileHash(const char *inputFilePath, int32_t hashSizeBits, uint8_t *output);

/* The Keccak sponge of capacity `version` with the SHAKE suffix over the
 * whole file: 256 and 512 give SHAKE128 and SHAKE256; any other multiple of
 * 8 from 0 to 1592 gives the sponge of that capacity. Checks in order: NULL
 * -1001; version not a multiple of 8, negative or >= 1600: -1006; negative
 * size -1004; then -1003 and -1002 as SHA3_FileHash. */
int32_t SHA3_XOF_FileHash(const char *inputFilePath, int32_t hashSizeBits, int32_t version,
                          uint8_t *fileHash);

/* ---- MACs --------------------------------------------------------------- */

/* HMAC (FIPS 198-1) with SHA3-`hashSizeBits`; the block is the SHA-3 rate,
 * 200 - hashSizeBits/4 bytes. Writes hashSizeBits/8 bytes to `hmac`, which
 * may alias `inputBuffer` or `key`. Returns 0, -1004 or -1001. */
int32_t SHA3_HMAC(const uint8_t *inputBuffer, uint32_t inputSizeBytes, const uint8_t *key,
                  uint32_t keySizeBytes, int32_t hashSizeBits, uint8_t *hmac);

/* Recomputes SHA3_HMAC and compares it with the hashSizeBits/8 bytes at
 * `hmac` in constant time: 0 when equal, -1007 when not, or the MAC's
 * error. */
int32_t SHA3_VerifyHMAC(const uint8_t *inputBuffer, uint32_t inputSizeBytes, const uint8_t *key,
                        uint32_t keySizeBytes, int32_t hashSizeBits, const uint8_t *hmac);

/* The HMAC construction over SHAKE128 (`version` 256) or SHAKE256 (512)
 * with a 168-byte block for both; every SHAKE output (hashed key, inner
 * digest, result) is L = hashSizeBits/8 bytes. A key longer than 168 bytes
 * becomes the first min(L, 168) bytes of SHAKE(key), zero-padded. Writes L
 * bytes to `hmac`, which may alias `inputBuffer` or `key`. Returns 0, -1005,
 * -1004 (negative size) or -1001. */
int32_t SHA3_XOF_HMAC(const uint8_t *inputBuffer, uint32_t inputSizeBytes, const uint8_t *key,
                      uint32_t keySizeBytes, int32_t hashSizeBits, int32_t version,
                      uint8_t *hmac);

/* Recomputes SHA3_XOF_HMAC and compares it with the L bytes at `hmac` in
 * constant time: 0 when equal, -1007 when not or when L is 0, or the MAC's
 * error. */
int32_t SHA3_XOF_VerifyHMAC(const uint8_t *inputBuffer, uint32_t inputSizeBytes,
                            const uint8_t *key, uint32_t keySizeBytes, int32_t hashSizeBits,
                            int32_t version, const uint8_t *hmac);

/* ---- cSHAKE, KMAC, TupleHash (SP 800-185) ------------------------------ */
/* All byte counts and bit lengths here are unsigned 64-bit; callers holding
 * signed sizes must not pass negative ones. `version` is 256 (rate w = 168)
 * or 512 (w = 136), else -1004. */

/* left_encode(x) / right_encode(x): the byte count n prefixed or appended to
 * the n big-endian bytes of x (n >= 1). Write at most 9 bytes; return n + 1. */
uint32_t left_encode(uint64_t x, uint8_t *output);
uint32_t right_encode(uint64_t x, uint8_t *output);

/* left_encode(inputSizeBits) followed by the first inputSizeBits/8 bytes of
 * `input`; returns the number of bytes written. */
uint64_t encode_string(const uint8_t *input, uint64_t inputSizeBits, uint8_t *output);

/* Turns the `len_X` bytes at X into left_encode(w) || X || zeros up to a
 * multiple of w bytes, in place; X must have room for the result. Returns
 * the padded length (w = 0 adds no zeros). */
uint64_t bytepad(uint8_t *X, uint64_t len_X, uint64_t w);

/* An upper bound on the size of encode_string of `lenBytes` bytes:
 * lenBytes + lenBytes/32 + 3. */
uint64_t length_encode_string(uint64_t lenBytes);

/* The length in bits of the cSHAKE input string:
 * 8 * (|bytepad(encode_string(N) || encode_string(S), w)| + inputSizeBytes). */
uint64_t length_input(uint64_t inputSizeBytes, uint64_t saltSizeBytes, uint64_t NSizeBytes,
                      uint64_t w);

/* cSHAKE with function name N and customization string `salt`; with both
 * empty it is SHAKE of the input. Returns 0, -1004 or -1001. */
int32_t cSHAKE(const uint8_t *inputBuffer, uint64_t inputSizeBytes, uint64_t hashSizeBits,
               const uint8_t *salt, uint64_t saltSizeBytes, const uint8_t *N, uint64_t NSizeBytes,
               uint8_t *bufferHash, int32_t version);

/* cSHAKE with an empty function name. */
int32_t SHA3_cSHAKE_BufferHash(const uint8_t *inputBuffer, uint64_t inputSizeBytes,
                               uint64_t hashSizeBits, const uint8_t *salt, uint64_t saltSizeBytes,
                               uint8_t *bufferHash, int32_t version);

/* KMAC128 (`version` 256) / KMAC256 (512). right_encode carries the full
 * hashSizeBits, hashSizeBits/8 bytes are written. Returns 0, -1004, -1001. */
int32_t SHA3_KMAC_BufferHash(const uint8_t *key, uint64_t keySizeBytes, const uint8_t *inputBuffer,
                             uint64_t inputSizeBytes, uint64_t hashSizeBits, const uint8_t *salt,
                             uint64_t saltSizeBytes, uint8_t *bufferHash, int32_t version);

/* TupleHash128/256 over `nbInputBuffer` strings: inputBuffer[i] points to
 * inputSizeBytes[i] bytes. Both arrays may be NULL when nbInputBuffer is 0.
 * Returns 0, -1004 or -1001. */
int32_t SHA3_TupleHASH_BufferHash(const uint8_t *const *inputBuffer,
                                  const uint64_t *inputSizeBytes, uint64_t nbInputBuffer,
                                  uint64_t hashSizeBits, const uint8_t *salt,
                                  uint64_t saltSizeBytes, uint8_t *bufferHash, int32_t version);

#ifdef __cplusplus
}
#endif

#endif
