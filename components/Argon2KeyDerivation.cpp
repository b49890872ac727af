/*
 * Wraps Argon2 key derivation as a component whose settings are reached through a property table
 * and through setters that throw EVaultra on out-of-range values. The salt is kept both as the
 * text given and as a 16-byte block built from it. GenerateKey hands that block, the counter and
 * the memory setting to Argon2_KeyDerivation. It converts its input text to bytes under the
 * Unicode setting, derives FOutputSizeBytes bytes and renders them in the output format. Among the
 * constructors only the six-argument one sets a salt; the other two leave it unset until
 * StringSalt is assigned.
 */
#include "components/KdfObj.h"

#include "components/Properties.h"
#include "components/SecretText.h"
#include "hash/argon2d.h"

#include <algorithm>
#include <cstring>

namespace zarn {

namespace {

constexpr std::size_t kSaltBytes = 16;

using C = TArgon2KeyDerivation;
// Each entry names a property, binds its getter and setter and gives a default; the integer
// defaults match the values Init applies.
constexpr rtl::TPropInfo kProperties[] = {
    props::Integer<C, &C::outputSizeBytes, &C::SetOutputSizeBytes>("outputSizeBytes", 16),
    props::Text<C, &C::StringSalt, &C::SetStringSalt>("StringSalt"),
    props::Integer<C, &C::counter, &C::SetCounter>("counter", 10),
    props::Enumeration<C, TConvertType, &C::outputFormat, &C::SetOutputFormat>("outputFormat", "TConvertType", 1),
    props::Integer<C, &C::memory, &C::SetMemory>("memory", 16),
    props::Enumeration<C, TUnicode, &C::Unicode, &C::SetUnicode>("Unicode", "TUnicode", 1),
};

}  // namespace

const rtl::TClassInfo &TArgon2KeyDerivation::StaticClassInfo() noexcept {
  // Built once on first call; the parent info links property lookup up to TZarnCryptBase.
  static const rtl::TClassInfo info{"TArgon2KeyDerivation", &TZarnCryptBase::StaticClassInfo(), kProperties};
  return info;
}

TArgon2KeyDerivation::TArgon2KeyDerivation(rtl::TComponent *AOwner) : TFormattedComponent(AOwner) {
  // Both the owner and ownerless constructors share Init, which sets everything but the salt.
  Init(16, 10, 16, TConvertType::hexa, TUnicode::yesUni);
}

TArgon2KeyDerivation::TArgon2KeyDerivation() { Init(16, 10, 16, TConvertType::hexa, TUnicode::yesUni); }

TArgon2KeyDerivation::TArgon2KeyDerivation(std::int32_t outputSizeBytes, const std::u16string &salt,
                                           std::int32_t counter, TConvertType outputFormat, std::int32_t memory,
                                           TUnicode uni) {
  // Going through the setters applies the same minimum checks, so out-of-range arguments throw
  // from the constructor.
  SetOutputSizeBytes(outputSizeBytes);
  SetStringSalt(salt);
  SetCounter(counter);
  SetMemory(memory);
  FOutputFormat = outputFormat;
  FUni = uni;
}

// The salt block wipes itself when released.
TArgon2KeyDerivation::~TArgon2KeyDerivation() { WipeText(FStringSalt); }

void TArgon2KeyDerivation::Init(std::int32_t outputSizeBytes, std::int32_t counter, std::int32_t memory,
                                TConvertType outputFormat, TUnicode uni) {
  SetOutputSizeBytes(outputSizeBytes);
  SetCounter(counter);
  SetMemory(memory);
  FOutputFormat = outputFormat;
  FUni = uni;
}

void TArgon2KeyDerivation::SetOutputSizeBytes(std::int32_t Value) {
  // A value of 3 throws and leaves the previous length in place; counter and memory below follow
  // the same pattern.
  if (Value < 4) throw EVaultra(u"The Argon2 output length must be minimum 4!");
  FOutputSizeBytes = Value;
}

void TArgon2KeyDerivation::SetCounter(std::int32_t Value) {
  if (Value < 1) throw EVaultra(u"The Argon2 counter must be minimum 1!");
  FCounter = Value;
}

void TArgon2KeyDerivation::SetMemory(std::int32_t Value) {
  if (Value < 8) throw EVaultra(u"The Argon2 memory must be minimum 8!");
  FMemory = Value;
}

void TArgon2KeyDerivation::SetStringSalt(const std::u16string &Value) {
  // The new block is complete before the old one goes, so a failure here
  // leaves the previous salt in force.
  const TConvert convert;
  std::size_t len = 0;
  // The salt text is converted with TUnicode::noUni whatever the Unicode property holds.
  const rtl::HeapBlock bytes = convert.StringToBuffer(Value, TUnicode::noUni, len);
  rtl::HeapBlock salt(kSaltBytes);
  // The count copied is the salt's character count capped at 16, so a 20-character salt
  // contributes only its first 16 bytes.
  std::memcpy(salt.data(), bytes.data(), std::min(Value.size(), kSaltBytes));
  ReplaceText(FStringSalt, Value);
  FSalt = std::move(salt);
}

std::u16string TArgon2KeyDerivation::GenerateKey(const std::u16string &s) {
  const TConvert convert(FOutputFormat);
  std::size_t len = 0;
  // len receives the converted byte count, which Argon2 is given as the input length.
  const rtl::HeapBlock input = convert.StringToBuffer(s, FUni, len);
  // The setters keep the size at 4 or more, the memory at 8 or more and the
  // counter at 1 or more.
  rtl::HeapBlock output(static_cast<std::size_t>(FOutputSizeBytes));
  // No salt block until StringSalt is first set: the key is then derived
  // without salt bytes (an empty StringSalt gives 16 zero bytes instead).
  const int code = Argon2_KeyDerivation(static_cast<std::uint32_t>(FCounter), static_cast<std::uint32_t>(FMemory),
                                        input.data(), static_cast<std::uint32_t>(len), FSalt.data(), output.data(),
                                        static_cast<std::uint32_t>(FOutputSizeBytes));
  // A nonzero Argon2 result is raised carrying its code.
  if (code != 0) throw EVaultra(code);
  // Formatting uses the same converter, built with the output format setting.
  return convert.CharToFormat(output.data(), output.size());
}

}  // namespace zarn
