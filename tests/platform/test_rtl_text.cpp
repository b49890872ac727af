// Text conversions of the run-time layer against Python's codecs.
#include "platform/rtl/Text.h"

#include "support/testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string HexOf(const std::string &bytes) {
  return zt::hex(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
}

// UTF-16 code units as little-endian hex, the form the Python oracle reads
// and writes.
std::string Utf16Hex(const std::u16string &s) {
  std::string bytes;
  for (char16_t c : s) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return HexOf(bytes);
}

std::u16string FromUtf16Hex(const std::string &hex) {
  const zt::Bytes b = zt::unhex(hex);
  std::u16string s;
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) s.push_back(static_cast<char16_t>(b[i] | b[i + 1] << 8));
  return s;
}

TEST(RtlText, Utf8EncodingMatchesPython) {
  // Python's UTF-16 decoder with "replace" turns an unpaired surrogate into
  // U+FFFD, which is the rule our encoder follows.
  const std::vector<std::u16string> cases = {
      u"", u"abc", u"\u00E9", u"\u20AC", u"\U0001F600", std::u16string(1, 0xD800),
      std::u16string(1, 0xDC00), std::u16string{u'a', 0xDBFF, u'b'}, std::u16string{0xDC00, 0xD800},
      std::u16string{0xD83D, 0xDE00, 0xD83D}, u"\u07FF\u0800\uFFFF", std::u16string(1, u'\0')};
  std::string program = "for h in [";
  for (const auto &c : cases) program.append("'").append(Utf16Hex(c)).append("',");
  program += "]:\n  print(bytes.fromhex(h).decode('utf-16-le','replace').encode('utf-8').hex())\n";
  const std::vector<std::string> lines = zt::python_lines(program);
  ASSERT_EQ(lines.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto &c = cases[i];
    const std::string &expected = lines[i];
    EXPECT_EQ(HexOf(rtl::Utf16ToUtf8(c)), expected) << Utf16Hex(c);
    EXPECT_EQ(rtl::Utf8Length(c), expected.size() / 2);
  }
}

TEST(RtlText, Utf8DecodingMatchesPythonReplacement) {
  // Python replaces each maximal invalid subpart by one U+FFFD.
  const std::vector<std::string> cases = {
      "",         "61",           "c3a9",       "e282ac",     "f09f9880",   "80",         "c3",
      "e282",     "f09f98",       "c0af",       "e080af",     "eda080",     "edbfbf",     "f4908080",
      "f8888080", "fffe",         "61e28262",   "c3c3a9",     "e2ac82",     "f09f98f09f9880",
      "c2",       "df80e0a080",   "f48fbfbf",   "00"};
  std::string program = "for h in [";
  for (const auto &c : cases) program += "'" + c + "',";
  program += "]:\n  print(bytes.fromhex(h).decode('utf-8','replace').encode('utf-16-le').hex())\n";
  const std::vector<std::string> lines = zt::python_lines(program);
  ASSERT_EQ(lines.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto &c = cases[i];
    const std::string &expected = lines[i];
    const zt::Bytes in = zt::unhex(c);
    EXPECT_EQ(Utf16Hex(rtl::Utf8ToUtf16(std::string(in.begin(), in.end()))), expected) << c;
  }
}

TEST(RtlText, AnsiCodePageIsWindows1252PerCodeUnit) {
  // Every code unit against Python's cp1252 ('?' where it has no byte). The
  // five positions that 1252 leaves undefined map to the C1 controls of the
  // same value, as the platform's conversion does, so they are set apart.
  const std::string table = zt::python(
      "out = bytearray()\n"
      "for u in range(0x10000):\n"
      "  try: out += chr(u).encode('cp1252')\n"
      "  except UnicodeEncodeError: out += b'?'\n"
      "print(out.hex())\n");
  ASSERT_EQ(table.size(), 2u * 0x10000);
  const zt::Bytes expected = zt::unhex(table);
  const std::u16string undefined = u"\u0081\u008D\u008F\u0090\u009D";
  std::u16string all;
  for (unsigned u = 0; u < 0x10000; ++u) all.push_back(static_cast<char16_t>(u));
  const std::string ansi = rtl::Utf16ToAnsi(all);
  ASSERT_EQ(ansi.size(), all.size());
  for (unsigned u = 0; u < 0x10000; ++u) {
    const auto got = static_cast<std::uint8_t>(ansi[u]);
    if (undefined.find(static_cast<char16_t>(u)) != std::u16string::npos)
      EXPECT_EQ(got, u);
    else
      ASSERT_EQ(got, expected[u]) << "U+" << std::hex << u;
  }
  // A surrogate pair is two code units, so two bytes.
  EXPECT_EQ(rtl::Utf16ToAnsi(u"\U0001F600x"), "??x");
}

TEST(RtlText, AnsiDecodingIsWindows1252) {
  const std::string table = zt::python(
      "print(bytes(range(256)).decode('cp1252', 'replace').encode('utf-16-le').hex())\n");
  std::string all;
  for (unsigned b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::u16string got = rtl::AnsiToUtf16(all);
  const std::u16string expected = FromUtf16Hex(table);
  ASSERT_EQ(got.size(), 256u);
  for (unsigned b = 0; b < 256; ++b) {
    if (expected[b] == 0xFFFD)  // undefined in 1252: the C1 control
      EXPECT_EQ(got[b], b);
    else
      EXPECT_EQ(got[b], expected[b]) << b;
    EXPECT_EQ(rtl::AnsiByteOf(got[b]), b) << "round trip of byte " << b;
  }
}

}  // namespace
