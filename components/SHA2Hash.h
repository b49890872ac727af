// The SHA-2 hash component: SHA-256, SHA-384 and SHA-512 of text, streams
// and files, and HMAC over them.
#ifndef ZC_COMPONENTS_SHA2HASH_H
#define ZC_COMPONENTS_SHA2HASH_H

#include "components/HashCommon.h"
#include "platform/rtl/Classes.h"

#include <cstdint>
#include <string>

namespace zarn {

// Published: hashSizeBits (256, 384 or 512), outputFormat, Unicode,
// Progress, OnChange.
class TSHA2Hash : public THashComponent {
 public:
  explicit TSHA2Hash(rtl::TComponent *AOwner);
  TSHA2Hash();
  TSHA2Hash(std::int32_t hashSizeBits, TConvertType outputFormat, TUnicode uni);

  // Digest of the text's bytes (the empty text is the single byte 00).
  std::u16string Hash(const std::u16string &s);
  // Digest of a file's bytes; a file that cannot be opened raises
  // rtl::EFOpenError.
  std::u16string HashFile(const std::u16string &s);
  // Digest of the first Size() bytes of the stream, read from position 0.
  // Progress is 0 before the first block, then counts whole blocks against
  // the size (so the last block may show more than 100), and ends at 100.
  std::u16string HashStream(rtl::TStream &s);
  // MAC of s under key k; the key is taken one byte per code unit whatever
  // Unicode says.
  std::u16string HMAC(const std::u16string &s, const std::u16string &k);
  // 0 when h (in the output format) is the MAC of s under k, -106 when it is
  // not (a MAC of another length included); other failures raise.
  std::int32_t VerifyHMAC(const std::u16string &s, const std::u16string &k, const std::u16string &h);

  std::int32_t hashSizeBits() const noexcept { return FHashSizeBits; }
  void SetHashSizeBits(std::int32_t Value);

  static const rtl::TClassInfo &StaticClassInfo() noexcept;
  const rtl::TClassInfo &ClassInfo() const noexcept override { return StaticClassInfo(); }

 private:
  void Init(std::int32_t hashSizeBits, TConvertType outputFormat, TUnicode uni);
  std::size_t OutputBytes() const noexcept { return static_cast<std::size_t>(FHashSizeBits) / 8; }

  std::int32_t FHashSizeBits = 256;
};

}  // namespace zarn

#endif
