// The SHA-3 hash component: SHA3-224/256/384/512 and SHAKE128/256 of text,
// streams and files, cSHAKE, KMAC, TupleHash and HMAC over both forms.
#ifndef ZC_COMPONENTS_SHA3HASH_H
#define ZC_COMPONENTS_SHA3HASH_H

#include "components/HashCommon.h"
#include "platform/rtl/Classes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zarn {

// The fixed-size SHA-3 hash, or the extendable-output form (SHAKE).
enum class TSHA3Type : std::uint8_t { tsha = 0, txof = 1 };

// Published: version (the SHAKE capacity, 256 or 512; it hides the base
// class's Version text), AType, hashSizeBits, outputFormat, Unicode,
// Progress, OnChange. Set AType before hashSizeBits: the size is checked
// against the type in force when it is set, and changing the type later
// does not check it again (every operation refuses a SHA-3 size it cannot
// hash, with code -1004).
class TSHA3Hash : public THashComponent {
 public:
  explicit TSHA3Hash(rtl::TComponent *AOwner);
  TSHA3Hash();
  // SHA-3 (tsha) of hashSizeBits bits.
  TSHA3Hash(std::int32_t hashSizeBits, TConvertType outputFormat, TUnicode uni);
  // SHAKE (txof) of the given capacity and output length.
  TSHA3Hash(std::int32_t hashSizeBits, TConvertType outputFormat, TUnicode uni, std::int32_t version);

  // Digest of the text's bytes (the empty text is the single byte 00).
  std::u16string Hash(const std::u16string &s);
  // Digest of a file's bytes; a file that cannot be opened raises
  // rtl::EFOpenError.
  std::u16string HashFile(const std::u16string &s);
  // Digest of the whole stream from position 0. Progress goes from 0 to 100
  // as the stream is read.
  std::u16string HashStream(rtl::TStream &s);
  // The three SP 800-185 functions exist in the txof form only.
  std::u16string cSHAKEHash(const std::u16string &s, const std::u16string &salt);
  std::u16string KMACHash(const std::u16string &k, const std::u16string &s, const std::u16string &salt);
  std::u16string TupleHash(const std::vector<std::u16string> &s, const std::u16string &salt);
  // MAC of s under key k; the key is taken one byte per code unit whatever
  // Unicode says.
  std::u16string HMAC(const std::u16string &s, const std::u16string &k);
  // 0 when h (in the output format) is the MAC of s under k, -1007 when it
  // is not (a MAC of another length included); other failures raise.
  std::int32_t VerifyHMAC(const std::u16string &s, const std::u16string &k, const std::u16string &h);

  std::int32_t version() const noexcept { return FVersion; }
  void SetVersion(std::int32_t Value);
  TSHA3Type AType() const noexcept { return FType; }
  void SetType(TSHA3Type Value) noexcept { FType = Value; }
  std::int32_t hashSizeBits() const noexcept { return FHashSizeBits; }
  void SetHashSizeBits(std::int32_t Value);

  static const rtl::TClassInfo &StaticClassInfo() noexcept;
  const rtl::TClassInfo &ClassInfo() const noexcept override { return StaticClassInfo(); }

 private:
  void Init(TSHA3Type type, std::int32_t hashSizeBits, std::int32_t version, TConvertType outputFormat,
            TUnicode uni);
  void RequireHashableSize() const;
  void RequireXof() const;
  std::size_t OutputBytes() const noexcept;
  std::int32_t OutputBits() const noexcept;

  std::int32_t FHashSizeBits = 256;
  TSHA3Type FType = TSHA3Type::tsha;
  std::int32_t FVersion = 256;
};

}  // namespace zarn

#endif
