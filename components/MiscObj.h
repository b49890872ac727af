// The conversion component: between the caller's text, the byte buffers of
// the primitives and the five output formats.
#ifndef ZC_COMPONENTS_MISCOBJ_H
#define ZC_COMPONENTS_MISCOBJ_H

#include "components/CryptBase.h"
#include "platform/rtl/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zarn {

// Output format of a component's results.
enum class TConvertType : std::uint8_t { base64 = 0, hexa = 1, base64url = 2, base32 = 3, raw = 4 };

// How input text becomes bytes: one byte per UTF-16 code unit, or UTF-8.
enum class TUnicode : std::uint8_t { noUni = 0, yesUni = 1 };

using TBytes = std::vector<std::uint8_t>;

class TConvert : public TZarnCryptBase {
 public:
  explicit TConvert(rtl::TComponent *AOwner);
  TConvert();
  explicit TConvert(TConvertType AType);

  TConvertType AType() const noexcept { return FType; }
  void SetAType(TConvertType Value) noexcept { FType = Value; }

  // --- text to bytes ---
  // The bytes of str followed by one zero byte; msgLen receives their
  // count. The empty text gives the single byte 00 with msgLen 1. yesUni
  // takes the UTF-8 bytes; any other mode StringToByteArray.
  rtl::HeapBlock StringToBuffer(const std::u16string &str, TUnicode u, std::size_t &msgLen) const;
  // The same bytes; the block's size() is their count.
  rtl::HeapBlock StringToBufferA(const std::u16string &str, TUnicode u) const;
  // One byte per code unit: the unit itself below 256, else its byte in the
  // ANSI code page.
  TBytes StringToByteArray(const std::u16string &str) const;
  // The low byte of each code unit; raises EVaultra when str holds a code
  // unit of 0x80 or more (its UTF-8 length differs from its length).
  TBytes StringToTBytes(const std::u16string &str) const;
  // 1 when a code unit is above 255, else 0.
  std::int32_t TestUnicode(const std::u16string &str) const;

  // --- bytes to text ---
  // Encoded length of charlen bytes in the current format, plus one; an
  // unknown format counts as raw.
  std::size_t OutputFormatLength(std::size_t charlen) const;
  // The bytes in the current format; raw gives one character per byte.
  std::u16string CharToFormat(const std::uint8_t *charstring, std::size_t charlen) const;
  // CharToFormat of the low byte of each code unit.
  std::u16string StringToFormat(const std::u16string &charstring) const;
  // CharToFormat of the UTF-8 bytes.
  std::u16string UnicodeStringToFormat(const std::u16string &str) const;
  // One character per byte.
  std::u16string TBytesToString(const TBytes &t) const;
  // len random bytes from the blocking random device in the current format;
  // the empty text for len <= 0.
  std::u16string RandomString(std::int32_t len) const;

  // --- text in the current format back to bytes ---
  // Pads base64 and base64url with "=" to a multiple of 4 characters, base32
  // to a multiple of 8.
  std::u16string NormalizeFormat(const std::u16string &str) const;
  // The byte count that the padding of the text announces.
  std::size_t CharLength(const std::u16string &charstring) const;
  // The decoded bytes; size() of the block is the number of bytes the
  // decoder wrote. Invalid text raises EVaultra with the decoder's code.
  rtl::HeapBlock FormatToChar(const std::u16string &str) const;
  // One character per decoded byte. Hexadecimal text is read in pairs; a
  // lone last digit is dropped and a pair that is not hexadecimal raises
  // EConvertError.
  std::u16string FormatToString(const std::u16string &str);
  // The decoded bytes read as UTF-8.
  std::u16string FormatToUnicodeString(const std::u16string &str);
  // StringToByteArray(str) read as UTF-8.
  std::u16string StringToUnicode(const std::u16string &str) const;

  // --- format to format; AType is left as it was, also on failure ---
  std::u16string Base64ToHexa(const std::u16string &s);
  std::u16string HexaToBase64(const std::u16string &s);
  std::u16string Base64ToBase64url(const std::u16string &s);
  std::u16string Base64urlToBase64(const std::u16string &s);
  std::u16string Base64urlToHexa(const std::u16string &s);
  std::u16string HexaToBase64url(const std::u16string &s);
  std::u16string Base32ToHexa(const std::u16string &s);
  std::u16string HexaToBase32(const std::u16string &s);
  std::u16string Base32ToBase64url(const std::u16string &s);
  std::u16string Base64urlToBase32(const std::u16string &s);
  std::u16string Base32ToBase64(const std::u16string &s);
  std::u16string Base64ToBase32(const std::u16string &s);

  // --- RSA key text ---
  // The number written in strKey with its byte order reversed, in the
  // current format (big-endian key text of common tools <-> the
  // little-endian byte strings of the RSA unit). Hexadecimal text of odd
  // length is read with a leading 0. raw gives the empty text.
  std::u16string KeyRSAOpenSSLToKeyTRSAEncSign(const std::u16string &strKey);
  std::u16string KeyTRSAEncSignToKeyRSAOpenSSL(const std::u16string &strKey);

  // --- base58 of a 64-bit number ---
  std::u16string Base58Encode(std::uint64_t value) const;
  // A character outside the alphabet counts as the digit -1; arithmetic
  // wraps modulo 2^64.
  std::uint64_t Base58Decode(const std::u16string &encoded) const;

  static const rtl::TClassInfo &StaticClassInfo() noexcept;
  const rtl::TClassInfo &ClassInfo() const noexcept override { return StaticClassInfo(); }

 private:
  [[noreturn]] void RaiseBadType() const;
  std::u16string Convert(const std::u16string &s, TConvertType from, TConvertType to);

  TConvertType FType = TConvertType::hexa;
};

// The I bytes at value, zero bytes included, read in the ANSI code page.
std::u16string ShortStringToString(const std::uint8_t *value, std::size_t I);

// For each index I below both the length of str and outputSize whose code
// unit is below 255 and differs from output[I], stores the unit there.
void StringToPByte(const std::u16string &str, std::uint8_t *output, std::size_t outputSize);

}  // namespace zarn

#endif
