// What the hash and key-derivation components share: the output format and
// text handling of their results and, for the hash components, the progress
// value with its change event.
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

#include <cstdint>
#include <utility>

namespace zarn {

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
