#include "arith/codecs.h"

#include "base/error_codes.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "base/secure.h"

namespace {


// Every size the callers see is an unsigned 32-bit count; anything longer is
// refused like a block that cannot be obtained.
constexpr std::size_t kMaxCount = 0xFFFFFFFFu;

// The decoders keep a byte when, read as a signed char, it is above 0x21:
// controls, blank and '!' go, and so does every byte from 0x80 up.
constexpr bool kept(unsigned char c) { return static_cast<signed char>(c) > 0x21; }

// Classes of the decoding tables besides the digit values 0..63.
// Both have the top bit set, so one test over a group's OR finds either.
constexpr std::uint8_t kDrop = 0x80;   // removed before decoding
constexpr std::uint8_t kAbove = 0xC0;  // above the alphabet's last letter: not this encoding

// One RFC 4648 alphabet and the shape of its groups: `kGroupBytes` bytes
// become `kGroupChars` characters of `kBits` bits each, most significant first.
struct Base32 {
  static constexpr char kSymbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  static constexpr unsigned kBits = 5, kGroupChars = 8, kGroupBytes = 5;
  static constexpr unsigned char kLastLetter = 'Z';
  static constexpr std::int32_t kNotThisCode = ZC_ERR_NOT_BASE32;
  // Bytes that a final run of '=' takes from the last group.
  static constexpr unsigned removed_by_padding(std::size_t run) {
    constexpr unsigned by_run[] = {0, 1, 2, 2, 3};
    return run < 5 ? by_run[run] : 4;
  }
};

struct Base64 {
  static constexpr char kSymbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  static constexpr unsigned kBits = 6, kGroupChars = 4, kGroupBytes = 3;
  static constexpr unsigned char kLastLetter = 'z';
  static constexpr std::int32_t kNotThisCode = ZC_ERR_NOT_BASE64;
  static constexpr unsigned removed_by_padding(std::size_t run) { return run < 2 ? static_cast<unsigned>(run) : 2; }
};

struct Base64url : Base64 {
  static constexpr char kSymbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
};

// Characters that carry `bytes` bytes of a group (the rest is '=' padding).
template <class C>
constexpr std::size_t chars_for_bytes(std::size_t bytes) {
  return (bytes * 8 + C::kBits - 1) / C::kBits;
}

// Byte -> class: dropped, above the last letter, or a value. Bytes up to the
// last letter that are not in the alphabet ('=' among them) decode as 0.
template <class C>
constexpr std::array<std::uint8_t, 256> make_decode_table() {
  std::array<std::uint8_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    const auto c = static_cast<unsigned char>(i);
    t[i] = !kept(c) ? kDrop : c > C::kLastLetter ? kAbove : 0;
  }
  for (unsigned v = 0; v < (1u << C::kBits); ++v) t[static_cast<unsigned char>(C::kSymbols[v])] = static_cast<std::uint8_t>(v);
  return t;
}

template <class C>
constexpr std::array<std::uint8_t, 256> kDecodeTable = make_decode_table<C>();

template <class C>
std::int32_t encode(const std::uint8_t *in, std::uint32_t len, char *out) {
  if (len == 0) return 0;
  const std::size_t groups = (static_cast<std::size_t>(len) + C::kGroupBytes - 1) / C::kGroupBytes;
  if (groups * C::kGroupChars > kMaxCount) return ZC_ERR_NO_MEMORY;

  constexpr unsigned kMask = (1u << C::kBits) - 1;
  // Writes the group's bits, most significant first; `bits` holds the group
  // left-aligned in kGroupBytes bytes.
  auto put_group = [](char *to, std::uint64_t bits, std::size_t nchars) {
    for (std::size_t j = 0; j < nchars; ++j)
      to[j] = C::kSymbols[(bits >> ((C::kGroupChars - 1 - j) * C::kBits)) & kMask];
  };

  const std::size_t full = len / C::kGroupBytes;
  for (std::size_t g = 0; g < full; ++g) {
    std::uint64_t bits = 0;
    for (unsigned j = 0; j < C::kGroupBytes; ++j) bits = (bits << 8) | in[j];
    put_group(out, bits, C::kGroupChars);
    in += C::kGroupBytes;
    out += C::kGroupChars;
  }
  const std::size_t rest = len - full * C::kGroupBytes;
  if (rest != 0) {
    std::uint64_t bits = 0;
    for (unsigned j = 0; j < C::kGroupBytes; ++j) bits = (bits << 8) | (j < rest ? in[j] : 0u);
    const std::size_t nchars = chars_for_bytes<C>(rest);
    put_group(out, bits, nchars);
    std::memset(out + nchars, '=', C::kGroupChars - nchars);
  }
  return 0;
}

// Measures the kept text: its length, the run of '=' that ends it, and the
// kept position of its first character above the last letter (or SIZE_MAX).
struct Measure {
  std::size_t n = 0, run = 0, first_above = static_cast<std::size_t>(-1);
  bool whole = false;  // nothing dropped: every byte is a kept character
};

template <class C>
Measure measure(const unsigned char *s) {
  const std::size_t len = std::strlen(reinterpret_cast<const char *>(s));
  // Common case first: a text without a byte to drop or to refuse is kept
  // whole. The test is plain arithmetic so the loop runs on vectors.
  std::uint8_t odd = 0;
  for (std::size_t i = 0; i < len; ++i) {
    const auto c = static_cast<signed char>(s[i]);
    odd |= static_cast<std::uint8_t>((c <= 0x21) | (c > static_cast<signed char>(C::kLastLetter)));
  }
  Measure m;
  if (odd == 0) {
    m.n = len;
    m.whole = true;
    while (m.run < len && s[len - 1 - m.run] == '=') ++m.run;
    return m;
  }
  const auto &table = kDecodeTable<C>;
  for (std::size_t i = 0; i < len; ++i) {
    const std::uint8_t v = table[s[i]];
    if (v == kDrop) continue;
    if (v == kAbove && m.first_above > m.n) m.first_above = m.n;
    m.run = s[i] == '=' ? m.run + 1 : 0;
    ++m.n;
  }
  return m;
}

// Two passes over the text, no scratch copy: the first measures it, so
// every error is known before the second writes a byte.
template <class C>
std::int32_t decode(const char *text, std::uint8_t *out) {
  const auto &table = kDecodeTable<C>;
  const auto *s = reinterpret_cast<const unsigned char *>(text);
  const auto [n, run, first_above, whole] = measure<C>(s);
  if (n == 0) return 0;
  if (n % C::kGroupChars != 0) return C::kNotThisCode;

  const unsigned last_bytes = C::kGroupBytes - C::removed_by_padding(run);
  const std::size_t total = (n / C::kGroupChars - 1) * C::kGroupBytes + last_bytes;
  if (n > kMaxCount || total > kMaxCount) return ZC_ERR_NO_MEMORY;

  // Every character of the earlier groups is decoded, and the first
  // characters of the last group that its padding leaves; only those are
  // checked, so a stray byte hidden under the padding passes.
  const std::size_t decoded = n - C::kGroupChars + chars_for_bytes<C>(last_bytes);
  if (first_above < decoded) return C::kNotThisCode;

  // Gathers the next `count` kept characters into the low bits of a word.
  auto gather = [&s](std::size_t count) {
    std::uint64_t bits = 0;
    for (std::size_t j = 0; j < count; ++s) {
      const std::uint8_t v = kDecodeTable<C>[*s];
      if (v == kDrop) continue;
      bits = (bits << C::kBits) | v;
      ++j;
    }
    return bits;
  };
  auto put_group = [&out](std::uint64_t bits, std::size_t nbytes) {
    for (std::size_t j = 0; j < nbytes; ++j) out[j] = static_cast<std::uint8_t>(bits >> (8 * (C::kGroupBytes - 1 - j)));
    out += nbytes;
  };

  for (std::size_t g = n / C::kGroupChars - 1; g != 0; --g) {
    // Common case: the group's characters stand together. At least a group
    // of kept characters lies ahead, so these reads stay inside the text.
    std::uint8_t any = 0;
    std::uint64_t bits = 0;
    for (unsigned j = 0; j < C::kGroupChars; ++j) {
      any |= table[s[j]];
      bits = (bits << C::kBits) | table[s[j]];
    }
    if (whole || (any & kDrop) == 0) {
      s += C::kGroupChars;
    } else {
      bits = gather(C::kGroupChars);
    }
    put_group(bits, C::kGroupBytes);
  }
  // The last group: its decoded characters, left-aligned; bits left over
  // below the last whole byte are dropped.
  const std::size_t last_chars = decoded - (n - C::kGroupChars);
  put_group(gather(last_chars) << ((C::kGroupChars - last_chars) * C::kBits), last_bytes);
  return 0;
}

constexpr std::uint8_t kNotHex = 0xFF;

constexpr std::array<std::uint8_t, 256> make_hex_table() {
  std::array<std::uint8_t, 256> t{};
  for (auto &v : t) v = kNotHex;
  for (unsigned i = 0; i < 10; ++i) t['0' + i] = static_cast<std::uint8_t>(i);
  for (unsigned i = 0; i < 6; ++i) {
    t['A' + i] = static_cast<std::uint8_t>(10 + i);
    t['a' + i] = static_cast<std::uint8_t>(10 + i);
  }
  return t;
}

constexpr std::array<std::uint8_t, 256> kHexTable = make_hex_table();
constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

extern "C" {

int32_t CharToHexa(const uint8_t *chaineChar, uint32_t lenChaineChar, char *chaineHexa) {
  if (lenChaineChar == 0) return 0;
  if (2 * static_cast<std::size_t>(lenChaineChar) > kMaxCount) return ZC_ERR_NO_MEMORY;
  for (uint32_t i = 0; i < lenChaineChar; ++i) {
    chaineHexa[2 * static_cast<std::size_t>(i)] = kHexDigits[chaineChar[i] >> 4];
    chaineHexa[2 * static_cast<std::size_t>(i) + 1] = kHexDigits[chaineChar[i] & 0x0F];
  }
  return 0;
}

int32_t HexaToChar(const char *chaineHexa, uint8_t *chaineChar) {
  bool high = true;
  for (const auto *p = reinterpret_cast<const unsigned char *>(chaineHexa); *p != 0; ++p) {
    const std::uint8_t v = kHexTable[*p];
    if (v == kNotHex) continue;
    if (high) {
      *chaineChar = static_cast<std::uint8_t>(v << 4);
    } else {
      *chaineChar++ |= v;
    }
    high = !high;
  }
  return 0;
}

int32_t CharToBase32(const uint8_t *MyChar, uint32_t length, char *base32) {
  return encode<Base32>(MyChar, length, base32);
}

int32_t Base32ToChar(const char *base32, uint8_t *MyChar) { return decode<Base32>(base32, MyChar); }

int32_t CharToBase64(const uint8_t *MyChar, uint32_t length, char *base64) {
  return encode<Base64>(MyChar, length, base64);
}

int32_t Base64ToChar(const char *base64, uint8_t *MyChar) { return decode<Base64>(base64, MyChar); }

int32_t CharToBase64url(const uint8_t *MyChar, uint32_t length, char *base64) {
  return encode<Base64url>(MyChar, length, base64);
}

int32_t Base64urlToChar(const char *base64, uint8_t *MyChar) { return decode<Base64url>(base64, MyChar); }

int32_t FormatBeforeConvert(const char *MyChar, char *res) {
  const std::size_t n = std::strlen(MyChar);
  if (n == 0) {
    res[0] = '\0';
    return 0;
  }
  // The kept bytes go into a zeroed block first, so res may overlap MyChar,
  // and res then receives exactly the n + 1 bytes its caller sized it for:
  // the kept bytes, a NUL and zeros. Its old content is never read.
  auto *scratch = static_cast<char *>(std::calloc(n + 1, 1));
  if (scratch == nullptr) return ZC_ERR_NO_MEMORY;
  std::size_t k = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (kept(static_cast<unsigned char>(MyChar[i]))) scratch[k++] = MyChar[i];
  std::memcpy(res, scratch, n + 1);
  zc::secure_wipe(scratch, n + 1);  // the text may be an encoded key
  std::free(scratch);
  return 0;
}

}  // extern "C"
