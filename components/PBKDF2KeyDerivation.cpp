/*
 * Derives a key from a passphrase and the stored salt with PBKDF2 and returns it as text in the
 * chosen output format. The property table publishes each setting through the class's setters, so
 * a value written by name is checked like one set in code. GenerateKey turns the passphrase and
 * the salt into zero-terminated byte buffers through TConvert, runs the derivation into a buffer
 * of outputSizeBits / 8 bytes, raises EVaultra on a nonzero code and formats the result. The hash
 * family must be set before the hash size, since SetHashSizeBits checks the size against the
 * current family.
 */
#include "components/KdfObj.h"

#include "components/Properties.h"
#include "components/SecretText.h"
#include "hash/pbkdf2.h"

namespace zarn {

namespace {

using C = TPBKDF2KeyDerivation;
// Defaults are ordinals: outputFormat 1 is hexa and Unicode 1 is yesUni.
constexpr rtl::TPropInfo kProperties[] = {
    props::Integer<C, &C::outputSizeBits, &C::SetOutputSizeBits>("outputSizeBits", 128),
    props::Text<C, &C::salt, &C::SetSalt>("salt"),
    props::Integer<C, &C::counter, &C::SetCounter>("counter", 10000),
    props::Enumeration<C, THashFunction, &C::hashFunction, &C::SetHashFunction>("hashFunction", "THashFunction", 0),
    props::Integer<C, &C::hashSizeBits, &C::SetHashSizeBits>("hashSizeBits", 256),
    props::Enumeration<C, TConvertType, &C::outputFormat, &C::SetOutputFormat>("outputFormat", "TConvertType", 1),
    props::Enumeration<C, TUnicode, &C::Unicode, &C::SetUnicode>("Unicode", "TUnicode", 1),
};

}  // namespace

const rtl::TClassInfo &TPBKDF2KeyDerivation::StaticClassInfo() noexcept {
  static const rtl::TClassInfo info{"TPBKDF2KeyDerivation", &TZarnCryptBase::StaticClassInfo(), kProperties};
  return info;
}

TPBKDF2KeyDerivation::TPBKDF2KeyDerivation(rtl::TComponent *AOwner) : TFormattedComponent(AOwner) {
  SetOutputSizeBits(128);
  // 256 passes the size check under both hsha2 and hsha3, whichever family the field holds at this
  // point.
  SetHashSizeBits(256);
}

TPBKDF2KeyDerivation::TPBKDF2KeyDerivation() {
  SetOutputSizeBits(128);
  SetHashSizeBits(256);
}

TPBKDF2KeyDerivation::TPBKDF2KeyDerivation(std::int32_t outputSizeBits, const std::u16string &salt,
                                           std::int32_t counter, TConvertType outputFormat, TUnicode uni,
                                           THashFunction hashF, std::int32_t hashSB) {
  SetOutputSizeBits(outputSizeBits);
  SetSalt(salt);
  // The counter is stored without a check; GenerateKey refuses a negative value before it is used.
  FCounter = counter;
  FOutputFormat = outputFormat;
  // The family first: the size is checked against it.
  FHashFunction = hashF;
  SetHashSizeBits(hashSB);
  FUni = uni;
}

TPBKDF2KeyDerivation::~TPBKDF2KeyDerivation() { WipeText(FSalt); }

void TPBKDF2KeyDerivation::SetOutputSizeBits(std::int32_t Value) {
  if (Value % 8 != 0) throw EVaultra(u"The PBKDF2 output length must be a multiple of 8!");
  FOutputSizeBits = Value;
}

void TPBKDF2KeyDerivation::SetSalt(const std::u16string &Value) { ReplaceText(FSalt, Value); }

// SHA-384 is not offered under hsha2. A family outside the enumeration has
// no sizes to check; GenerateKey refuses it (-1104).
void TPBKDF2KeyDerivation::SetHashSizeBits(std::int32_t Value) {
  if (FHashFunction == THashFunction::hsha2) {
    if (Value != 256 && Value != 512)
      throw EVaultra(u"With SHA2, the PBKDF2 hashSizeBits parameters should be 256 or 512");
  } else if (FHashFunction == THashFunction::hsha3) {
    if (Value % 8 != 0) throw EVaultra(u"With SHA3, the PBKDF2 hashSizeBits parameters should be a multiple of 8!");
  }
  FHashSizeBits = Value;
}

std::u16string TPBKDF2KeyDerivation::GenerateKey(const std::u16string &s) {
  // A size of 0 or below (which passes the multiple-of-8 check) is refused
  // before the output buffer is sized from it.
  if (FOutputSizeBits <= 0) throw EVaultra(u"The PBKDF2 output length must be minimum 8!");
  // The function counts iterations in 32 unsigned bits: a negative count
  // would become some four billion of them.
  if (FCounter < 0) throw EVaultra(u"The PBKDF2 counter must be minimum 0!");
  const TConvert convert(FOutputFormat);
  std::size_t len = 0, saltLen = 0;
  // len counts the added zero byte: "abc" under yesUni gives the bytes 61 62 63 00 and len 4. An
  // empty salt still yields the single byte 00, with saltLen 1.
  const rtl::HeapBlock input = convert.StringToBuffer(s, FUni, len);
  const rtl::HeapBlock salt = convert.StringToBuffer(FSalt, FUni, saltLen);
  // 128 bits gives 16 bytes; the function itself receives the bit count.
  rtl::HeapBlock output(static_cast<std::size_t>(FOutputSizeBits) / 8);
  const int code = PBKDF2_KeyDerivationFunction(
      input.data(), static_cast<std::uint32_t>(len), salt.data(), static_cast<std::uint32_t>(saltLen),
      static_cast<std::uint32_t>(FCounter), static_cast<hashFunctions>(FHashFunction), FHashSizeBits,
      static_cast<std::uint32_t>(FOutputSizeBits), output.data());
  if (code != 0) throw EVaultra(code);
  return convert.CharToFormat(output.data(), output.size());
}

}  // namespace zarn
