// What the hash and key-derivation components share: the output format and
// text handling of their results, the HMAC family selector, the refusal of
// texts too long for the primitives and, for the hash components, the
// progress value with its change event.
//
// The two classes below hold that state and its accessors once. They are
// not published classes of their own: they have no property table, so a
// component's ClassInfo still leads straight to TZarnCryptBase, and each
// component lists these accessors in its own table, in its own order. Only
// subclasses construct them.
#ifndef ZC_COMPONENTS_HASHCOMMON_H
#define ZC_COMPONENTS_HASHCOMMON_H

#include "components/CryptBase.h"
#include "components/MiscObj.h"
#include "platform/rtl/Classes.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

namespace zarn {

// The HMAC family of the key-derivation components (HKDF, PBKDF2); its
// ordinal is what the PBKDF2 function receives as its selector.
enum class THashFunction : std::uint8_t { hsha2 = 0, hsha3 = 1 };

// The primitives behind Hash and HMAC count bytes in 32 bits: a longer text
// (or key) would be hashed cut short, so it is refused instead, with the
// code the component's unit gives for it.
inline std::uint32_t Length32(std::size_t n, std::int32_t code) {
  if (n > std::numeric_limits<std::uint32_t>::max()) throw EVaultra(code);
  return static_cast<std::uint32_t>(n);
}

// A component whose results are text in an output format, from input text
// taken as Unicode says.
class TFormattedComponent : public TZarnCryptBase {
 public:
  TConvertType outputFormat() const noexcept { return FOutputFormat; }
  void SetOutputFormat(TConvertType Value) noexcept { FOutputFormat = Value; }
  TUnicode Unicode() const noexcept { return FUni; }
  void SetUnicode(TUnicode Value) noexcept { FUni = Value; }

 protected:
  explicit TFormattedComponent(rtl::TComponent *AOwner = nullptr) : TZarnCryptBase(AOwner) {}

  TConvertType FOutputFormat = TConvertType::hexa;
  TUnicode FUni = TUnicode::yesUni;
};

// A hash component: the above, and the progress of a stream hash announced
// through OnChange.
class THashComponent : public TFormattedComponent {
 public:
  std::int32_t Progress() const noexcept { return FProgress; }
  // Stores P and, when that changes the value, calls OnChange (if set) with
  // this component as the sender. Writing the same value again does
  // nothing, so listeners hear of each distinct value once.
  void SetProgress(std::int32_t P) {
    if (P == FProgress) return;
    FProgress = P;
    if (FOnChange) FOnChange(this);
  }
  const rtl::TNotifyEvent &OnChange() const noexcept { return FOnChange; }
  void SetOnChange(rtl::TNotifyEvent Value) { FOnChange = std::move(Value); }

 protected:
  explicit THashComponent(rtl::TComponent *AOwner = nullptr) : TFormattedComponent(AOwner) {}

  std::int32_t FProgress = 0;
  rtl::TNotifyEvent FOnChange;
};

}  // namespace zarn

#endif
