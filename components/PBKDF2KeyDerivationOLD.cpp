#include "components/KdfObj.h"

#include "base/secure.h"
#include "components/Properties.h"
#include "components/SecretText.h"
#include "hash/legacykdf.h"

#include <algorithm>

namespace zarn {

namespace {

constexpr std::size_t kSaltBytes = 60;

using C = TPBKDF2KeyDerivationOLD;
// None of these properties declares a default.
constexpr rtl::TPropInfo kProperties[] = {
    props::Integer<C, &C::outputSizeBits, &C::SetOutputSizeBits>("outputSizeBits", std::nullopt),
    props::Text<C, &C::StringSalt, &C::SetStringSalt>("StringSalt"),
    props::Integer<C, &C::counter, &C::SetCounter>("counter", std::nullopt),
    props::Enumeration<C, TConvertType, &C::outputFormat, &C::SetOutputFormat>("outputFormat", "TConvertType",
                                                                               std::nullopt),
    props::Enumeration<C, TUnicode, &C::Unicode, &C::SetUnicode>("Unicode", "TUnicode", std::nullopt),
};

}  // namespace

const rtl::TClassInfo &TPBKDF2KeyDerivationOLD::StaticClassInfo() noexcept {
  static const rtl::TClassInfo info{"TPBKDF2KeyDerivationOLD", &TZarnCryptBase::StaticClassInfo(), kProperties};
  return info;
}

TPBKDF2KeyDerivationOLD::TPBKDF2KeyDerivationOLD(rtl::TComponent *AOwner) : TFormattedComponent(AOwner) {
  SetOutputSizeBits(128);
  SetCounter(10000);
}

TPBKDF2KeyDerivationOLD::TPBKDF2KeyDerivationOLD() {
  SetOutputSizeBits(128);
  SetCounter(10000);
}

TPBKDF2KeyDerivationOLD::TPBKDF2KeyDerivationOLD(std::int32_t outputSizeBits, const std::u16string &salt,
                                                 std::int32_t counter, TConvertType outputFormat, TUnicode uni) {
  SetOutputSizeBits(outputSizeBits);
  SetStringSalt(salt);
  SetCounter(counter);
  FOutputFormat = outputFormat;
  FUni = uni;
}

TPBKDF2KeyDerivationOLD::~TPBKDF2KeyDerivationOLD() {
  zc::secure_wipe(FSalt, sizeof FSalt);
  WipeText(FStringSalt);
}

void TPBKDF2KeyDerivationOLD::SetOutputSizeBits(std::int32_t Value) {
  if (Value % 8 != 0) throw EVaultra(u"The PBKDF2 output length must be a multiple of 8!");
  FOutputSizeBits = Value;
}

void TPBKDF2KeyDerivationOLD::SetStringSalt(const std::u16string &Value) {
  ReplaceText(FStringSalt, Value);
  // The low byte of each of the first 60 code units, then zeros; byte 60
  // stays 0.
  const std::size_t n = std::min(Value.size(), kSaltBytes);
  for (std::size_t i = 0; i < kSaltBytes; ++i) FSalt[i] = i < n ? static_cast<std::uint8_t>(Value[i]) : 0;
}

std::u16string TPBKDF2KeyDerivationOLD::GenerateKey(const std::u16string &s) {
  // A size of 0 or below (which passes the multiple-of-8 check) is refused
  // before the output buffer is sized from it.
  if (FOutputSizeBits <= 0) throw EVaultra(u"The PBKDF2 output length must be minimum 8!");
  // The function counts iterations in 32 unsigned bits: a negative count
  // would become some four billion of them.
  if (FCounter < 0) throw EVaultra(u"The PBKDF2 counter must be minimum 0!");
  const TConvert convert(FOutputFormat);
  // The passphrase is read up to its first zero byte.
  const rtl::HeapBlock input = convert.StringToBufferA(s, FUni);
  rtl::HeapBlock output(static_cast<std::size_t>(FOutputSizeBits) / 8);
  const int code = PBKDF2_KeyDerivationFunction_OLD(input.chars(), FSalt, static_cast<std::uint32_t>(FCounter),
                                                    static_cast<std::uint32_t>(FOutputSizeBits), output.data());
  if (code != 0) throw EVaultra(code);
  return convert.CharToFormat(output.data(), output.size());
}

}  // namespace zarn
