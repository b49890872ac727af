// The RIPEMD-160 hash component: 20-byte digests of text, streams and files.
#ifndef ZC_COMPONENTS_RIPEMD160HASH_H
#define ZC_COMPONENTS_RIPEMD160HASH_H

#include "components/CryptBase.h"
#include "components/MiscObj.h"
#include "platform/rtl/Classes.h"

#include <cstdint>
#include <string>

namespace zarn {

// Published: outputFormat, Unicode, Progress, OnChange.
class TRIPEMD160Hash : public TZarnCryptBase {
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

  TConvertType outputFormat() const noexcept { return FOutputFormat; }
  void SetOutputFormat(TConvertType Value) noexcept { FOutputFormat = Value; }
  TUnicode Unicode() const noexcept { return FUni; }
  void SetUnicode(TUnicode Value) noexcept { FUni = Value; }
  std::int32_t Progress() const noexcept { return FProgress; }
  void SetProgress(std::int32_t P);
  const rtl::TNotifyEvent &OnChange() const noexcept { return FOnChange; }
  void SetOnChange(rtl::TNotifyEvent Value) { FOnChange = std::move(Value); }

  static const rtl::TClassInfo &StaticClassInfo() noexcept;
  const rtl::TClassInfo &ClassInfo() const noexcept override { return StaticClassInfo(); }

 private:
  TConvertType FOutputFormat = TConvertType::hexa;
  TUnicode FUni = TUnicode::yesUni;
  std::int32_t FProgress = 0;
  rtl::TNotifyEvent FOnChange;
};

}  // namespace zarn

#endif
