/*
 * Converts text between UTF-16, UTF-8, Windows-1252 and Latin-1. ForEachCodePoint turns UTF-16
 * into code points, and both Utf8Length and the buffer form of Utf16ToUtf8 consume it with the
 * same width rules. The string form of Utf16ToUtf8 can therefore size its output first and fill it
 * afterwards. Utf8ToUtf16 decodes byte by byte and writes U+FFFD for each invalid prefix. The ANSI
 * calls share kCp1252High in both directions.
 */
#include "platform/rtl/Text.h"

namespace rtl {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Characters of Windows-1252 at 0x80..0x9F; 0 marks the five undefined
// positions, which map to the C1 control of the same value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Visits the code points of a UTF-16 text; unpaired surrogates come out as
// U+FFFD.
template <class F>
void ForEachCodePoint(std::u16string_view text, F &&f) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (IsHighSurrogate(u) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // Combines a surrogate pair into one code point: D83D DE00 gives (0x3D << 10) + 0x200 +
      // 0x10000 = U+1F600.
      f(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
      f(char32_t{kReplacement});
    } else {
      f(char32_t{u});
    }
  }
}

std::size_t Utf8Width(char32_t cp) {
  // These thresholds must match the encoding branches of Utf16ToUtf8, or the buffer sized by
  // Utf8Length would be too small or too large; U+FFFD counts 3.
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

}  // namespace

namespace {

// Length of the leading run of ASCII code units, checked four at a time:
// most text is ASCII, and its UTF-8 form is the units themselves.
std::size_t AsciiPrefix(std::u16string_view text) noexcept {
  std::size_t i = 0;
  // Any unit of 0x80 or more makes the OR of the four units at least 0x80, so the block loop stops
  // there and the unit-by-unit loop finds the exact position.
  for (; i + 4 <= text.size(); i += 4)
    if ((text[i] | text[i + 1] | text[i + 2] | text[i + 3]) >= 0x80) break;
  while (i < text.size() && text[i] < 0x80) ++i;
  return i;
}

}  // namespace

std::size_t Utf8Length(std::u16string_view text) noexcept {
  const std::size_t ascii = AsciiPrefix(text);
  std::size_t n = ascii;
  // Only the part after the ASCII prefix is walked; each prefix unit has already been counted as
  // one byte.
  ForEachCodePoint(text.substr(ascii), [&](char32_t cp) { n += Utf8Width(cp); });
  return n;
}

std::size_t Utf16ToUtf8(std::u16string_view text, char *out) noexcept {
  const std::size_t ascii = AsciiPrefix(text);
  for (std::size_t i = 0; i < ascii; ++i) out[i] = static_cast<char>(text[i]);
  char *p = out + ascii;
  ForEachCodePoint(text.substr(ascii), [&](char32_t cp) {
    if (cp < 0x80) {
      *p++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
      *p++ = static_cast<char>(0xC0 | (cp >> 6));
      *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *p++ = static_cast<char>(0xE0 | (cp >> 12));
      *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *p++ = static_cast<char>(0xF0 | (cp >> 18));
      *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
  });
  // The count equals Utf8Length(text), because both walk the same code points with the same
  // widths.
  return static_cast<std::size_t>(p - out);
}

std::string Utf16ToUtf8(std::u16string_view text) {
  // The exact length is allocated up front, and the buffer overload then writes every byte of it.
  std::string out(Utf8Length(text), '\0');
  Utf16ToUtf8(text, out.data());
  return out;
}

std::u16string Utf8ToUtf16(std::string_view bytes) {
  std::u16string out;
  // Each input byte yields at most one code unit, since a 4-byte sequence gives only two, so
  // bytes.size() is an upper bound.
  out.reserve(bytes.size());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const auto b0 = static_cast<std::uint8_t>(bytes[i]);
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    // Length of the sequence and the range its second byte must fall in;
    // the narrowed ranges exclude overlong forms, surrogates and values
    // above U+10FFFF, so each bad prefix is one maximal invalid subpart.
    std::size_t len;
    std::uint8_t lo = 0x80, hi = 0xBF;
    char32_t cp;
    // C0 and C1 could only start overlong forms; continuation bytes 80..BF and lead bytes F5..FF
    // also reach the else branch.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2;
      cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      len = 3;
      cp = b0 & 0x0F;
      // E0 needs A0 or more to avoid overlong forms; ED capped at 9F keeps out the surrogates
      // U+D800..U+DFFF.
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      len = 4;
      cp = b0 & 0x07;
      // F0 needs 90 or more to avoid overlong forms; F4 capped at 8F keeps the value at or below
      // U+10FFFF.
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    std::size_t k = 1;
    for (; k < len && i + k < n; ++k) {
      const auto b = static_cast<std::uint8_t>(bytes[i + k]);
      const std::uint8_t min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
      if (b < min || b > max) break;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (k < len) {
      out.push_back(kReplacement);
      // Only the bytes already accepted are skipped: for E2 82 41, k stops at 2, one U+FFFD is
      // written, and 41 decodes next as 'A'.
      i += k;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      // Splits the code point into a surrogate pair: for U+1F600, cp becomes 0xF600, giving D800 +
      // 0x3D = D83D and DC00 + 0x200 = DE00.
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::uint8_t AnsiByteOf(char16_t unit) noexcept {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<std::uint8_t>(unit);
  for (unsigned i = 0; i < 32; ++i) {
    const char16_t c = kCp1252High[i];
    // A zero entry stands for an undefined position, so U+0081 maps back to byte 0x81.
    if (c == unit || (c == 0 && unit == 0x80 + i)) return static_cast<std::uint8_t>(0x80 + i);
  }
  return '?';
}

std::string Utf16ToAnsi(std::u16string_view text) {
  std::string out(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(AnsiByteOf(text[i]));
  return out;
}

std::u16string AnsiToUtf16(std::string_view bytes) {
  std::u16string out(bytes.size(), u'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    // Bytes outside 0x80..0x9F, and the positions whose table entry is zero, keep their own value.
    const char16_t high = b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : 0;
    out[i] = high != 0 ? high : char16_t{b};
  }
  return out;
}

std::u16string Latin1ToUtf16(std::string_view bytes) {
  std::u16string out(bytes.size(), u'\0');
  // The byte is widened through uint8_t, so values of 0x80 and above stay positive instead of
  // sign-extending from char.
  for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<std::uint8_t>(bytes[i]);
  return out;
}

}  // namespace rtl
