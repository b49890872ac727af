/* Text codecs: upper-case hexadecimal, base32, base64 and base64url, with the
 * alphabets and '=' padding of RFC 4648.
 *
 * Encoders take a byte count and write exactly the encoded characters; no
 * function writes a terminating NUL into its output or returns the number of
 * bytes it wrote: the caller sizes the output with the rules given here.
 * Decoders take a NUL-terminated text. Before decoding they drop every byte
 * that, read as a signed char, is not above 0x21 (controls, blank, '!', and
 * every byte 0x80..0xFF). They are lenient: a character that is not in the
 * alphabet but not above its last letter ('Z' for base32, 'z' for base64 and
 * base64url) decodes as the value 0.
 *
 * Codes: 0 on success; -2 when scratch memory cannot be obtained or a size
 * does not fit in 32 bits; -18 for a text that is not base64 (base64url
 * too); -19 for a text that is not base32. On an error the output is left
 * untouched. An encoder given length 0, and a decoder given a text that is
 * empty after dropping, write nothing and return 0.
 */
#ifndef ZC_ARITH_CODECS_H
#define ZC_ARITH_CODECS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes 2*lenChaineChar characters, high nibble first, digits 0-9 A-F.
 * Returns 0 or -2. */
int32_t CharToHexa(const uint8_t *chaineChar, uint32_t lenChaineChar, char *chaineHexa);

/* Reads the hex digits (0-9, A-F, a-f) of the text, skipping every other
 * byte wherever it stands, and writes (d+1)/2 bytes for d digits; an odd
 * last digit becomes the high nibble of a last byte with low nibble 0.
 * Always returns 0. */
int32_t HexaToChar(const char *chaineHexa, uint8_t *chaineChar);

/* Writes 8*ceil(length/5) characters. Returns 0 or -2. */
int32_t CharToBase32(const uint8_t *MyChar, uint32_t length, char *base32);

/* Writes 5*(n/8) bytes for a kept text of n characters, less 1, 2, 2, 3 or
 * 4 bytes for a final run of 1, 2, 3, 4, or 5 and more '='. Returns 0, -2 or -19
 * (n not a multiple of 8, or a decoded character above 'Z'). */
int32_t Base32ToChar(const char *base32, uint8_t *MyChar);

/* Writes 4*ceil(length/3) characters. Returns 0 or -2. */
int32_t CharToBase64(const uint8_t *MyChar, uint32_t length, char *base64);

/* Writes 3*(n/4) bytes for a kept text of n characters, less 1 for a final
 * '=' and 2 for two or more. Returns 0, -2 or -18 (n not a multiple of 4,
 * or a decoded character above 'z'). */
int32_t Base64ToChar(const char *base64, uint8_t *MyChar);

/* As CharToBase64 with '-' and '_' for 62 and 63; '=' padding is kept. */
int32_t CharToBase64url(const uint8_t *MyChar, uint32_t length, char *base64);

/* As Base64ToChar with the base64url alphabet. */
int32_t Base64urlToChar(const char *base64, uint8_t *MyChar);

/* Copies the bytes of MyChar that the decoders keep (signed value above
 * 0x21) to res, then a NUL, and zeroes the rest of the strlen(MyChar)+1
 * bytes res must hold. res may be MyChar itself. Returns 0 or -2. */
int32_t FormatBeforeConvert(const char *MyChar, char *res);

#ifdef __cplusplus
}
#endif

#endif
