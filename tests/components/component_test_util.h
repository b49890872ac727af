// Small helpers shared by the component suites: ASCII and one-byte-per-unit
// texts, byte patterns the Python oracle rebuilds, EVaultra checks, and
// streams that misbehave in controlled ways.
#ifndef ZC_TESTS_COMPONENTS_COMPONENT_TEST_UTIL_H
#define ZC_TESTS_COMPONENTS_COMPONENT_TEST_UTIL_H

#include "components/CryptBase.h"
#include "platform/rtl/Classes.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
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

// zt::python_lines with hashlib, hmac, pattern(n) and enc(d, f) loaded.
inline std::vector<std::string> Oracle(const std::string &body, const std::vector<std::string> &args = {}) {
  return zt::python_lines(std::string(kPyPattern) + kPyEnc + "import hashlib, hmac\n" + body, args);
}

// A component result as enc() prints it: raw output (one character per
// byte) as lower-case hexadecimal, every other format as it is.
inline std::string Printed(const std::u16string &result, bool raw) {
  return raw ? zt::hex(BytesOf(result)) : A(result);
}

// One published property as a test expects it: name, kind and declared
// default.
struct PropertyRow {
  const char *name;
  rtl::TTypeKind kind;
  std::optional<std::int64_t> def;
};

// Finds each property by name (up the chain of classes) and checks its
// kind and declared default.
inline void ExpectProperties(const rtl::TComponent &c, std::initializer_list<PropertyRow> rows) {
  for (const PropertyRow &r : rows) {
    const rtl::TPropInfo *p = c.FindProperty(r.name);
    ASSERT_NE(p, nullptr) << r.name;
    EXPECT_EQ(p->Kind, r.kind) << r.name;
    EXPECT_EQ(p->Default, r.def) << r.name;
  }
}

// Records every value a hash component's OnChange reports, checking that
// the component names itself as the sender.
template <class C>
struct ProgressLog {
  std::vector<std::int32_t> seen;
  explicit ProgressLog(C &c) {
    c.SetOnChange([this, &c](rtl::TComponent *sender) {
      EXPECT_EQ(sender, &c);
      seen.push_back(c.Progress());
    });
  }
  ProgressLog(const ProgressLog &) = delete;
  ProgressLog &operator=(const ProgressLog &) = delete;
};

// Hands out at most `most` bytes per read, so reads never line up with
// blocks.
class TShortReads : public rtl::TMemoryStream {
 public:
  TShortReads(zt::Bytes b, std::int64_t most) : rtl::TMemoryStream(std::move(b)), most_(most) {}
  std::int64_t Read(void *buffer, std::int64_t count) override {
    return rtl::TMemoryStream::Read(buffer, std::min(count, most_));
  }

 private:
  std::int64_t most_;
};

// Claims `claimed` bytes but delivers only the bytes it holds.
class TTruncated : public rtl::TMemoryStream {
 public:
  TTruncated(zt::Bytes b, std::int64_t claimed) : rtl::TMemoryStream(std::move(b)), claimed_(claimed) {}
  std::int64_t Seek(std::int64_t offset, rtl::TSeekOrigin origin) override {
    if (origin == rtl::TSeekOrigin::soEnd) return claimed_;
    return rtl::TMemoryStream::Seek(offset, origin);
  }

 private:
  std::int64_t claimed_;
};

}  // namespace ct

#endif
