// The text decoders as a reference model, written straight from their
// documented rules (one pass, no tables shared with the library), for the
// fuzz targets to compare against.
#ifndef ZC_TESTS_FUZZ_CODEC_MODEL_H
#define ZC_TESTS_FUZZ_CODEC_MODEL_H

#include <cstdint>
#include <string>

#include "fuzz_util.h"

namespace zf {

// The bytes every decoder keeps: those above 0x21 read as signed chars,
// up to the terminating NUL.
inline std::string kept_text(const char *text) {
  std::string out;
  for (const char *p = text; *p != '\0'; ++p)
    if (static_cast<signed char>(*p) > 0x21) out.push_back(*p);
  return out;
}

inline int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

inline Bytes model_hex(const char *text) {
  Bytes out;
  bool high = true;
  for (const char *p = text; *p != '\0'; ++p) {
    const int d = hex_digit(*p);
    if (d < 0) continue;
    if (high) {
      out.push_back(static_cast<std::uint8_t>(d << 4));
    } else {
      out.back() = static_cast<std::uint8_t>(out.back() | d);
    }
    high = !high;
  }
  return out;
}

// Value of a character in an alphabet of 2^bits letters; 0 for the others.
inline unsigned letter_value(char c, const char *alphabet) {
  for (unsigned i = 0; alphabet[i] != '\0'; ++i)
    if (alphabet[i] == c) return i;
  return 0;
}

// Base32 (group 8 chars -> 5 bytes, error -19, last letter 'Z') and base64
// or base64url (4 -> 3, error -18, last letter 'z'). Returns the code and
// fills out on success.
inline int model_radix(const char *text, bool base32, bool url, Bytes &out) {
  static const char *const kB32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  static const char *const kB64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  static const char *const kB64url = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  const char *alphabet = base32 ? kB32 : (url ? kB64url : kB64);
  const std::size_t g = base32 ? 8 : 4, per = base32 ? 5 : 3;
  const unsigned bits = base32 ? 5 : 6;
  const char last_letter = base32 ? 'Z' : 'z';
  const int error = base32 ? -19 : -18;
  const std::string t = kept_text(text);
  out.clear();
  const std::size_t n = t.size();
  if (n == 0) return 0;
  if (n % g != 0) return error;
  std::size_t run = 0;
  while (run < n && t[n - 1 - run] == '=') ++run;
  // Bytes the padding removes, and characters of the last group decoded.
  std::size_t removed, last_chars;
  if (base32) {
    if (run == 0) {
      removed = 0, last_chars = 8;
    } else if (run == 1) {
      removed = 1, last_chars = 7;
    } else if (run <= 3) {
      removed = 2, last_chars = 5;
    } else if (run == 4) {
      removed = 3, last_chars = 4;
    } else {
      removed = 4, last_chars = 2;
    }
  } else {
    removed = run >= 2 ? 2 : run;
    last_chars = 4 - removed;
  }
  const std::size_t groups = n / g;
  for (std::size_t k = 0; k < groups; ++k) {
    const bool last = k + 1 == groups;
    const std::size_t chars = last ? last_chars : g;
    std::uint64_t acc = 0;
    for (std::size_t i = 0; i < chars; ++i) {
      const char c = t[k * g + i];
      if (c > last_letter) return error;
      acc = acc << bits | letter_value(c, alphabet);
    }
    const std::size_t nbits = chars * bits, nbytes = last ? per - removed : per;
    for (std::size_t j = 0; j < nbytes; ++j) out.push_back(static_cast<std::uint8_t>(acc >> (nbits - 8 * (j + 1))));
  }
  return 0;
}

}  // namespace zf

#endif
