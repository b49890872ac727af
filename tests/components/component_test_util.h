// Small helpers shared by the component suites: ASCII and one-byte-per-unit
// texts, byte patterns the Python oracle rebuilds, and EVaultra checks.
#ifndef ZC_TESTS_COMPONENTS_COMPONENT_TEST_UTIL_H
#define ZC_TESTS_COMPONENTS_COMPONENT_TEST_UTIL_H

#include "components/CryptBase.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace ct {

// One code unit per byte or ASCII character, and back (low byte of each unit).
inline std::u16string U(const std::string &bytes) {
  std::u16string s;
  for (unsigned char c : bytes) s.push_back(c);
  return s;
}
inline std::u16string U(const zt::Bytes &bytes) { return std::u16string(bytes.begin(), bytes.end()); }
inline std::string A(const std::u16string &text) {
  std::string s;
  for (char16_t c : text) s.push_back(static_cast<char>(c));
  return s;
}
inline zt::Bytes BytesOf(const std::u16string &text) { return zt::bytes_of(A(text)); }

// A deterministic byte pattern, rebuilt in Python by kPyPattern's pattern(n).
inline zt::Bytes Pattern(std::size_t n) {
  zt::Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return b;
}
inline const char *kPyPattern = "def pattern(n): return bytes((i*31+7)&255 for i in range(n))\n";

// Python's enc(d, f): bytes d in output format f (0 base64, 1 upper-case
// hexadecimal, 2 base64url, 3 base32, 4 lower-case hex of the raw bytes).
inline const char *kPyEnc =
    "import base64\n"
    "def enc(d, f):\n"
    "  return [base64.b64encode(d).decode(), d.hex().upper(), base64.urlsafe_b64encode(d).decode(),"
    " base64.b32encode(d).decode(), d.hex()][f]\n";

// Runs a Python program and returns its output lines.
inline std::vector<std::string> PythonLines(const std::string &program) {
  std::vector<std::string> out;
  std::istringstream in(zt::python(program));
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

template <class F>
void ExpectVaultra(F &&f, std::int32_t code, const std::u16string &message = {}) {
  try {
    f();
    ADD_FAILURE() << "no EVaultra raised";
  } catch (const zarn::EVaultra &e) {
    EXPECT_EQ(e.Code(), code);
    if (!message.empty()) {
      EXPECT_EQ(e.Message(), message);
    }
  }
}

}  // namespace ct

#endif
