// HKDF (RFC 5869): key derivation built from the HMAC of the SHA-2 or the
// SHA-3 hash component.
#ifndef ZC_COMPONENTS_HKDF_H
#define ZC_COMPONENTS_HKDF_H

#include "components/HashCommon.h"
#include "platform/rtl/Classes.h"

#include <cstdint>
#include <string>

namespace zarn {

// Published: hashFunction, hashSizeBits, outputFormat, Unicode.
// hashSizeBits is checked against the family in force when it is set (SHA-2:
// 256, 384 or 512; SHA-3: a multiple of 8) and not again when hashFunction
// changes later; a size the HMAC component cannot use is refused by it when
// Extract or Expand creates it. Any hashFunction other than hsha2 counts as
// hsha3.
class THKDFKeyDerivation : public TFormattedComponent {
 public:
  explicit THKDFKeyDerivation(rtl::TComponent *AOwner);
  THKDFKeyDerivation();
  THKDFKeyDerivation(TConvertType outputFormat, TUnicode uni, THashFunction hashF, std::int32_t hashSB);

  // PRK = HMAC(key = salt, message = s), in the output format. The message
  // bytes follow Unicode; the salt is taken one byte per code unit.
  std::u16string Extract(const std::u16string &s, const std::u16string &salt);
  // The first len bytes of T(1) | T(2) | ..., in the output format, where
  // T(i) = HMAC(key = s, message = T(i-1) | info | i) and s is the PRK as
  // one character per byte (Extract's result in raw format, or decoded).
  // T(1)'s message takes info as Unicode says, every later one takes T(i-1)
  // and info one byte per code unit. len 0 gives the empty text; len below
  // 0 or above 255 blocks is refused with code 0.
  std::u16string Expand(const std::u16string &s, const std::u16string &info, std::int32_t len);

  THashFunction hashFunction() const noexcept { return FHashFunction; }
  void SetHashFunction(THashFunction Value) noexcept { FHashFunction = Value; }
  std::int32_t hashSizeBits() const noexcept { return FHashSizeBits; }
  void SetHashSizeBits(std::int32_t Value);

  static const rtl::TClassInfo &StaticClassInfo() noexcept;
  const rtl::TClassInfo &ClassInfo() const noexcept override { return StaticClassInfo(); }

 private:
  void InitDefaults();

  THashFunction FHashFunction = THashFunction::hsha2;
  std::int32_t FHashSizeBits = 256;
};

}  // namespace zarn

#endif
