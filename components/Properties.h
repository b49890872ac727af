// Builders for the published-property tables of the component classes.
//
// Each builder turns a class's reader and writer members into one table
// entry; the writer is the class's setter, so a value written by name goes
// through the same checks as a value set in code.
#ifndef ZC_COMPONENTS_PROPERTIES_H
#define ZC_COMPONENTS_PROPERTIES_H

#include "platform/rtl/Classes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace zarn::props {

// A signed 32-bit property.
template <class C, auto Get, auto Set>
constexpr rtl::TPropInfo Integer(std::string_view name, std::optional<std::int64_t> def) {
  return {name, rtl::TTypeKind::tkInteger, "Integer",
          [](const rtl::TComponent &c) -> rtl::TPropValue {
            return static_cast<std::int64_t>((static_cast<const C &>(c).*Get)());
          },
          [](rtl::TComponent &c, const rtl::TPropValue &v) {
            (static_cast<C &>(c).*Set)(static_cast<std::int32_t>(std::get<std::int64_t>(v)));
          },
          def};
}

// An enumeration of type E, stored and published by its ordinal. No check
// beyond the size of E: like the fields behind them, these properties can
// hold an ordinal the enumeration does not name.
template <class C, class E, auto Get, auto Set>
constexpr rtl::TPropInfo Enumeration(std::string_view name, std::string_view typeName,
                                     std::optional<std::int64_t> def) {
  static_assert(std::is_enum_v<E>);
  return {name, rtl::TTypeKind::tkEnumeration, typeName,
          [](const rtl::TComponent &c) -> rtl::TPropValue {
            return static_cast<std::int64_t>((static_cast<const C &>(c).*Get)());
          },
          [](rtl::TComponent &c, const rtl::TPropValue &v) {
            (static_cast<C &>(c).*Set)(static_cast<E>(std::get<std::int64_t>(v)));
          },
          def, static_cast<std::uint8_t>(sizeof(E))};
}

// A text property.
template <class C, auto Get, auto Set>
constexpr rtl::TPropInfo Text(std::string_view name) {
  return {name, rtl::TTypeKind::tkUString, "string",
          [](const rtl::TComponent &c) -> rtl::TPropValue { return (static_cast<const C &>(c).*Get)(); },
          [](rtl::TComponent &c, const rtl::TPropValue &v) {
            (static_cast<C &>(c).*Set)(std::get<std::u16string>(v));
          },
          std::nullopt};
}

// A TNotifyEvent property.
template <class C, auto Get, auto Set>
constexpr rtl::TPropInfo Event(std::string_view name) {
  return {name, rtl::TTypeKind::tkMethod, "TNotifyEvent",
          [](const rtl::TComponent &c) -> rtl::TPropValue { return (static_cast<const C &>(c).*Get)(); },
          [](rtl::TComponent &c, const rtl::TPropValue &v) {
            (static_cast<C &>(c).*Set)(std::get<rtl::TNotifyEvent>(v));
          },
          std::nullopt};
}

}  // namespace zarn::props

#endif
