// The RIPEMD-160 hash component against hashlib through its text handling,
// its stream and file hashing, and its progress sequence.
#include "components/HashObj.h"

#include "component_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ct::A;
using ct::ExpectVaultra;
using ct::Oracle;
using ct::Pattern;
using ct::U;
using zarn::TConvertType;
using zarn::TRIPEMD160Hash;
using zarn::TUnicode;

// Builds the Python expression for the RIPEMD-160 digest of `data`, which must already be Python
// bytes source such as "b'abc'" or "pattern(64)"; hashlib's ripemd160 is reached through
// hashlib.new by name.
std::string PyRipemd(const std::string &data) { return "hashlib.new('ripemd160', " + data + ").digest()"; }

// A component created with the owner as its argument counts as one of the owner's components, and
// both start with the same defaults. The two-argument constructor sets the format and the text
// handling directly.
TEST(RIPEMD160Hash, ConstructorsAndPublishedProperties) {
  TRIPEMD160Hash owner;
  auto *owned = new TRIPEMD160Hash(&owner);
  EXPECT_EQ(owner.ComponentCount(), 1);
  for (const TRIPEMD160Hash *h :
       {static_cast<const TRIPEMD160Hash *>(&owner), static_cast<const TRIPEMD160Hash *>(owned)}) {
    EXPECT_EQ(h->outputFormat(), TConvertType::hexa);
    EXPECT_EQ(h->Unicode(), TUnicode::yesUni);
    EXPECT_EQ(h->Progress(), 0);
    EXPECT_FALSE(h->OnChange());
  }
  const TRIPEMD160Hash two(TConvertType::base64url, TUnicode::noUni);
  EXPECT_EQ(two.outputFormat(), TConvertType::base64url);
  EXPECT_EQ(two.Unicode(), TUnicode::noUni);
  // Each entry gives the published name, its type kind and its default; the enumeration defaults
  // are ordinals, so 1 is the ordinal of hexa.
  ct::ExpectProperties(owner, {{"outputFormat", rtl::TTypeKind::tkEnumeration, 1},
                               {"Unicode", rtl::TTypeKind::tkEnumeration, 1},
                               {"Progress", rtl::TTypeKind::tkInteger, 0},
                               {"OnChange", rtl::TTypeKind::tkMethod, std::nullopt},
                               {"Version", rtl::TTypeKind::tkUString, std::nullopt}});
  EXPECT_EQ(owner.GetVersion(), u"4.2.6.1");
  EXPECT_EQ(owner.ClassName(), "TRIPEMD160Hash");
}

// Each case pairs a text and a Unicode setting with the Python bytes it must stand for. The empty
// text hashes as the single byte 00. Under yesUni the text goes as UTF-8, and under noUni as one
// ANSI byte per character, so U+00E9 U+20AC becomes E9 80. The 56-byte case is too long for the
// padding and the length to share one 64-byte block.
TEST(RIPEMD160Hash, HashMatchesHashlibThroughTheTextHandling) {
  struct Case {
    std::u16string text;
    TUnicode uni;
    TConvertType format;
    std::string pyText;
  };
  const Case cases[] = {
      {u"abc", TUnicode::yesUni, TConvertType::hexa, "b'abc'"},
      {u"", TUnicode::yesUni, TConvertType::hexa, "b'\\x00'"},
      {u"", TUnicode::noUni, TConvertType::base32, "b'\\x00'"},
      {u"\u00E9\u20AC", TUnicode::yesUni, TConvertType::base64, "'\u00E9\u20AC'.encode()"},
      {u"\u00E9\u20AC", TUnicode::noUni, TConvertType::base64url, "b'\\xe9\\x80'"},
      {std::u16string(56, u'a'), TUnicode::yesUni, TConvertType::raw, "b'a'*56"},
  };
  std::string body;
  for (const Case &c : cases)
    body += "print(enc(" + PyRipemd(c.pyText) + ", " + std::to_string(static_cast<int>(c.format)) + "))\n";
  const auto expected = Oracle(body);
  // Indexing `expected` below relies on one output line per case.
  ASSERT_EQ(expected.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    TRIPEMD160Hash h(c.format, c.uni);
    // A raw digest is text whose characters carry the bytes, so Printed is told to print it as
    // bytes before the comparison.
    EXPECT_EQ(ct::Printed(h.Hash(c.text), c.format == TConvertType::raw), expected[i]) << i;
  }
}

TEST(RIPEMD160Hash, StreamAndFileMatchHashlib) {
  // The lengths sit on each side of the 55/56-byte padding edge, the 64-byte block, and 1024
  // bytes, and 5000 spans several kibibytes.
  const std::size_t lengths[] = {0, 55, 56, 64, 1023, 1024, 1025, 5000};
  std::string body;
  for (std::size_t n : lengths) body += "print(enc(" + PyRipemd("pattern(" + std::to_string(n) + ")") + ", 1))\n";
  const auto expected = Oracle(body);
  ASSERT_EQ(expected.size(), std::size(lengths));
  zt::TempDir dir;
  TRIPEMD160Hash h;
  for (std::size_t i = 0; i < std::size(lengths); ++i) {
    const std::size_t n = lengths[i];
    rtl::TMemoryStream m(Pattern(n));
    m.SetPosition(static_cast<std::int64_t>(n));  // hashing starts from position 0 anyway
    EXPECT_EQ(A(h.HashStream(m)), expected[i]) << n;
    // Unlike the SHA-2 and SHA-3 components, this one leaves Progress at 0 after a stream hash.
    EXPECT_EQ(h.Progress(), 0);
    // Reads that end inside a block still give the digest of the bytes.
    ct::TShortReads s(Pattern(n), 100);
    EXPECT_EQ(A(h.HashStream(s)), expected[i]) << n << " short reads";
    // The same bytes written to a file must give the same digest through HashFile.
    EXPECT_EQ(A(h.HashFile(U(dir.write("f" + std::to_string(n), Pattern(n))))), expected[i]) << n << " file";
  }
  EXPECT_THROW(h.HashFile(U(dir.file("missing"))), rtl::EFOpenError);
}

TEST(RIPEMD160Hash, StreamProgressCountsReadsOfAKibibyte) {
  TRIPEMD160Hash h;
  ct::ProgressLog log(h);
  std::vector<std::int32_t> &seen = log.seen;
  rtl::TMemoryStream m(Pattern(2048));
  h.HashStream(m);
  // A 2048-byte stream reports 50, 100 and 150 and then goes back to 0.
  EXPECT_EQ(seen, (std::vector<std::int32_t>{50, 100, 150, 0}));
  // The empty stream stays at 0 and raises nothing.
  seen.clear();
  rtl::TMemoryStream empty;
  h.HashStream(empty);
  EXPECT_TRUE(seen.empty());
  // Past 20 MiB the percentage still comes out right (64-bit arithmetic).
  seen.clear();
  // The 24 MiB stream of the byte 0x61 is past the 20 MiB mark where a 32-bit count times 100
  // would overflow.
  rtl::TMemoryStream big(zt::Bytes(std::size_t{24} << 20, 0x61));
  h.HashStream(big);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[seen.size() - 2], 100);
  EXPECT_EQ(seen.back(), 0);
  // The last entry, the closing 0, is left out of the check that each value rises.
  for (std::size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
}

TEST(RIPEMD160Hash, BadOutputFormatRaisesAfterProgressReturnsToZero) {
  TRIPEMD160Hash h;
  // Ordinal 5 is no format the component knows.
  h.SetOutputFormat(static_cast<TConvertType>(5));
  ExpectVaultra([&] { h.Hash(u"abc"); }, 0, u"Bad Type (5)");
  std::vector<std::int32_t> seen;
  h.SetOnChange([&](rtl::TComponent *) { seen.push_back(h.Progress()); });
  rtl::TMemoryStream m(Pattern(1024));
  ExpectVaultra([&] { h.HashStream(m); }, 0, u"Bad Type (5)");
  // The stream still reports 100 and 200 and returns to 0 before the format error is raised.
  EXPECT_EQ(seen, (std::vector<std::int32_t>{100, 200, 0}));
}

}  // namespace
