// What the hash components share: the progress value with its change event.
#ifndef ZC_COMPONENTS_HASHCOMMON_H
#define ZC_COMPONENTS_HASHCOMMON_H

#include "platform/rtl/Classes.h"

#include <cstdint>

namespace zarn {

// Stores P in `progress` and, when that changes its value, calls onChange
// (if set) with the sender. Writing the same value again does nothing, so
// listeners hear of each distinct value once.
inline void UpdateProgress(rtl::TComponent *sender, std::int32_t &progress, std::int32_t P,
                           const rtl::TNotifyEvent &onChange) {
  if (P == progress) return;
  progress = P;
  if (onChange) onChange(sender);
}

}  // namespace zarn

#endif
