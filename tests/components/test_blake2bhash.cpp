// The BLAKE2b hash component against hashlib.blake2b through its text
// handling, its stream and file hashing, and its progress sequence.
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
using zarn::TBlake2BHash;
using zarn::TConvertType;
using zarn::TUnicode;

// These messages are shared by the setter checks and the constructor checks below.
const std::u16string kBadSize = u"The size of the hash is incorrect, must be maximum 64";
const std::u16string kBadKey = u"The length of the key must be maximum 64";

// key and data are inserted verbatim as Python source, so callers pass literals such as "b'key'"
// or expressions such as "pattern(n)".
std::string PyBlake(std::size_t size, const std::string &key, const std::string &data) {
  return "hashlib.blake2b(" + data + ", digest_size=" + std::to_string(size) + ", key=" + key + ").digest()";
}

TEST(Blake2BHash, ConstructorsAndPublishedProperties) {
  TBlake2BHash owner;
  auto *owned = new TBlake2BHash(&owner);
  EXPECT_EQ(owner.ComponentCount(), 1);
  for (const TBlake2BHash *h : {static_cast<const TBlake2BHash *>(&owner), static_cast<const TBlake2BHash *>(owned)}) {
    EXPECT_EQ(h->hashSizeBytes(), 16);
    EXPECT_EQ(h->key(), u"");
    EXPECT_EQ(h->outputFormat(), TConvertType::hexa);
    EXPECT_EQ(h->Unicode(), TUnicode::yesUni);
    EXPECT_EQ(h->Progress(), 0);
    EXPECT_FALSE(h->OnChange());
  }
  // The four-argument order is size, key, output format and Unicode mode.
  const TBlake2BHash four(64, u"secret", TConvertType::base32, TUnicode::noUni);
  EXPECT_EQ(four.hashSizeBytes(), 64);
  EXPECT_EQ(four.key(), u"secret");
  EXPECT_EQ(four.outputFormat(), TConvertType::base32);
  EXPECT_EQ(four.Unicode(), TUnicode::noUni);

  ct::ExpectProperties(owner, {{"hashSizeBytes", rtl::TTypeKind::tkInteger, 16},
                               {"outputFormat", rtl::TTypeKind::tkEnumeration, 1},
                               {"key", rtl::TTypeKind::tkUString, std::nullopt},
                               {"Unicode", rtl::TTypeKind::tkEnumeration, 1},
                               {"Progress", rtl::TTypeKind::tkInteger, 0},
                               {"OnChange", rtl::TTypeKind::tkMethod, std::nullopt},
                               {"Version", rtl::TTypeKind::tkUString, std::nullopt}});
  // Property names match without regard to case: "KEY" writes what "key" reads, and "version"
  // reads Version.
  owner.SetPropValue("KEY", std::u16string(u"abc"));
  EXPECT_EQ(std::get<std::u16string>(owner.GetPropValue("key")), u"abc");
  EXPECT_EQ(std::get<std::u16string>(owner.GetPropValue("version")), u"4.2.6.1");
  EXPECT_EQ(owner.ClassName(), "TBlake2BHash");
}

TEST(Blake2BHash, SettersRejectAndKeepTheOldValue) {
  TBlake2BHash h;
  // The size check applies to the direct setter and to SetPropValue alike. Both 65 and 1000 exceed
  // 64, and the size stays at its default of 16.
  ExpectVaultra([&] { h.SetHashSizeBytes(65); }, 0, kBadSize);
  ExpectVaultra([&] { h.SetPropValue("hashSizeBytes", std::int64_t{1000}); }, 0, kBadSize);
  EXPECT_EQ(h.hashSizeBytes(), 16);
  // 64 code units is the longest key allowed. The 65-unit attempt must leave it in place.
  h.SetKey(std::u16string(64, u'k'));
  ExpectVaultra([&] { h.SetKey(std::u16string(65, u'k')); }, 0, kBadKey);
  EXPECT_EQ(h.key(), std::u16string(64, u'k'));
  ExpectVaultra([] { TBlake2BHash(65, u"", TConvertType::hexa, TUnicode::yesUni); }, 0, kBadSize);
  ExpectVaultra([] { TBlake2BHash(16, std::u16string(65, u'k'), TConvertType::hexa, TUnicode::yesUni); }, 0, kBadKey);
  // 0 and below pass the writer.
  h.SetHashSizeBytes(0);
  h.SetHashSizeBytes(-5);
  // A size of zero or below is stored as given. Refusal only comes at hashing time, as
  // DigestLengthOfZeroOrBelowIsRefused shows.
  EXPECT_EQ(h.hashSizeBytes(), -5);
}

TEST(Blake2BHash, HashMatchesHashlibThroughTheTextHandling) {
  struct Case {
    std::int32_t size;
    std::u16string key;
    std::string pyKey;  // the key bytes: one per code unit, whatever Unicode says
    std::u16string text;
    TUnicode uni;
    TConvertType format;
    std::string pyText;
  };
  const std::u16string k64(64, u'K');
  // Empty text hashes as one zero byte. Under yesUni the text is UTF-8, which is what Python's
  // str.encode() gives. Under noUni it is one byte per code unit, so é€ is E9 80. The key is one
  // byte per unit in both modes.
  const Case cases[] = {
      {64, u"", "b''", u"abc", TUnicode::yesUni, TConvertType::hexa, "b'abc'"},
      {16, u"", "b''", u"", TUnicode::yesUni, TConvertType::hexa, "b'\\x00'"},
      {1, u"", "b''", u"", TUnicode::noUni, TConvertType::base64, "b'\\x00'"},
      {32, u"\u00E9", "b'\\xe9'", u"\u00E9\u20AC", TUnicode::yesUni, TConvertType::base32, "'\u00E9\u20AC'.encode()"},
      {33, u"key", "b'key'", u"\u00E9\u20AC", TUnicode::noUni, TConvertType::base64url, "b'\\xe9\\x80'"},
      {64, k64, "b'K'*64", std::u16string(300, u'q'), TUnicode::yesUni, TConvertType::raw, "b'q'*300"},
      {20, u"\u20AC", "b'\\x80'", u"x", TUnicode::yesUni, TConvertType::hexa, "b'x'"},
  };
  // All cases go into one Python program, which prints one line per case, in case order.
  std::string body;
  for (const Case &c : cases)
    body += "print(enc(" + PyBlake(static_cast<std::size_t>(c.size), c.pyKey, c.pyText) + ", " +
            std::to_string(static_cast<int>(c.format)) + "))\n";
  const auto expected = Oracle(body);
  ASSERT_EQ(expected.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    TBlake2BHash h(c.size, c.key, c.format, c.uni);
    EXPECT_EQ(ct::Printed(h.Hash(c.text), c.format == TConvertType::raw), expected[i]) << i;
  }
}

TEST(Blake2BHash, StreamAndFileMatchHashlib) {
  // 127, 128 and 129 sit around BLAKE2b's 128-byte block. The progress test reports 40% at 10000
  // of 25000, which shows reads of 10000 bytes, so 10000 and 10001 sit on a read boundary.
  const std::size_t lengths[] = {0, 1, 127, 128, 129, 10000, 10001, 25000};
  struct Keying {
    std::int32_t size;
    std::u16string key;
    std::string pyKey;
  };
  // The third key starts with U+00FF, which becomes the single byte FF.
  const Keying keyings[] = {{16, u"", "b''"}, {64, u"", "b''"}, {48, u"\u00FFkey", "b'\\xffkey'"}};
  std::string body;
  for (const Keying &k : keyings)
    for (std::size_t n : lengths)
      body += "print(enc(" + PyBlake(static_cast<std::size_t>(k.size), k.pyKey, "pattern(" + std::to_string(n) + ")") +
              ", 1))\n";
  const auto expected = Oracle(body);
  ASSERT_EQ(expected.size(), std::size(keyings) * std::size(lengths));
  zt::TempDir dir;
  std::size_t i = 0;
  for (const Keying &k : keyings) {
    TBlake2BHash h(k.size, k.key, TConvertType::hexa, TUnicode::yesUni);
    for (std::size_t n : lengths) {
      rtl::TMemoryStream m(Pattern(n));
      m.SetPosition(static_cast<std::int64_t>(n / 2));  // hashing starts from position 0 anyway
      EXPECT_EQ(A(h.HashStream(m)), expected[i]) << k.size << " " << n;
      // The same bytes are hashed again through ct::TShortReads with 999, and must give the same
      // digest as the memory stream.
      ct::TShortReads s(Pattern(n), 999);
      EXPECT_EQ(A(h.HashStream(s)), expected[i]) << k.size << " " << n << " short reads";
      // Progress returns to 0 once a stream has been hashed.
      EXPECT_EQ(h.Progress(), 0);
      const std::string path = dir.write("f" + std::to_string(i), Pattern(n));
      EXPECT_EQ(A(h.HashFile(U(path))), expected[i]) << k.size << " " << n << " file";
      ++i;
    }
  }
  // A missing file raises EFOpenError rather than returning a digest.
  EXPECT_THROW(TBlake2BHash().HashFile(U(dir.file("missing"))), rtl::EFOpenError);
}

TEST(Blake2BHash, StreamProgressEvents) {
  TBlake2BHash h;
  ct::ProgressLog log(h);
  std::vector<std::int32_t> &seen = log.seen;
  rtl::TMemoryStream m(Pattern(25000));
  h.HashStream(m);
  // 25000 bytes are read 10000 at a time. 10000/25000 reports 40, 20000/25000 reports 80, the end
  // reports 100, and progress drops to 0 after the digest.
  EXPECT_EQ(seen, (std::vector<std::int32_t>{40, 80, 100, 0}));
  // An empty stream is never read and changes nothing.
  seen.clear();
  rtl::TMemoryStream empty;
  h.HashStream(empty);
  EXPECT_TRUE(seen.empty());
  // Writing Progress from outside goes through the same setter.
  h.SetPropValue("progress", std::int64_t{7});
  // Writing 7 twice logs only one 7, so an event is raised only when the value changes.
  h.SetProgress(7);
  EXPECT_EQ(seen, (std::vector<std::int32_t>{7}));
}

TEST(Blake2BHash, StreamShorterThanItsSizeEndsAtTheFirstEmptyRead) {
  const auto expected = Oracle("print(enc(" + PyBlake(16, "b''", "pattern(15000)") + ", 1))\n");
  TBlake2BHash h;
  // The stream claims 30000 bytes but delivers 15000. The digest matches 15000 bytes, so hashing
  // stops at the first read that returns nothing instead of trusting the size.
  ct::TTruncated t(Pattern(15000), 30000);
  EXPECT_EQ(A(h.HashStream(t)), expected.at(0));
  EXPECT_EQ(h.Progress(), 0);
}

TEST(Blake2BHash, DigestLengthOfZeroOrBelowIsRefused) {
  for (std::int32_t size : {0, -1, -64}) {
    TBlake2BHash h;
    h.SetHashSizeBytes(size);
    rtl::TMemoryStream m(Pattern(100));
    // Each path raises with its own code: Hash gives -1501, an unkeyed stream gives -1 and a keyed
    // stream gives -1513. Progress still ends at 0.
    ExpectVaultra([&] { h.Hash(u"abc"); }, -1501);
    ExpectVaultra([&] { h.HashStream(m); }, -1);
    h.SetKey(u"k");
    ExpectVaultra([&] { h.HashStream(m); }, -1513);
    EXPECT_EQ(h.Progress(), 0);
  }
}

TEST(Blake2BHash, BadOutputFormatRaisesAfterHashing) {
  TBlake2BHash h;
  // 7 is outside the five output formats.
  h.SetOutputFormat(static_cast<TConvertType>(7));
  ExpectVaultra([&] { h.Hash(u"abc"); }, 0, u"Bad Type (7)");
  rtl::TMemoryStream m(Pattern(10));
  ExpectVaultra([&] { h.HashStream(m); }, 0, u"Bad Type (7)");
  EXPECT_EQ(h.Progress(), 100);  // the progress returns to 0 only after the digest is formatted
}

}  // namespace
