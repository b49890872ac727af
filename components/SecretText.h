// Wiping of texts that hold passphrases, keys and salts, so that a component
// leaves no copy of them behind in memory it gives back.
#ifndef ZC_COMPONENTS_SECRETTEXT_H
#define ZC_COMPONENTS_SECRETTEXT_H

#include "base/secure.h"

#include <string>

namespace zarn {

// Zeroes every code unit the text's storage holds (up to its capacity, since
// a shorter value may have been assigned over a longer one) and empties it.
inline void WipeText(std::u16string &s) noexcept {
  s.resize(s.capacity());
  zc::secure_wipe(s.data(), s.size() * sizeof(char16_t));
  s.clear();
}

// Replaces the text in `field` with `value`, wiping the old content first.
inline void ReplaceText(std::u16string &field, const std::u16string &value) {
  if (&field == &value) return;
  std::u16string copy = value;  // may throw: the field is untouched then
  WipeText(field);
  field.swap(copy);
}

}  // namespace zarn

#endif
