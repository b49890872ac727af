// Helpers shared by the suites of the hash and key-derivation components:
// text adapters, a Python oracle with the output formats, byte patterns and
// streams that misbehave in controlled ways.
#ifndef ZC_TESTS_COMPONENTS_COMPONENT_TESTING_H
#define ZC_TESTS_COMPONENTS_COMPONENT_TESTING_H

#include "components/CryptBase.h"
#include "platform/rtl/Classes.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace ct {

inline std::u16string U(const std::string &ascii) { return std::u16string(ascii.begin(), ascii.end()); }
inline std::string A(const std::u16string &text) {
  std::string s;
  for (char16_t c : text) s.push_back(static_cast<char>(c));
  return s;
}

inline std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Runs Python with hashlib, hmac and base64 loaded, `pattern(n)` (the bytes
// of Pattern below) and `enc(d, f)` (bytes d in the output format of ordinal
// f; raw as lower-case hexadecimal), and returns its output lines.
inline std::vector<std::string> Oracle(const std::string &body) {
  const std::string prelude =
      "import hashlib, hmac, base64\n"
      "def pattern(n): return bytes((i*31+7)&255 for i in range(n))\n"
      "def enc(d, f):\n"
      "  return [base64.b64encode(d).decode(), d.hex().upper(), base64.urlsafe_b64encode(d).decode(),"
      " base64.b32encode(d).decode(), d.hex()][f]\n";
  return Lines(zt::python(prelude + body));
}

inline zt::Bytes Pattern(std::size_t n) {
  zt::Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return b;
}

// A component result as Oracle's enc() prints it: raw output (one character
// per byte) as lower-case hexadecimal, every other format as it is.
inline std::string Printed(const std::u16string &result, bool raw) {
  return raw ? zt::hex(zt::bytes_of(A(result))) : A(result);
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
