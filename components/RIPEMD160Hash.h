// The RIPEMD-160 hash component: 20-byte digests of text, streams and files.
#ifndef ZC_COMPONENTS_RIPEMD160HASH_H
#define ZC_COMPONENTS_RIPEMD160HASH_H

#include "components/HashCommon.h"
#include "platform/rtl/Classes.h"

#include <cstdint>
#include <string>

namespace zarn {

// Published: outputFormat, Unicode, Progress, OnChange.
class TRIPEMD160Hash : public THashComponent {
 public:
  explicit TRIPEMD160Hash(rtl::TComponent *AOwner);
  TRIPEMD160Hash();
  TRIPEMD160Hash(TConvertType outputFormat, TUnicode uni);

  // Digest of the text's bytes (the empty text is the single byte 00).
  std::u16string Hash(const std::u16string &s);
  // Digest of a file's bytes; a file that cannot be opened raises
  // rtl::EFOpenError.
  std::u16string HashFile(const std::u16string &s);
  // Digest of the whole stream from position 0. Progress counts 1024 bytes
  // per read, the final empty read included (so it passes 100), and returns
  // to 0 before the digest is formatted.
  std::u16string HashStream(rtl::TStream &s);

  static const rtl::TClassInfo &StaticClassInfo() noexcept;
  const rtl::TClassInfo &ClassInfo() const noexcept override { return StaticClassInfo(); }
};

}  // namespace zarn

#endif
