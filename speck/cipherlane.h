/* cipherlane: SPECK in ECB, CBC and OFB modes over blocks, strings, byte
 * buffers and files.
 *
 * Word size `wordSizeBits` is 16, 24, 32, 48 or 64; a block is b =
 * wordSizeBits/4 bytes (4, 6, 8, 12, 16). `keySizeWords` is handed to the
 * block cipher (platform/speck/speck.h), which says which values each word
 * size accepts and how key and block bytes are ordered; the key holds
 * keySizeWords * wordSizeBits/8 bytes.
 *
 * Ciphertext layout: no header, no length, no tag.
 *  - Padded forms add PKCS #7 padding of 1 to b bytes, each holding the
 *    padding length, so a message that fills its last block gets a whole
 *    extra block; `_nopadd` forms need a message of whole blocks.
 *  - `_IVIn` forms draw the initialisation vector from /dev/urandom and put
 *    it in bytes 0 .. b-1 of the output, the cipher blocks following; the
 *    other CBC and OFB forms take the caller's b-byte IV, which is only read
 *    and is not part of the output.
 *  - OFB uses only the cipher's encryption, in both directions; padded OFB
 *    pads whole blocks just like CBC.
 *
 * Codes (ErrorMessage gives the texts):
 *    0   success
 *  -600  unsupported wordSizeBits
 *  -601  a NULL pointer (key, IV where taken, input, output, outputSizeBytes
 *        of the padded forms, file path)
 *  -602  an allocation failed
 *  -603  a file cannot be opened, read, written or put in place
 *  -604  keySizeWords not accepted for the word size (from the block cipher)
 *  -605  decryption input not a whole number of blocks, or, for `_IVIn`,
 *        shorter than the IV block
 *  -606  padded decryption: the last plain byte is 0 or above b
 *  -607  dispatchers: mode above 2
 *  -608  block steps: a run that is not a whole number of blocks
 *  -609  `_nopadd` encryption of a message that is not whole blocks
 *  -12   the random device cannot be opened (`_IVIn` encryptions)
 * Codes -600, -601, -605 and -609 of the string and buffer forms come
 * before anything is written. Round keys, chaining values and block scratch
 * are wiped before every return.
 */
#ifndef ZC_SPECK_CIPHERLANE_H
#define ZC_SPECK_CIPHERLANE_H

#include <stdbool.h>
#include <stdint.h>

#include "platform/speck/speck.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * Block steps. `K` is the round-key array of the step's word size, filled
 * by SPECKnn_KeyExpansion; `copy_IV` is the b-byte chaining value, updated
 * by every CBC and OFB step so that a message handed over in several runs
 * gives the same bytes as in one.
 *
 * One-block steps (the two blocks must be distinct buffers):
 *   BlockECB     C = E(P)
 *   InvBlockECB  D = E^-1(C)
 *   BlockCBC     P = P xor copy_IV (P is overwritten); C = E(P); copy_IV = C
 *   InvBlockCBC  D = E^-1(C) xor copy_IV; copy_IV = C
 *   BlockOFB, InvBlockOFB (the same function)
 *                output = E(copy_IV); copy_IV = output; output ^= input
 * Multi-block steps run the one-block step over `len_input` bytes, block by
 * block through a local copy, so `input` and `output` may be the same
 * buffer and `input` is never changed. `len_input` not a multiple of b
 * returns -608 with nothing written; 0 returns 0.
 * All return 0, -601 for a NULL pointer, -608, or the cipher's code (then
 * at once: the chaining value keeps the last successful block's value and
 * the blocks before the failing one are written).
 * ------------------------------------------------------------------------ */
/* 16-bit words: 4-byte blocks. */
int32_t BlockECB16_speck(const uint8_t *P, uint8_t *C, const uint16_t K[SPECK16_ROUNDKEYS], uint32_t keySizeWords);
int32_t InvBlockECB16_speck(const uint8_t *C, uint8_t *D, const uint16_t K[SPECK16_ROUNDKEYS], uint32_t keySizeWords);
int32_t BlockCBC16_speck(uint8_t *P, uint8_t *C, const uint16_t K[SPECK16_ROUNDKEYS], uint32_t keySizeWords, uint8_t *copy_IV);
int32_t InvBlockCBC16_speck(const uint8_t *C, uint8_t *D, const uint16_t K[SPECK16_ROUNDKEYS], uint32_t keySizeWords, uint8_t *copy_IV);
int32_t BlockOFB16_speck(const uint8_t *input, uint8_t *output, const uint16_t K[SPECK16_ROUNDKEYS], uint32_t keySizeWords, uint8_t *copy_IV);
int32_t InvBlockOFB16_speck(const uint8_t *input, uint8_t *output, const uint16_t K[SPECK16_ROUNDKEYS], uint32_t keySizeWords, uint8_t *copy_IV);
int32_t SeveralBlockECB16_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint16_t K[SPECK16_ROUNDKEYS],
    uint32_t keySizeWords);
int32_t InvSeveralBlockECB16_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint16_t K[SPECK16_ROUNDKEYS],
    uint32_t keySizeWords);
int32_t SeveralBlockCBC16_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint16_t K[SPECK16_ROUNDKEYS],
    uint32_t keySizeWords, uint8_t *copy_IV);
int32_t InvSeveralBlockCBC16_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint16_t K[SPECK16_ROUNDKEYS],
    uint32_t keySizeWords, uint8_t *copy_IV);
int32_t SeveralBlockOFB16_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint16_t K[SPECK16_ROUNDKEYS],
    uint32_t keySizeWords, uint8_t *copy_IV);
int32_t InvSeveralBlockOFB16_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint16_t K[SPECK16_ROUNDKEYS],
    uint32_t keySizeWords, uint8_t *copy_IV);

/* 24-bit words: 6-byte blocks. */
int32_t BlockECB24_speck(const uint8_t *P, uint8_t *C, const uint8_t K[SPECK24_ROUNDKEYS][3], uint32_t keySizeWords);
int32_t InvBlockECB24_speck(const uint8_t *C, uint8_t *D, const uint8_t K[SPECK24_ROUNDKEYS][3], uint32_t keySizeWords);
int32_t BlockCBC24_speck(uint8_t *P, uint8_t *C, const uint8_t K[SPECK24_ROUNDKEYS][3], uint32_t keySizeWords, uint8_t *copy_IV);
int32_t InvBlockCBC24_speck(const uint8_t *C, uint8_t *D, const uint8_t K[SPECK24_ROUNDKEYS][3], uint32_t keySizeWords, uint8_t *copy_IV);
int32_t BlockOFB24_speck(const uint8_t *input, uint8_t *output, const uint8_t K[SPECK24_ROUNDKEYS][3], uint32_t keySizeWords, uint8_t *copy_IV);
int32_t InvBlockOFB24_speck(const uint8_t *input, uint8_t *output, const uint8_t K[SPECK24_ROUNDKEYS][3], uint32_t keySizeWords, uint8_t *copy_IV);
int32_t SeveralBlockECB24_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint8_t K[SPECK24_ROUNDKEYS][3],
    uint32_t keySizeWords);
int32_t InvSeveralBlockECB24_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint8_t K[SPECK24_ROUNDKEYS][3],
    uint32_t keySizeWords);
int32_t SeveralBlockCBC24_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint8_t K[SPECK24_ROUNDKEYS][3],
    uint32_t keySizeWords, uint8_t *copy_IV);
int32_t InvSeveralBlockCBC24_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint8_t K[SPECK24_ROUNDKEYS][3],
    uint32_t keySizeWords, uint8_t *copy_IV);
int32_t SeveralBlockOFB24_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint8_t K[SPECK24_ROUNDKEYS][3],
    uint32_t keySizeWords, uint8_t *copy_IV);
int32_t InvSeveralBlockOFB24_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint8_t K[SPECK24_ROUNDKEYS][3],
    uint32_t keySizeWords, uint8_t *copy_IV);

/* 32-bit words: 8-byte blocks. */
int32_t BlockECB32_speck(const uint8_t *P, uint8_t *C, const uint32_t K[SPECK32_ROUNDKEYS], uint32_t keySizeWords);
int32_t InvBlockECB32_speck(const uint8_t *C, uint8_t *D, const uint32_t K[SPECK32_ROUNDKEYS], uint32_t keySizeWords);
int32_t BlockCBC32_speck(uint8_t *P, uint8_t *C, const uint32_t K[SPECK32_ROUNDKEYS], uint32_t keySizeWords, uint8_t *copy_IV);
int32_t InvBlockCBC32_speck(const uint8_t *C, uint8_t *D, const uint32_t K[SPECK32_ROUNDKEYS], uint32_t keySizeWords, uint8_t *copy_IV);
int32_t BlockOFB32_speck(const uint8_t *input, uint8_t *output, const uint32_t K[SPECK32_ROUNDKEYS], uint32_t keySizeWords, uint8_t *copy_IV);
int32_t InvBlockOFB32_speck(const uint8_t *input, uint8_t *output, const uint32_t K[SPECK32_ROUNDKEYS], uint32_t keySizeWords, uint8_t *copy_IV);
int32_t SeveralBlockECB32_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint32_t K[SPECK32_ROUNDKEYS],
    uint32_t keySizeWords);
int32_t InvSeveralBlockECB32_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint32_t K[SPECK32_ROUNDKEYS],
    uint32_t keySizeWords);
int32_t SeveralBlockCBC32_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint32_t K[SPECK32_ROUNDKEYS],
    uint32_t keySizeWords, uint8_t *copy_IV);
int32_t InvSeveralBlockCBC32_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint32_t K[SPECK32_ROUNDKEYS],
    uint32_t keySizeWords, uint8_t *copy_IV);
int32_t SeveralBlockOFB32_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint32_t K[SPECK32_ROUNDKEYS],
    uint32_t keySizeWords, uint8_t *copy_IV);
int32_t InvSeveralBlockOFB32_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint32_t K[SPECK32_ROUNDKEYS],
    uint32_t keySizeWords, uint8_t *copy_IV);

/* 48-bit words: 12-byte blocks. */
int32_t BlockECB48_speck(const uint8_t *P, uint8_t *C, const uint16_t K[SPECK48_ROUNDKEYS][3], uint32_t keySizeWords);
int32_t InvBlockECB48_speck(const uint8_t *C, uint8_t *D, const uint16_t K[SPECK48_ROUNDKEYS][3], uint32_t keySizeWords);
int32_t BlockCBC48_speck(uint8_t *P, uint8_t *C, const uint16_t K[SPECK48_ROUNDKEYS][3], uint32_t keySizeWords, uint8_t *copy_IV);
int32_t InvBlockCBC48_speck(const uint8_t *C, uint8_t *D, const uint16_t K[SPECK48_ROUNDKEYS][3], uint32_t keySizeWords, uint8_t *copy_IV);
int32_t BlockOFB48_speck(const uint8_t *input, uint8_t *output, const uint16_t K[SPECK48_ROUNDKEYS][3], uint32_t keySizeWords, uint8_t *copy_IV);
int32_t InvBlockOFB48_speck(const uint8_t *input, uint8_t *output, const uint16_t K[SPECK48_ROUNDKEYS][3], uint32_t keySizeWords, uint8_t *copy_IV);
int32_t SeveralBlockECB48_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint16_t K[SPECK48_ROUNDKEYS][3],
    uint32_t keySizeWords);
int32_t InvSeveralBlockECB48_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint16_t K[SPECK48_ROUNDKEYS][3],
    uint32_t keySizeWords);
int32_t SeveralBlockCBC48_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint16_t K[SPECK48_ROUNDKEYS][3],
    uint32_t keySizeWords, uint8_t *copy_IV);
int32_t InvSeveralBlockCBC48_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint16_t K[SPECK48_ROUNDKEYS][3],
    uint32_t keySizeWords, uint8_t *copy_IV);
int32_t SeveralBlockOFB48_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint16_t K[SPECK48_ROUNDKEYS][3],
    uint32_t keySizeWords, uint8_t *copy_IV);
int32_t InvSeveralBlockOFB48_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint16_t K[SPECK48_ROUNDKEYS][3],
    uint32_t keySizeWords, uint8_t *copy_IV);

/* 64-bit words: 16-byte blocks. */
int32_t BlockECB64_speck(const uint8_t *P, uint8_t *C, const uint64_t K[SPECK64_ROUNDKEYS], uint32_t keySizeWords);
int32_t InvBlockECB64_speck(const uint8_t *C, uint8_t *D, const uint64_t K[SPECK64_ROUNDKEYS], uint32_t keySizeWords);
int32_t BlockCBC64_speck(uint8_t *P, uint8_t *C, const uint64_t K[SPECK64_ROUNDKEYS], uint32_t keySizeWords, uint8_t *copy_IV);
int32_t InvBlockCBC64_speck(const uint8_t *C, uint8_t *D, const uint64_t K[SPECK64_ROUNDKEYS], uint32_t keySizeWords, uint8_t *copy_IV);
int32_t BlockOFB64_speck(const uint8_t *input, uint8_t *output, const uint64_t K[SPECK64_ROUNDKEYS], uint32_t keySizeWords, uint8_t *copy_IV);
int32_t InvBlockOFB64_speck(const uint8_t *input, uint8_t *output, const uint64_t K[SPECK64_ROUNDKEYS], uint32_t keySizeWords, uint8_t *copy_IV);
int32_t SeveralBlockECB64_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint64_t K[SPECK64_ROUNDKEYS],
    uint32_t keySizeWords);
int32_t InvSeveralBlockECB64_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint64_t K[SPECK64_ROUNDKEYS],
    uint32_t keySizeWords);
int32_t SeveralBlockCBC64_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint64_t K[SPECK64_ROUNDKEYS],
    uint32_t keySizeWords, uint8_t *copy_IV);
int32_t InvSeveralBlockCBC64_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint64_t K[SPECK64_ROUNDKEYS],
    uint32_t keySizeWords, uint8_t *copy_IV);
int32_t SeveralBlockOFB64_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint64_t K[SPECK64_ROUNDKEYS],
    uint32_t keySizeWords, uint8_t *copy_IV);
int32_t InvSeveralBlockOFB64_speck(const uint8_t *input, uint32_t len_input, uint8_t *output, const uint64_t K[SPECK64_ROUNDKEYS],
    uint32_t keySizeWords, uint8_t *copy_IV);

/* res[i] = a[i] xor b[i] for i < aLength; `res` may be `a`. Returns 0
 * (-601 for a NULL buffer when aLength > 0). */
int32_t Xor_cipherlane(const uint8_t *a, uint32_t aLength, const uint8_t *b, uint8_t *res);

/* PKCS #7 padding of a PLength-byte block whose first p bytes are data:
 * P[i] = PLength - p for p <= i < PLength (nothing when p >= PLength).
 * Returns 0 (-601 for a NULL P when there is something to write). */
int32_t Padding_cipherlane(uint8_t *P, uint32_t PLength, uint32_t p);

/* ------------------------------------------------------------------------
 * String and buffer modes, n the message and L the ciphertext length.
 * Output buffers are sized by the caller:
 *   padded encryption     b*(floor(n/b) + 1), plus b for _IVIn; the count
 *                         is stored in *outputSizeBytes
 *   _nopadd encryption    n, plus b for _IVIn
 *   padded decryption     L - 1 at most (less b for _IVIn): the plain text,
 *                         then its length in *outputSizeBytes (BinaryBuffer)
 *                         or one NUL byte after it (String)
 *   _nopadd decryption    L, less b for _IVIn; no terminator
 * String encryptions encrypt the strlen(inputString) bytes before the NUL.
 * A padded decryption of an empty ciphertext (for _IVIn: the IV alone)
 * returns 0 and writes nothing. On a failure in the block loop the blocks
 * already produced stay in the output; the count and the terminator are
 * written only on success.
 * ------------------------------------------------------------------------ */
int32_t SPECK_ECB_EncryptString(const char *inputString, uint8_t *outputBuffer, uint32_t *outputSizeBytes,
    const uint8_t *ecbKey, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_ECB_EncryptString_nopadd(const char *inputString, uint8_t *outputBuffer,
    const uint8_t *ecbKey, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_ECB_EncryptBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer, uint32_t *outputSizeBytes,
    const uint8_t *ecbKey, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_ECB_EncryptBinaryBuffer_nopadd(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer,
    const uint8_t *ecbKey, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_ECB_DecryptString(const uint8_t *inputBuffer, uint32_t inputSizeBytes, char *outputString,
    const uint8_t *ecbKey, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_ECB_DecryptString_nopadd(const uint8_t *inputBuffer, uint32_t inputSizeBytes, char *outputString,
    const uint8_t *ecbKey, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_ECB_DecryptBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer, uint32_t *outputSizeBytes,
    const uint8_t *ecbKey, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_ECB_DecryptBinaryBuffer_nopadd(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer,
    const uint8_t *ecbKey, uint32_t wordSizeBits, uint32_t keySizeWords);

int32_t SPECK_CBC_EncryptString(const char *inputString, uint8_t *outputBuffer, uint32_t *outputSizeBytes,
    const uint8_t *cbcKey, const uint8_t *IV, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_CBC_EncryptString_IVIn(const char *inputString, uint8_t *outputBuffer, uint32_t *outputSizeBytes,
    const uint8_t *cbcKey, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_CBC_EncryptString_nopadd(const char *inputString, uint8_t *outputBuffer,
    const uint8_t *cbcKey, const uint8_t *IV, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_CBC_EncryptString_IVIn_nopadd(const char *inputString, uint8_t *outputBuffer,
    const uint8_t *cbcKey, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_CBC_EncryptBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer, uint32_t *outputSizeBytes,
    const uint8_t *cbcKey, const uint8_t *IV, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_CBC_EncryptBinaryBuffer_IVIn(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer, uint32_t *outputSizeBytes,
    const uint8_t *cbcKey, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_CBC_EncryptBinaryBuffer_nopadd(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer,
    const uint8_t *cbcKey, const uint8_t *IV, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_CBC_EncryptBinaryBuffer_IVIn_nopadd(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer,
    const uint8_t *cbcKey, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_CBC_DecryptString(const uint8_t *inputBuffer, uint32_t inputSizeBytes, char *outputString,
    const uint8_t *cbcKey, const uint8_t *IV, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_CBC_DecryptString_IVIn(const uint8_t *inputBuffer, uint32_t inputSizeBytes, char *outputString,
    const uint8_t *cbcKey, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_CBC_DecryptString_nopadd(const uint8_t *inputBuffer, uint32_t inputSizeBytes, char *outputString,
    const uint8_t *cbcKey, const uint8_t *IV, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_CBC_DecryptString_IVIn_nopadd(const uint8_t *inputBuffer, uint32_t inputSizeBytes, char *outputString,
    const uint8_t *cbcKey, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_CBC_DecryptBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer, uint32_t *outputSizeBytes,
    const uint8_t *cbcKey, const uint8_t *IV, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_CBC_DecryptBinaryBuffer_IVIn(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer, uint32_t *outputSizeBytes,
    const uint8_t *cbcKey, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_CBC_DecryptBinaryBuffer_nopadd(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer,
    const uint8_t *cbcKey, const uint8_t *IV, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_CBC_DecryptBinaryBuffer_IVIn_nopadd(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer,
    const uint8_t *cbcKey, uint32_t wordSizeBits, uint32_t keySizeWords);

int32_t SPECK_OFB_EncryptString(const char *inputString, uint8_t *outputBuffer, uint32_t *outputSizeBytes,
    const uint8_t *ofbKey, const uint8_t *IV, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_OFB_EncryptString_IVIn(const char *inputString, uint8_t *outputBuffer, uint32_t *outputSizeBytes,
    const uint8_t *ofbKey, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_OFB_EncryptString_nopadd(const char *inputString, uint8_t *outputBuffer,
    const uint8_t *ofbKey, const uint8_t *IV, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_OFB_EncryptString_IVIn_nopadd(const char *inputString, uint8_t *outputBuffer,
    const uint8_t *ofbKey, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_OFB_EncryptBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer, uint32_t *outputSizeBytes,
    const uint8_t *ofbKey, const uint8_t *IV, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_OFB_EncryptBinaryBuffer_IVIn(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer, uint32_t *outputSizeBytes,
    const uint8_t *ofbKey, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_OFB_EncryptBinaryBuffer_nopadd(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer,
    const uint8_t *ofbKey, const uint8_t *IV, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_OFB_EncryptBinaryBuffer_IVIn_nopadd(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer,
    const uint8_t *ofbKey, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_OFB_DecryptString(const uint8_t *inputBuffer, uint32_t inputSizeBytes, char *outputString,
    const uint8_t *ofbKey, const uint8_t *IV, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_OFB_DecryptString_IVIn(const uint8_t *inputBuffer, uint32_t inputSizeBytes, char *outputString,
    const uint8_t *ofbKey, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_OFB_DecryptString_nopadd(const uint8_t *inputBuffer, uint32_t inputSizeBytes, char *outputString,
    const uint8_t *ofbKey, const uint8_t *IV, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_OFB_DecryptString_IVIn_nopadd(const uint8_t *inputBuffer, uint32_t inputSizeBytes, char *outputString,
    const uint8_t *ofbKey, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_OFB_DecryptBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer, uint32_t *outputSizeBytes,
    const uint8_t *ofbKey, const uint8_t *IV, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_OFB_DecryptBinaryBuffer_IVIn(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer, uint32_t *outputSizeBytes,
    const uint8_t *ofbKey, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_OFB_DecryptBinaryBuffer_nopadd(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer,
    const uint8_t *ofbKey, const uint8_t *IV, uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_OFB_DecryptBinaryBuffer_IVIn_nopadd(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer,
    const uint8_t *ofbKey, uint32_t wordSizeBits, uint32_t keySizeWords);

/* Dispatchers: mode 0 ECB (IVIn and IV ignored), 1 CBC, 2 OFB, else -607
 * with nothing called. padding false selects the _nopadd member (then
 * *outputSizeBytes is left alone), IVIn true the _IVIn member (IV ignored).
 * They return the member's code. */
int32_t SPECK_EncryptBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer,
    uint32_t *outputSizeBytes, const uint8_t *Key, uint32_t wordSizeBits, uint32_t keySizeWords, bool IVIn,
    const uint8_t *IV, bool padding, uint32_t mode);
int32_t SPECK_DecryptBinaryBuffer(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer,
    uint32_t *outputSizeBytes, const uint8_t *Key, uint32_t wordSizeBits, uint32_t keySizeWords, bool IVIn,
    const uint8_t *IV, bool padding, uint32_t mode);
/* -601 for a NULL inputString, else SPECK_EncryptBinaryBuffer over its
 * strlen bytes. */
int32_t SPECK_EncryptString(const char *inputString, uint8_t *outputBuffer, uint32_t *outputSizeBytes,
    const uint8_t *Key, uint32_t wordSizeBits, uint32_t keySizeWord, bool IVIn, const uint8_t *IV, bool padding,
    uint32_t mode);
/* As SPECK_DecryptBinaryBuffer into `outputString`; with padding the plain
 * text is followed by one NUL byte, as in the padded String members. */
int32_t SPECK_DecryptString(const uint8_t *inputBuffer, uint32_t inputSizeBytes, char *outputString,
    const uint8_t *Key, uint32_t wordSizeBits, uint32_t keySizeWord, bool IVIn, const uint8_t *IV, bool padding,
    uint32_t mode);

/* ------------------------------------------------------------------------
 * File modes. The output file gets exactly the bytes the BinaryBuffer
 * member of the same mode, padding and IV form gives for the input file's
 * contents; decryption reads that layout. Files are streamed in chunks of
 * whole blocks; lengths are 64-bit. The output is written to a temporary
 * file beside it and renamed over `outputFilePath` only on success: a
 * failed call leaves an existing output as it was, and the input may be
 * the output. A padded decryption of a file without cipher blocks (empty,
 * or for _IVIn the IV alone) writes an empty output and returns 0; an
 * _IVIn decryption of a file shorter than b returns -605.
 * ------------------------------------------------------------------------ */
int32_t SPECK_ECB_EncryptFile(const char *inputFilePath, const char *outputFilePath, const uint8_t *ecbKey,
    uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_ECB_EncryptFile_nopadd(const char *inputFilePath, const char *outputFilePath, const uint8_t *ecbKey,
    uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_ECB_DecryptFile(const char *inputFilePath, const char *outputFilePath, const uint8_t *ecbKey,
    uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_ECB_DecryptFile_nopadd(const char *inputFilePath, const char *outputFilePath, const uint8_t *ecbKey,
    uint32_t wordSizeBits, uint32_t keySizeWords);

int32_t SPECK_CBC_EncryptFile(const char *inputFilePath, const char *outputFilePath, const uint8_t *cbcKey, const uint8_t *IV,
    uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_CBC_EncryptFile_IVIn(const char *inputFilePath, const char *outputFilePath, const uint8_t *cbcKey,
    uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_CBC_EncryptFile_nopadd(const char *inputFilePath, const char *outputFilePath, const uint8_t *cbcKey, const uint8_t *IV,
    uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_CBC_EncryptFile_IVIn_nopadd(const char *inputFilePath, const char *outputFilePath, const uint8_t *cbcKey,
    uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_CBC_DecryptFile(const char *inputFilePath, const char *outputFilePath, const uint8_t *cbcKey, const uint8_t *IV,
    uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_CBC_DecryptFile_IVIn(const char *inputFilePath, const char *outputFilePath, const uint8_t *cbcKey,
    uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_CBC_DecryptFile_nopadd(const char *inputFilePath, const char *outputFilePath, const uint8_t *cbcKey, const uint8_t *IV,
    uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_CBC_DecryptFile_IVIn_nopadd(const char *inputFilePath, const char *outputFilePath, const uint8_t *cbcKey,
    uint32_t wordSizeBits, uint32_t keySizeWords);

int32_t SPECK_OFB_EncryptFile(const char *inputFilePath, const char *outputFilePath, const uint8_t *ofbKey, const uint8_t *IV,
    uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_OFB_EncryptFile_IVIn(const char *inputFilePath, const char *outputFilePath, const uint8_t *ofbKey,
    uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_OFB_EncryptFile_nopadd(const char *inputFilePath, const char *outputFilePath, const uint8_t *ofbKey, const uint8_t *IV,
    uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_OFB_EncryptFile_IVIn_nopadd(const char *inputFilePath, const char *outputFilePath, const uint8_t *ofbKey,
    uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_OFB_DecryptFile(const char *inputFilePath, const char *outputFilePath, const uint8_t *ofbKey, const uint8_t *IV,
    uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_OFB_DecryptFile_IVIn(const char *inputFilePath, const char *outputFilePath, const uint8_t *ofbKey,
    uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_OFB_DecryptFile_nopadd(const char *inputFilePath, const char *outputFilePath, const uint8_t *ofbKey, const uint8_t *IV,
    uint32_t wordSizeBits, uint32_t keySizeWords);
int32_t SPECK_OFB_DecryptFile_IVIn_nopadd(const char *inputFilePath, const char *outputFilePath, const uint8_t *ofbKey,
    uint32_t wordSizeBits, uint32_t keySizeWords);

/* Dispatchers, selecting as the buffer dispatchers; mode above 2 returns
 * -607 before any file is touched. */
int32_t SPECK_EncryptFile(const char *inputFilePath, const char *outputFilePath, const uint8_t *Key,
    uint32_t wordSizeBits, uint32_t keySizeWords, bool IVIn, const uint8_t *IV, bool padding, uint32_t mode);
int32_t SPECK_DecryptFile(const char *inputFilePath, const char *outputFilePath, const uint8_t *Key,
    uint32_t wordSizeBits, uint32_t keySizeWords, bool IVIn, const uint8_t *IV, bool padding, uint32_t mode);

#ifdef __cplusplus
}
#endif

#endif
