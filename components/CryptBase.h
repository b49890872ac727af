// Common ground of the component layer: the base class of every component,
// the one exception class, and the version helpers.
#ifndef ZC_COMPONENTS_CRYPTBASE_H
#define ZC_COMPONENTS_CRYPTBASE_H

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

#include <cstdint>
#include <string>

namespace zarn {

// Bits 16 to 31 and bits 0 to 15 of x; bits above 31 are ignored.
constexpr std::uint16_t HiWord(std::uint64_t x) noexcept { return static_cast<std::uint16_t>(x >> 16); }
constexpr std::uint16_t LoWord(std::uint64_t x) noexcept { return static_cast<std::uint16_t>(x); }

// Base class of every component. It publishes `Version`, the text of the
// packed version number, which writing never changes.
class TZarnCryptBase : public rtl::TComponent {
 public:
  explicit TZarnCryptBase(rtl::TComponent *AOwner = nullptr) : rtl::TComponent(AOwner) {}

  // The packed version, one byte per field, most significant first:
  // 0x04020601 is 4.2.6.1.
  virtual std::int32_t GetVersionNr() const;
  // The four bytes of GetVersionNr in decimal, joined by ".".
  std::u16string GetVersion() const;
  // Ignores the value: the version is not a setting.
  void SetVersion(const std::u16string &Value);

  static const rtl::TClassInfo &StaticClassInfo() noexcept;
  const rtl::TClassInfo &ClassInfo() const noexcept override { return StaticClassInfo(); }
};

// The exception through which the component layer reports every failure:
// a primitive's error code with its message, or a rejected setting with a
// fixed text and code 0.
class EVaultra : public rtl::Exception {
 public:
  // The message that ErrorMessage gives for Code, up to its first zero byte.
  explicit EVaultra(std::int32_t Code);
  explicit EVaultra(std::u16string message) : rtl::Exception(std::move(message)) {}
  EVaultra(std::u16string_view format, std::initializer_list<rtl::TVarRec> args)
      : rtl::Exception(format, args) {}

  const char *ClassName() const noexcept override { return "EVaultra"; }
  std::int32_t Code() const noexcept { return FCode; }

 private:
  std::int32_t FCode = 0;
};

}  // namespace zarn

#endif
