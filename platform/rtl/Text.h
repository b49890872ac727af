// Text of the run-time layer: UTF-16 strings and their conversions.
//
// Component text is std::u16string (UTF-16 code units). It leaves and enters
// the process as UTF-8, and a few operations need the single-byte ANSI code
// page of the platform, which is Windows-1252 here.
#ifndef ZC_PLATFORM_RTL_TEXT_H
#define ZC_PLATFORM_RTL_TEXT_H

#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

// UTF-8 bytes of a UTF-16 text. A surrogate that is not part of a pair is
// written as U+FFFD (EF BF BD), so the output is always valid UTF-8.
std::string Utf16ToUtf8(std::u16string_view text);

// Number of bytes Utf16ToUtf8 would produce, without building them.
std::size_t Utf8Length(std::u16string_view text) noexcept;

// Writes the UTF-8 bytes of text to out, which holds Utf8Length(text)
// bytes; returns that count.
std::size_t Utf16ToUtf8(std::u16string_view text, char *out) noexcept;

// UTF-16 text of UTF-8 bytes. Every malformed sequence (a stray continuation
// byte, a truncated sequence, an overlong form, an encoded surrogate, a value
// above U+10FFFF) becomes one U+FFFD per maximal invalid subpart, so decoding
// never fails and never skips valid characters that follow.
std::u16string Utf8ToUtf16(std::string_view bytes);

// Windows-1252 byte of one UTF-16 code unit: ASCII and U+00A0..U+00FF are
// themselves, the 27 characters that 1252 places in 0x80..0x9F give those
// bytes, the five positions 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to the C1 controls of the same value, anything else is '?'.
std::uint8_t AnsiByteOf(char16_t unit) noexcept;

// The text in the ANSI code page, one byte per code unit, so byte I always
// belongs to code unit I (a surrogate pair gives two '?').
std::string Utf16ToAnsi(std::u16string_view text);

// Text of ANSI bytes: the inverse of AnsiByteOf, one code unit per byte.
std::u16string AnsiToUtf16(std::string_view bytes);

// Text of plain ASCII (or Latin-1) bytes, one code unit per byte.
std::u16string Latin1ToUtf16(std::string_view bytes);

}  // namespace rtl

#endif
