#include "components/MiscObj.h"

#include "base/error_codes.h"

#include "arith/codecs.h"
#include "arith/random.h"
#include "components/Properties.h"
#include "platform/rtl/Text.h"

#include <cstring>
#include <limits>

namespace zarn {

namespace {

constexpr char16_t kBase58Alphabet[] = u"123456789abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ";

// The codecs take 32-bit lengths; a longer input cannot be encoded, which
// they report as a failed allocation.

bool KnownType(TConvertType t) { return static_cast<std::uint8_t>(t) <= static_cast<std::uint8_t>(TConvertType::raw); }

// A character the decoders keep: they drop every byte that, read as a
// signed 8-bit number, is not above 0x21 (controls, blank, '!', and all
// bytes from 0x80 on).
bool Kept(std::uint8_t b) { return static_cast<std::int8_t>(b) > 0x21; }

// The byte that stands for one code unit when text is taken one byte per
// unit: the unit itself below 256 (so U+0080..U+009F keep their values),
// else its byte in the ANSI code page.
std::uint8_t ByteOfUnit(char16_t unit) {
  return unit < 256 ? static_cast<std::uint8_t>(unit) : rtl::AnsiByteOf(unit);
}

bool IsHexDigit(std::uint8_t b) {
  return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F');
}

struct DecodeSize {
  std::size_t exact;  // bytes the decoder writes on success
  std::size_t bound;  // bytes it could write for a text of this length
};

// What the decoder of `type` writes for the NUL-terminated text at text:
// computed from the text as the decoder sees it (after dropping the
// characters it skips), not from the raw length, which overcounts blanks
// and undercounts padding in the middle of base32 text.
DecodeSize DecodedSize(TConvertType type, const char *text) {
  const auto *p = reinterpret_cast<const std::uint8_t *>(text);
  const std::size_t len = std::strlen(text);
  if (type == TConvertType::hexa) {
    std::size_t digits = 0;
    for (std::size_t i = 0; i < len; ++i) digits += IsHexDigit(p[i]);
    return {(digits + 1) / 2, (digits + 1) / 2};
  }
  std::size_t n = 0, run = 0;
  for (std::size_t i = 0; i < len; ++i) {
    if (!Kept(p[i])) continue;
    ++n;
    run = p[i] == '=' ? run + 1 : 0;
  }
  const std::size_t group = type == TConvertType::base32 ? 8 : 4;
  const std::size_t bytes = type == TConvertType::base32 ? 5 : 3;
  const std::size_t bound = (n + group - 1) / group * bytes;
  if (n == 0 || n % group != 0) return {0, bound};  // empty, or rejected by the decoder
  std::size_t removed;
  if (type == TConvertType::base32)
    removed = run == 0 ? 0 : run == 1 ? 1 : run <= 3 ? 2 : run == 4 ? 3 : 4;
  else
    removed = run == 0 ? 0 : run == 1 ? 1 : 2;
  return {n / group * bytes - removed, bound};
}

// Low byte of each code unit, as a NUL-terminated block.
rtl::HeapBlock LowBytes(const std::u16string &s) {
  rtl::HeapBlock block(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) block.data()[i] = static_cast<std::uint8_t>(s[i]);
  return block;
}

std::u16string CharsOf(const std::uint8_t *p, std::size_t n) {
  std::u16string out(n, u'\0');
  for (std::size_t i = 0; i < n; ++i) out[i] = p[i];
  return out;
}

// Restores a converter's format when it leaves, whichever way it leaves.
class FormatGuard {
 public:
  FormatGuard(TConvertType &field) : field_(field), saved_(field) {}
  ~FormatGuard() { field_ = saved_; }
  FormatGuard(const FormatGuard &) = delete;
  FormatGuard &operator=(const FormatGuard &) = delete;

 private:
  TConvertType &field_;
  TConvertType saved_;
};

constexpr rtl::TPropInfo kProperties[] = {
    props::Enumeration<TConvert, TConvertType, &TConvert::AType, &TConvert::SetAType>("AType", "TConvertType", 1),
};

}  // namespace

TConvert::TConvert(rtl::TComponent *AOwner) : TZarnCryptBase(AOwner) {}
TConvert::TConvert() = default;
TConvert::TConvert(TConvertType AType) : FType(AType) {}

const rtl::TClassInfo &TConvert::StaticClassInfo() noexcept {
  static const rtl::TClassInfo info{"TConvert", &TZarnCryptBase::StaticClassInfo(), kProperties};
  return info;
}

void TConvert::RaiseBadType() const {
  throw EVaultra(u"Bad Type (%d)", {std::int64_t{static_cast<std::uint8_t>(FType)}});
}

// ---------------------------------------------------------------- text to bytes

rtl::HeapBlock TConvert::StringToBuffer(const std::u16string &str, TUnicode u, std::size_t &msgLen) const {
  rtl::HeapBlock block = StringToBufferA(str, u);
  msgLen = block.size();
  return block;
}

rtl::HeapBlock TConvert::StringToBufferA(const std::u16string &str, TUnicode u) const {
  // The empty text is one zero byte, so an empty message is never a
  // zero-length buffer.
  if (str.empty()) return rtl::HeapBlock(1);
  if (u == TUnicode::yesUni) {
    // Encoded straight into the block: keys pass through here too, and no
    // other copy of them is left behind.
    rtl::HeapBlock block(rtl::Utf8Length(str));
    rtl::Utf16ToUtf8(str, block.chars());
    return block;
  }
  rtl::HeapBlock block(str.size());
  for (std::size_t i = 0; i < str.size(); ++i) block.data()[i] = ByteOfUnit(str[i]);
  return block;
}

TBytes TConvert::StringToByteArray(const std::u16string &str) const {
  TBytes out(str.size());
  for (std::size_t i = 0; i < str.size(); ++i) out[i] = ByteOfUnit(str[i]);
  return out;
}

TBytes TConvert::StringToTBytes(const std::u16string &str) const {
  if (rtl::Utf8Length(str) != str.size())
    throw EVaultra(u"Misuse of this function: Unicode characters are not accepted!");
  TBytes out(str.size());
  for (std::size_t i = 0; i < str.size(); ++i) out[i] = static_cast<std::uint8_t>(str[i]);
  return out;
}

std::int32_t TConvert::TestUnicode(const std::u16string &str) const {
  for (char16_t c : str)
    if (c > 255) return 1;
  return 0;
}

// ---------------------------------------------------------------- bytes to text

std::size_t TConvert::OutputFormatLength(std::size_t charlen) const {
  switch (FType) {
    case TConvertType::hexa: return 2 * charlen + 1;
    case TConvertType::base32: return 8 * ((charlen + 4) / 5) + 1;
    case TConvertType::base64:
    case TConvertType::base64url: return 4 * ((charlen + 2) / 3) + 1;
    default: return charlen + 1;
  }
}

std::u16string TConvert::CharToFormat(const std::uint8_t *charstring, std::size_t charlen) const {
  if (FType == TConvertType::raw) return CharsOf(charstring, charlen);
  if (!KnownType(FType)) RaiseBadType();
  if (charlen > std::numeric_limits<std::uint32_t>::max()) throw EVaultra(ZC_ERR_CODEC_TOO_LONG);
  const std::size_t L = OutputFormatLength(charlen);
  rtl::HeapBlock block(L - 1);
  const auto n = static_cast<std::uint32_t>(charlen);
  int code = 0;
  switch (FType) {
    case TConvertType::hexa: code = CharToHexa(charstring, n, block.chars()); break;
    case TConvertType::base64: code = CharToBase64(charstring, n, block.chars()); break;
    case TConvertType::base64url: code = CharToBase64url(charstring, n, block.chars()); break;
    default: code = CharToBase32(charstring, n, block.chars()); break;
  }
  if (code != 0) throw EVaultra(code);
  return CharsOf(block.data(), L - 1);
}

std::u16string TConvert::StringToFormat(const std::u16string &charstring) const {
  const rtl::HeapBlock bytes = LowBytes(charstring);
  return CharToFormat(bytes.data(), bytes.size());
}

std::u16string TConvert::UnicodeStringToFormat(const std::u16string &str) const {
  const std::string utf8 = rtl::Utf16ToUtf8(str);
  return CharToFormat(reinterpret_cast<const std::uint8_t *>(utf8.data()), utf8.size());
}

std::u16string TConvert::TBytesToString(const TBytes &t) const { return CharsOf(t.data(), t.size()); }

std::u16string TConvert::RandomString(std::int32_t len) const {
  if (len <= 0) return {};
  rtl::HeapBlock block(static_cast<std::size_t>(len));
  const int code = RandomBuffer(static_cast<std::uint32_t>(len), block.data());
  if (code != 0) throw EVaultra(code);
  return CharToFormat(block.data(), block.size());
}

// ---------------------------------------------------------------- text to bytes in a format

std::u16string TConvert::NormalizeFormat(const std::u16string &str) const {
  std::size_t group = 0;
  if (FType == TConvertType::base64 || FType == TConvertType::base64url) group = 4;
  else if (FType == TConvertType::base32) group = 8;
  if (group == 0) return str;
  std::u16string s = str;
  while (s.size() % group != 0) s.push_back(u'=');
  return s;
}

std::size_t TConvert::CharLength(const std::u16string &charstring) const {
  const std::u16string s = NormalizeFormat(charstring);
  const std::size_t L = s.size();
  if (L == 0) return 0;
  // at(p) is the character at 1-based position p.
  auto pad = [&](std::size_t p) { return p >= 1 && p <= L && s[p - 1] == u'='; };
  switch (FType) {
    case TConvertType::hexa: return (L + 1) / 2;
    case TConvertType::base64:
    case TConvertType::base64url: {
      const std::size_t k = (L + 1) / 4;
      if (!pad(L)) return 3 * k;
      return pad(L - 1) ? 3 * k - 2 : 3 * k - 1;
    }
    case TConvertType::base32: {
      const std::size_t k = (L + 1) / 8;
      if (!pad(L)) return 5 * k;
      if (!pad(L - 1)) return 5 * k - 1;
      if (!pad(L - 3)) return 5 * k - 2;
      if (!pad(L - 4)) return 5 * k - 3;
      return 5 * k - 4;
    }
    default: return L;
  }
}

rtl::HeapBlock TConvert::FormatToChar(const std::u16string &str) const {
  if (!KnownType(FType)) RaiseBadType();
  const std::u16string s = NormalizeFormat(str);
  const rtl::HeapBlock text = LowBytes(s);
  if (FType == TConvertType::raw) {
    rtl::HeapBlock out(text.size());
    std::memcpy(out.data(), text.data(), text.size());
    return out;
  }
  // The block is sized for the most the decoder can write for a text of
  // this length; its reported size is what the decoder actually writes.
  const DecodeSize size = DecodedSize(FType, text.chars());
  rtl::HeapBlock out(size.exact, size.bound + 1);
  int code = 0;
  switch (FType) {
    case TConvertType::hexa: code = HexaToChar(text.chars(), out.data()); break;
    case TConvertType::base64: code = Base64ToChar(text.chars(), out.data()); break;
    case TConvertType::base64url: code = Base64urlToChar(text.chars(), out.data()); break;
    default: code = Base32ToChar(text.chars(), out.data()); break;
  }
  if (code != 0) throw EVaultra(code);
  return out;
}

std::u16string TConvert::FormatToString(const std::u16string &str) {
  std::u16string hex;
  switch (FType) {
    case TConvertType::raw: return str;
    case TConvertType::hexa: hex = str; break;
    case TConvertType::base64: hex = Base64ToHexa(str); break;
    case TConvertType::base64url: hex = Base64urlToHexa(str); break;
    case TConvertType::base32: hex = Base32ToHexa(str); break;
    default: RaiseBadType();
  }
  std::u16string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const char16_t pair[] = {u'$', hex[i], hex[i + 1]};
    out.push_back(static_cast<char16_t>(rtl::StrToInt(std::u16string_view(pair, 3))));
  }
  return out;
}

std::u16string TConvert::FormatToUnicodeString(const std::u16string &str) {
  return StringToUnicode(FormatToString(str));
}

std::u16string TConvert::StringToUnicode(const std::u16string &str) const {
  const TBytes bytes = StringToByteArray(str);
  return rtl::Utf8ToUtf16(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

// ---------------------------------------------------------------- format to format

std::u16string TConvert::Convert(const std::u16string &s, TConvertType from, TConvertType to) {
  FormatGuard guard(FType);
  FType = from;
  const rtl::HeapBlock bytes = FormatToChar(s);
  FType = to;
  return CharToFormat(bytes.data(), bytes.size());
}

using T = TConvertType;
std::u16string TConvert::Base64ToHexa(const std::u16string &s) { return Convert(s, T::base64, T::hexa); }
std::u16string TConvert::HexaToBase64(const std::u16string &s) { return Convert(s, T::hexa, T::base64); }
std::u16string TConvert::Base64ToBase64url(const std::u16string &s) { return Convert(s, T::base64, T::base64url); }
std::u16string TConvert::Base64urlToBase64(const std::u16string &s) { return Convert(s, T::base64url, T::base64); }
std::u16string TConvert::Base64urlToHexa(const std::u16string &s) { return Convert(s, T::base64url, T::hexa); }
std::u16string TConvert::HexaToBase64url(const std::u16string &s) { return Convert(s, T::hexa, T::base64url); }
std::u16string TConvert::Base32ToHexa(const std::u16string &s) { return Convert(s, T::base32, T::hexa); }
std::u16string TConvert::HexaToBase32(const std::u16string &s) { return Convert(s, T::hexa, T::base32); }
std::u16string TConvert::Base32ToBase64url(const std::u16string &s) { return Convert(s, T::base32, T::base64url); }
std::u16string TConvert::Base64urlToBase32(const std::u16string &s) { return Convert(s, T::base64url, T::base32); }
std::u16string TConvert::Base32ToBase64(const std::u16string &s) { return Convert(s, T::base32, T::base64); }
std::u16string TConvert::Base64ToBase32(const std::u16string &s) { return Convert(s, T::base64, T::base32); }

// ---------------------------------------------------------------- RSA key text

namespace {

// The digit pairs of hexadecimal text in reverse order, each pair kept as
// it is. Odd-length text is read as the number it spells, with a leading 0.
std::u16string ReversePairs(const std::u16string &hex) {
  const std::u16string s = hex.size() % 2 != 0 ? u"0" + hex : hex;
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = s.size(); i >= 2; i -= 2) out.append(s, i - 2, 2);
  return out;
}

}  // namespace

std::u16string TConvert::KeyRSAOpenSSLToKeyTRSAEncSign(const std::u16string &strKey) {
  switch (FType) {
    case TConvertType::hexa: return ReversePairs(strKey);
    case TConvertType::base64: return HexaToBase64(ReversePairs(Base64ToHexa(strKey)));
    case TConvertType::base64url: return HexaToBase64url(ReversePairs(Base64urlToHexa(strKey)));
    case TConvertType::base32: return HexaToBase32(ReversePairs(Base32ToHexa(strKey)));
    case TConvertType::raw: return {};  // no byte order is defined for raw text
    default: RaiseBadType();
  }
}

std::u16string TConvert::KeyTRSAEncSignToKeyRSAOpenSSL(const std::u16string &strKey) {
  return KeyRSAOpenSSLToKeyTRSAEncSign(strKey);
}

// ---------------------------------------------------------------- base58

std::u16string TConvert::Base58Encode(std::uint64_t value) const {
  std::u16string out;
  while (value >= 58) {
    out.insert(out.begin(), kBase58Alphabet[value % 58]);
    value /= 58;
  }
  out.insert(out.begin(), kBase58Alphabet[value]);
  return out;
}

std::uint64_t TConvert::Base58Decode(const std::u16string &encoded) const {
  const std::u16string_view alphabet(kBase58Alphabet);
  std::uint64_t result = 0, weight = 1;
  for (auto it = encoded.rbegin(); it != encoded.rend(); ++it) {
    const std::size_t pos = alphabet.find(*it);
    // A character outside the alphabet counts as the digit -1.
    const std::uint64_t digit = pos == std::u16string_view::npos ? ~std::uint64_t{0} : pos;
    result += digit * weight;
    weight *= 58;
  }
  return result;
}

// ---------------------------------------------------------------- free functions

std::u16string ShortStringToString(const std::uint8_t *value, std::size_t I) {
  if (I == 0) return {};
  return rtl::AnsiToUtf16(std::string_view(reinterpret_cast<const char *>(value), I));
}

void StringToPByte(const std::u16string &str, std::uint8_t *output, std::size_t outputSize) {
  const std::size_t n = str.size() < outputSize ? str.size() : outputSize;
  for (std::size_t i = 0; i < n; ++i)
    if (str[i] < 255 && str[i] != output[i]) output[i] = static_cast<std::uint8_t>(str[i]);
}

}  // namespace zarn
