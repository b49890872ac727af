/*
 * Builds the dotted version text from the packed number and the message text of an error-code
 * exception. The class info of the base leads to rtl::TComponent.
 */
#include "components/CryptBase.h"

#include "base/error.h"
#include "components/Properties.h"
#include "platform/rtl/Text.h"

#include <cstring>
#include <string>

namespace zarn {

namespace {

constexpr std::int32_t kVersionNr = 0x04020601;

std::string MessageOf(std::int32_t code) {
  // The buffer is one byte larger than the message size and zero-filled, so the text is terminated
  // even if ErrorMessage fills all of it; strnlen then stops at that size.
  char buffer[ERROR_MESSAGE_SIZE + 1] = {};
  ErrorMessage(code, buffer);
  return std::string(buffer, ::strnlen(buffer, ERROR_MESSAGE_SIZE));
}

constexpr rtl::TPropInfo kProperties[] = {
    props::Text<TZarnCryptBase, &TZarnCryptBase::GetVersion, &TZarnCryptBase::SetVersion>("Version"),
};

}  // namespace

std::int32_t TZarnCryptBase::GetVersionNr() const { return kVersionNr; }

std::u16string TZarnCryptBase::GetVersion() const {
  const auto n = static_cast<std::uint32_t>(GetVersionNr());
  // For 0x04020601, hi is 0x0402 and lo is 0x0601. Each word splits into its high and low byte,
  // giving 4, 2, 6 and 1.
  const std::uint16_t hi = HiWord(n), lo = LoWord(n);
  const std::string text = std::to_string(hi >> 8) + "." + std::to_string(hi & 0xFF) + "." +
                           std::to_string(lo >> 8) + "." + std::to_string(lo & 0xFF);
  return rtl::Latin1ToUtf16(text);
}

void TZarnCryptBase::SetVersion(const std::u16string &) {}

const rtl::TClassInfo &TZarnCryptBase::StaticClassInfo() noexcept {
  static const rtl::TClassInfo info{"TZarnCryptBase", &rtl::TComponent::StaticClassInfo(), kProperties};
  return info;
}

// The table's texts are plain ASCII, so each byte is one character.
EVaultra::EVaultra(std::int32_t Code) : rtl::Exception(rtl::Latin1ToUtf16(MessageOf(Code))), FCode(Code) {}

}  // namespace zarn
