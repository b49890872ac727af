// The SHA-2 hash component against hashlib and hmac, the RFC 4231 vectors,
// and its own progress sequences around the block and padding edges.
#include "components/HashObj.h"

#include "component_test_util.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ct::A;
using ct::ExpectVaultra;
using ct::Pattern;
using ct::ProgressLog;
using ct::TShortReads;
using ct::U;
using zarn::TConvertType;
using zarn::TSHA2Hash;
using zarn::TUnicode;

const std::u16string kBadSize = u"Incorrect size of the hash, must be 256, 384 or 512";
constexpr std::int32_t kMismatch = -106;

std::string PyDigest(int bits, const std::string &bytes) {
  return "hashlib.sha" + std::to_string(bits) + "(" + bytes + ").hexdigest().upper()";
}

// A stream whose reported size is not the number of bytes it delivers, as
// for a file that grows or shrinks while it is hashed.
class TMisreportedSize : public rtl::TStream {
 public:
  TMisreportedSize(zt::Bytes b, std::int64_t size) : bytes_(std::move(b)), size_(size) {}
  std::int64_t Read(void *buffer, std::int64_t count) override {
    const std::int64_t avail = std::max<std::int64_t>(0, static_cast<std::int64_t>(bytes_.size()) - pos_);
    const std::int64_t n = std::min(count, avail);
    if (n > 0) std::memcpy(buffer, bytes_.data() + pos_, static_cast<std::size_t>(n));
    pos_ += n;
    return n;
  }
  std::int64_t Seek(std::int64_t offset, rtl::TSeekOrigin origin) override {
    pos_ = (origin == rtl::TSeekOrigin::soBeginning ? 0 : origin == rtl::TSeekOrigin::soCurrent ? pos_ : size_) +
           offset;
    return pos_;
  }

 private:
  zt::Bytes bytes_;
  std::int64_t size_;
  std::int64_t pos_ = 0;
};

// --------------------------------------------------------------- settings

TEST(Sha2Hash, ConstructorsAndPublishedProperties) {
  TSHA2Hash owner;
  auto *owned = new TSHA2Hash(&owner);
  EXPECT_EQ(owner.ComponentCount(), 1);
  for (const TSHA2Hash *h : {static_cast<const TSHA2Hash *>(&owner), static_cast<const TSHA2Hash *>(owned)}) {
    EXPECT_EQ(h->hashSizeBits(), 256);
    EXPECT_EQ(h->outputFormat(), TConvertType::hexa);
    EXPECT_EQ(h->Unicode(), TUnicode::yesUni);
    EXPECT_EQ(h->Progress(), 0);
    EXPECT_FALSE(h->OnChange());
  }
  const TSHA2Hash three(512, TConvertType::base32, TUnicode::noUni);
  EXPECT_EQ(three.hashSizeBits(), 512);
  EXPECT_EQ(three.outputFormat(), TConvertType::base32);
  EXPECT_EQ(three.Unicode(), TUnicode::noUni);

  ct::ExpectProperties(owner, {{"hashSizeBits", rtl::TTypeKind::tkInteger, 256},
                               {"outputFormat", rtl::TTypeKind::tkEnumeration, 1},
                               {"Unicode", rtl::TTypeKind::tkEnumeration, 1},
                               {"Progress", rtl::TTypeKind::tkInteger, 0},
                               {"OnChange", rtl::TTypeKind::tkMethod, std::nullopt},
                               {"Version", rtl::TTypeKind::tkUString, std::nullopt}});
  EXPECT_EQ(std::get<std::u16string>(owner.GetPropValue("version")), u"4.2.6.1");
  EXPECT_EQ(owner.ClassName(), "TSHA2Hash");
}

TEST(Sha2Hash, SizeSetterRejectsAndKeepsTheOldValue) {
  TSHA2Hash h;
  for (std::int32_t bits : {384, 512, 256}) {
    h.SetPropValue("HASHSIZEBITS", std::int64_t{bits});
    EXPECT_EQ(h.hashSizeBits(), bits);
  }
  h.SetHashSizeBits(384);
  for (std::int32_t bad : {0, 160, 224, 1024, -256}) {
    ExpectVaultra([&] { h.SetHashSizeBits(bad); }, 0, kBadSize);
    EXPECT_EQ(h.hashSizeBits(), 384);
  }
  ExpectVaultra([] { TSHA2Hash(224, TConvertType::hexa, TUnicode::yesUni); }, 0, kBadSize);
}

// --------------------------------------------------------------- text and MACs

TEST(Sha2Hash, HashMatchesHashlibInEveryFormat) {
  struct Case {
    std::int32_t bits;
    std::u16string text;
    TUnicode uni;
    TConvertType format;
    std::string pyBytes;  // the bytes the text stands for
  };
  const std::u16string long_text(300, u'q');
  const Case cases[] = {
      {256, u"abc", TUnicode::yesUni, TConvertType::hexa, "b'abc'"},
      {256, u"", TUnicode::yesUni, TConvertType::base64, "b'\\x00'"},  // the empty text is one zero byte
      {384, u"", TUnicode::noUni, TConvertType::raw, "b'\\x00'"},
      {384, u"\u00E9\u20AC", TUnicode::yesUni, TConvertType::base32, "'\u00E9\u20AC'.encode()"},
      {512, u"\u00E9\u20AC", TUnicode::noUni, TConvertType::base64url, "b'\\xe9\\x80'"},
      {512, long_text, TUnicode::yesUni, TConvertType::raw, "b'q'*300"},
      {256, std::u16string(55, u'x'), TUnicode::noUni, TConvertType::hexa, "b'x'*55"},
      {512, std::u16string(112, u'x'), TUnicode::yesUni, TConvertType::base64, "b'x'*112"},
  };
  std::string body = std::string(ct::kPyEnc) + "import hashlib\n";
  for (const Case &c : cases)
    body += "print(enc(hashlib.sha" + std::to_string(c.bits) + "(" + c.pyBytes + ").digest(), " +
            std::to_string(static_cast<int>(c.format)) + "))\n";
  const auto expected = zt::python_lines(body);
  ASSERT_EQ(expected.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    TSHA2Hash h(c.bits, c.format, c.uni);
    const std::u16string got = h.Hash(c.text);
    EXPECT_EQ(c.format == TConvertType::raw ? zt::hex(ct::BytesOf(got)) : A(got), expected[i]) << i;
    EXPECT_EQ(h.Progress(), 0);  // only stream hashing moves it
  }
}

TEST(Sha2Hash, HmacMatchesRfc4231) {
  const auto cases = zt::read_vectors(std::string(ZC_TEST_DATA_DIR) + "/sha2_hmac_rfc4231.txt");
  ASSERT_EQ(cases.size(), 7u);
  for (const auto &c : cases) {
    // One character per byte: the key always goes one byte per code unit,
    // the message under noUni.
    const std::u16string key = U(zt::unhex(c.at("Key"))), data = U(zt::unhex(c.at("Data")));
    for (int bits : {256, 384, 512}) {
      SCOPED_TRACE("case " + c.at("Case") + ", HMAC-SHA-" + std::to_string(bits));
      const std::string want = c.at("HMAC-SHA-" + std::to_string(bits));
      TSHA2Hash h(bits, TConvertType::raw, TUnicode::noUni);
      const std::string mac = zt::hex(ct::BytesOf(h.HMAC(data, key)));
      EXPECT_EQ(mac.substr(0, want.size()), want);  // case 5 keeps 128 bits
      // The truncated MAC of case 5 is a MAC of another length: a mismatch.
      EXPECT_EQ(h.VerifyHMAC(data, key, U(zt::unhex(want))), want.size() == mac.size() ? 0 : kMismatch);
    }
  }
}

TEST(Sha2Hash, HmacTakesTheKeyOneBytePerCodeUnit) {
  // U+00E9 is the key byte E9 and U+20AC its ANSI byte 80 whatever Unicode
  // says; the message follows Unicode.
  struct Case {
    std::int32_t bits;
    TUnicode uni;
    TConvertType format;
    std::u16string key, msg;
    std::string pyKey, pyMsg;
  };
  const std::u16string key = u"k\u00E9y\u20AC";
  const Case cases[] = {
      {256, TUnicode::yesUni, TConvertType::hexa, key, u"\u00E9", "b'k\\xe9y\\x80'", "'\u00E9'.encode()"},
      {256, TUnicode::noUni, TConvertType::base64, key, u"\u00E9", "b'k\\xe9y\\x80'", "b'\\xe9'"},
      {384, TUnicode::yesUni, TConvertType::base32, u"", u"", "b''", "b'\\x00'"},
      {512, TUnicode::yesUni, TConvertType::base64url, std::u16string(129, u'\u00FF'), u"m", "b'\\xff'*129", "b'm'"},
  };
  std::string body = std::string(ct::kPyEnc) + "import hashlib, hmac\n";
  for (const Case &c : cases)
    body += "print(enc(hmac.new(" + c.pyKey + ", " + c.pyMsg + ", hashlib.sha" + std::to_string(c.bits) +
            ").digest(), " + std::to_string(static_cast<int>(c.format)) + "))\n";
  const auto expected = zt::python_lines(body);
  ASSERT_EQ(expected.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    TSHA2Hash h(c.bits, c.format, c.uni);
    EXPECT_EQ(A(h.HMAC(c.msg, c.key)), expected[i]) << i;
    EXPECT_EQ(h.VerifyHMAC(c.msg, c.key, U(expected[i])), 0) << i;
  }
}

TEST(Sha2Hash, VerifyHmac) {
  for (std::int32_t bits : {256, 384, 512}) {
    SCOPED_TRACE(bits);
    TSHA2Hash h(bits, TConvertType::hexa, TUnicode::yesUni);
    const std::u16string mac = h.HMAC(u"message", u"key");
    EXPECT_EQ(h.VerifyHMAC(u"message", u"key", mac), 0);
    std::u16string lower;
    for (char16_t ch : mac) lower.push_back(ch >= u'A' && ch <= u'F' ? ch - u'A' + u'a' : ch);
    EXPECT_EQ(h.VerifyHMAC(u"message", u"key", lower), 0);
    EXPECT_EQ(h.VerifyHMAC(u"messagE", u"key", mac), kMismatch);
    EXPECT_EQ(h.VerifyHMAC(u"message", u"kez", mac), kMismatch);
    std::u16string last = mac;
    last.back() = last.back() == u'0' ? u'1' : u'0';
    EXPECT_EQ(h.VerifyHMAC(u"message", u"key", last), kMismatch);
    // A MAC of another length is a mismatch, never a read past its bytes.
    EXPECT_EQ(h.VerifyHMAC(u"message", u"key", mac.substr(0, mac.size() - 2)), kMismatch);
    EXPECT_EQ(h.VerifyHMAC(u"message", u"key", mac + u"00"), kMismatch);
    EXPECT_EQ(h.VerifyHMAC(u"message", u"key", u""), kMismatch);
    // Text that is not in the output format raises the decoder's code.
    h.SetOutputFormat(TConvertType::base64);
    EXPECT_EQ(h.VerifyHMAC(u"message", u"key", h.HMAC(u"message", u"key")), 0);
    ExpectVaultra([&] { h.VerifyHMAC(u"message", u"key", u"~~~~"); }, -18);
    h.SetOutputFormat(TConvertType::base32);
    ExpectVaultra([&] { h.VerifyHMAC(u"message", u"key", u"abcdefgh"); }, -19);
  }
}

// --------------------------------------------------------------- streams and files

TEST(Sha2Hash, StreamMatchesHashlibAroundThePaddingEdges) {
  // Tails that leave 55, 56, 63, 64 bytes in the last block of SHA-256 and
  // 111, 112, 127, 128 for SHA-384/512, plus streams longer than one read.
  const std::size_t lengths[] = {0, 1, 55, 56, 63, 64, 65, 111, 112, 127, 128, 129, 1000, 16384, 16439, 40000};
  const int sizes[] = {256, 384, 512};
  std::string body = std::string(ct::kPyPattern) + "import hashlib\n";
  for (int bits : sizes)
    for (std::size_t n : lengths) body += "print(" + PyDigest(bits, "pattern(" + std::to_string(n) + ")") + ")\n";
  const auto expected = zt::python_lines(body);
  ASSERT_EQ(expected.size(), std::size(sizes) * std::size(lengths));
  std::size_t i = 0;
  for (int bits : sizes) {
    TSHA2Hash h(bits, TConvertType::hexa, TUnicode::yesUni);
    for (std::size_t n : lengths) {
      SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(n) + " bytes");
      rtl::TMemoryStream m(Pattern(n));
      m.SetPosition(static_cast<std::int64_t>(n / 2));  // hashing starts from position 0 anyway
      EXPECT_EQ(A(h.HashStream(m)), expected[i]);
      EXPECT_EQ(h.Progress(), 100);
      TShortReads s(Pattern(n), 7);
      EXPECT_EQ(A(h.HashStream(s)), expected[i]);
      ++i;
    }
  }
}

TEST(Sha2Hash, StreamProgressSequences) {
  // Progress counts whole blocks against the size, so the last block may
  // pass 100, then the hash ends at 100. A fresh component starts at 0, so
  // the first value reported is the first block's.
  struct Case {
    std::int32_t bits;
    std::size_t size;
    std::vector<std::int32_t> seen;
  };
  const Case cases[] = {
      {256, 0, {100}},                // one block, no per-block progress
      {256, 10, {640, 100}},
      {256, 55, {116, 100}},          // one block: tail, 0x80 and length fit
      {256, 56, {114, 228, 100}},     // the length needs a second block
      {256, 63, {101, 203, 100}},
      {256, 64, {100, 200, 100}},     // ends exactly on a block
      {256, 65, {98, 196, 100}},      // just past a block
      {256, 100, {64, 128, 100}},
      {384, 111, {115, 100}},
      {384, 112, {114, 228, 100}},
      {512, 127, {100, 201, 100}},
      {512, 128, {100, 200, 100}},
      {512, 129, {99, 198, 100}},
      {512, 300, {42, 85, 128, 100}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.size) + " bytes");
    TSHA2Hash h(c.bits, TConvertType::hexa, TUnicode::yesUni);
    ProgressLog log(h);
    rtl::TMemoryStream m(Pattern(c.size));
    h.HashStream(m);
    EXPECT_EQ(log.seen, c.seen);
    // A second hash starts by going back to 0.
    log.seen.clear();
    h.HashStream(m);
    std::vector<std::int32_t> again{0};
    again.insert(again.end(), c.seen.begin(), c.seen.end());
    EXPECT_EQ(log.seen, again);
  }
  // Long streams: one report per distinct value of blocks · block · 100 div
  // size.
  for (const auto &[bits, size] : {std::pair{256, std::size_t{100000}}, std::pair{512, std::size_t{3}},
                                   std::pair{384, std::size_t{1234567}}}) {
    const std::uint64_t block = bits == 256 ? 64 : 128;
    const std::uint64_t blocks = (size + block / 8) / block + 1;
    std::vector<std::int32_t> want;
    std::int32_t last = 0;  // where a fresh component starts
    for (std::uint64_t b = 1; b <= blocks; ++b) {
      const auto p = static_cast<std::int32_t>(b * block * 100 / size);
      if (p != last) want.push_back(last = p);
    }
    if (last != 100) want.push_back(100);
    TSHA2Hash h(bits, TConvertType::hexa, TUnicode::yesUni);
    ProgressLog log(h);
    rtl::TMemoryStream m(Pattern(size));
    h.HashStream(m);
    EXPECT_EQ(log.seen, want) << bits << " " << size;
  }
}

TEST(Sha2Hash, FinalProgressComesAfterTheTextForSha256AndBeforeForTheOthers) {
  // An unknown output format fails only when the digest is turned into
  // text: SHA-256 has not reported 100 yet, SHA-384 and SHA-512 have.
  for (const auto &[bits, progress] : {std::pair{256, 640}, std::pair{384, 1280}, std::pair{512, 1280}}) {
    TSHA2Hash h(bits, static_cast<TConvertType>(9), TUnicode::yesUni);
    rtl::TMemoryStream m(Pattern(10));
    ProgressLog log(h);
    ExpectVaultra([&] { h.HashStream(m); }, 0, u"Bad Type (9)");
    std::vector<std::int32_t> want{progress};
    if (bits != 256) want.push_back(100);
    EXPECT_EQ(log.seen, want);
    ExpectVaultra([&] { h.Hash(u"abc"); }, 0, u"Bad Type (9)");
    ExpectVaultra([&] { h.HMAC(u"abc", u"k"); }, 0, u"Bad Type (9)");
    ExpectVaultra([&] { h.VerifyHMAC(u"abc", u"k", u"00"); }, 0, u"Bad Type (9)");
  }
}

TEST(Sha2Hash, StreamHashesExactlyItsReportedSize) {
  // A stream that holds more than its size (a file growing while it is
  // hashed) is hashed over its first `size` bytes, whatever the tail's
  // place in the last block; one that ends early still gets its padding
  // and length, within the blocks the size fixed.
  const std::size_t sizes[] = {0, 10, 55, 56, 64, 111, 112, 128, 200};
  std::string body = std::string(ct::kPyPattern) + "import hashlib\n";
  for (int bits : {256, 512})
    for (std::size_t n : sizes) body += "print(" + PyDigest(bits, "pattern(" + std::to_string(n) + ")") + ")\n";
  const auto expected = zt::python_lines(body);
  ASSERT_EQ(expected.size(), 2 * std::size(sizes));
  std::size_t i = 0;
  for (int bits : {256, 512}) {
    TSHA2Hash h(bits, TConvertType::hexa, TUnicode::yesUni);
    for (std::size_t n : sizes) {
      TMisreportedSize grown(Pattern(400), static_cast<std::int64_t>(n));
      EXPECT_EQ(A(h.HashStream(grown)), expected[i++]) << bits << " " << n;
      TMisreportedSize shrunk(Pattern(n / 2), static_cast<std::int64_t>(n));
      EXPECT_EQ(h.HashStream(shrunk).size(), static_cast<std::size_t>(bits / 4));
      EXPECT_EQ(h.Progress(), 100);
    }
  }
}

TEST(Sha2Hash, FilesAndTheirFailures) {
  zt::TempDir dir;
  const std::string path = dir.write("data.bin", Pattern(40000));
  const auto expected = zt::python_lines(std::string(ct::kPyPattern) + "import hashlib\nd = pattern(40000)\n" +
                                        "print(" + PyDigest(256, "d") + ")\nprint(" + PyDigest(384, "d") + ")\n" +
                                        "print(" + PyDigest(512, "d") + ")\n");
  ASSERT_EQ(expected.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    TSHA2Hash h(256 + 128 * i, TConvertType::hexa, TUnicode::yesUni);
    EXPECT_EQ(A(h.HashFile(U(path))), expected[static_cast<std::size_t>(i)]);
    EXPECT_EQ(h.Progress(), 100);
  }

  // A read error passes through and leaves the progress where it was.
  class TFailing : public rtl::TMemoryStream {
   public:
    using rtl::TMemoryStream::TMemoryStream;
    std::int64_t Read(void *buffer, std::int64_t count) override {
      if (Position() >= 20000) throw rtl::EReadError(u"Stream read error");
      return rtl::TMemoryStream::Read(buffer, count);
    }
  };
  TSHA2Hash h;
  TFailing f(Pattern(40000));
  EXPECT_THROW(h.HashStream(f), rtl::EReadError);
  const std::int32_t stalled = h.Progress();
  EXPECT_GT(stalled, 0);
  EXPECT_LT(stalled, 100);
  // A file that cannot be opened: the platform's exception, nothing hashed.
  EXPECT_THROW(h.HashFile(U(dir.file("missing"))), rtl::EFOpenError);
  EXPECT_THROW(h.HashFile(U(dir.path())), rtl::EFOpenError);
  EXPECT_EQ(h.Progress(), stalled);
}

}  // namespace
