#include "base/error.h"

#include <cstring>
#include <string_view>

namespace {

struct CodeText {
  int32_t code;
  std::string_view text;
};

// The codes with a text of their own, from the one list of codes; consulted
// only after the xx01/xx02/xx03 remainder rule.
constexpr CodeText kTable[] = {
#define ZC_ERROR(name, code, text) {code, text},
#define ZC_CODE(name, code)
#include "base/error_codes.def"
#undef ZC_ERROR
#undef ZC_CODE
};

static_assert(sizeof(kTable) / sizeof(kTable[0]) == 108, "the table holds 108 exact codes");

std::string_view text_for(int32_t error) {
  // The remainder rule comes first: any code ending in 01, 02 or 03 of its
  // group gets the generic text, whatever the group.
  switch (error % 100) {
    case -1: return "a pointer is NULL!";
    case -2: return "a malloc FAILS!";
    case -3: return "a file fails to open!";
    default: break;
  }
  for (const CodeText &entry : kTable)
    if (entry.code == error) return entry.text;
  return {};
}

}  // namespace

extern "C" void ErrorMessage(int32_t error, char *message) {
  constexpr std::string_view kPrefix = "error : ";
  constexpr std::string_view kUnknown = "unknown error!";
  std::memset(message, 0, ERROR_MESSAGE_SIZE);
  const std::string_view text = text_for(error);
  if (text.empty()) {
    std::memcpy(message, kUnknown.data(), kUnknown.size());
    return;
  }
  std::memcpy(message, kPrefix.data(), kPrefix.size());
  std::memcpy(message + kPrefix.size(), text.data(), text.size());
}
