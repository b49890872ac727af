// The BLAKE2b hash component: digests of 1 to 64 bytes of text, streams and
// files, plain or keyed.
#ifndef ZC_COMPONENTS_BLAKE2BHASH_H
#define ZC_COMPONENTS_BLAKE2BHASH_H

#include "components/HashCommon.h"
#include "platform/rtl/Classes.h"

#include <cstdint>
#include <string>

namespace zarn {

// Published: hashSizeBytes, outputFormat, key, Unicode, Progress, OnChange.
// The key is taken one byte per code unit whatever Unicode says; an empty
// key means an unkeyed hash.
class TBlake2BHash : public THashComponent {
 public:
  explicit TBlake2BHash(rtl::TComponent *AOwner);
  TBlake2BHash();
  TBlake2BHash(std::int32_t hashSizeBytes, const std::u16string &key, TConvertType outputFormat, TUnicode uni);
  ~TBlake2BHash() override;

  // Digest of the text's bytes (the empty text is the single byte 00).
  std::u16string Hash(const std::u16string &s);
  // Digest of a file's bytes; a file that cannot be opened raises
  // rtl::EFOpenError.
  std::u16string HashFile(const std::u16string &s);
  // Digest of the whole stream from position 0. Progress follows the bytes
  // read and returns to 0 once the digest is formatted.
  std::u16string HashStream(rtl::TStream &s);

  std::int32_t hashSizeBytes() const noexcept { return FHashSizeBytes; }
  // At most 64; 0 and below pass here and are refused by every operation
  // with the code BLAKE2b gives for a bad digest length.
  void SetHashSizeBytes(std::int32_t Value);
  const std::u16string &key() const noexcept { return FKey; }
  // At most 64 code units.
  void SetKey(const std::u16string &Value);

  static const rtl::TClassInfo &StaticClassInfo() noexcept;
  const rtl::TClassInfo &ClassInfo() const noexcept override { return StaticClassInfo(); }

 private:
  void Init(std::int32_t hashSizeBytes, const std::u16string &key, TConvertType outputFormat, TUnicode uni);

  std::u16string FKey;
  std::int32_t FKeylen = 0;
  std::int32_t FHashSizeBytes = 16;
};

}  // namespace zarn

#endif
