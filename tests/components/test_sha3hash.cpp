// The SHA-3 hash component against hashlib, hmac and a plain Python model of
// SP 800-185, plus the published SP 800-185 sample values.
#include "components/HashObj.h"

#include "component_test_util.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ct::A;
using ct::ExpectVaultra;
using ct::kPyPattern;
using ct::Pattern;
using ct::TShortReads;
using ct::U;
using zarn::TConvertType;
using zarn::TSHA3Hash;
using zarn::TSHA3Type;
using zarn::TUnicode;

// Runs Python with hashlib, hmac, base64 and the SP 800-185 model loaded.
std::vector<std::string> Oracle(const std::string &body) {
  // The file named in argv[1] is executed first, so its definitions (cshake, kmac, tuplehash and
  // sponge are used below) are in scope for `body`. The return value holds one string per printed
  // line.
  return zt::python_lines("import sys\nexec(open(sys.argv[1]).read())\nimport hashlib, hmac, base64\n" + body,
                          {ZC_TEST_DATA_DIR "/sp800185_oracle.py"});
}

// This form passes no version, and the constructor tests show that such a component keeps the
// fixed-length tsha type.
TSHA3Hash Sha(std::int32_t bits) { return TSHA3Hash(bits, TConvertType::hexa, TUnicode::yesUni); }
// Passing a version selects the txof form with that capacity, 256 or 512.
TSHA3Hash Shake(std::int32_t bits, std::int32_t version) {
  return TSHA3Hash(bits, TConvertType::hexa, TUnicode::yesUni, version);
}

// The texts below are the messages that ExpectVaultra expects with code 0 when a setter or a
// constructor refuses a value.
const std::u16string kBadSize = u"The size of the hash is incorrect, must be 224, 256, 384 or 512";
const std::u16string kBadXofSize = u"The SHA 3 XOF output length must be a multiple of 8!";
const std::u16string kBadVersion = u"The version is incorrect, must be 256 or 512";
const std::u16string kXofOnly = u"This function can only be used in txof mode";

// --------------------------------------------------------------- settings

TEST(Sha3Hash, ConstructorsAndPublishedProperties) {
  TSHA3Hash owner;
  auto *owned = new TSHA3Hash(&owner);
  EXPECT_EQ(owner.ComponentCount(), 1);
  for (const TSHA3Hash *h : {static_cast<const TSHA3Hash *>(&owner), static_cast<const TSHA3Hash *>(owned)}) {
    EXPECT_EQ(h->AType(), TSHA3Type::tsha);
    EXPECT_EQ(h->hashSizeBits(), 256);
    EXPECT_EQ(h->version(), 256);
    EXPECT_EQ(h->outputFormat(), TConvertType::hexa);
    EXPECT_EQ(h->Unicode(), TUnicode::yesUni);
    EXPECT_EQ(h->Progress(), 0);
    EXPECT_FALSE(h->OnChange());
  }
  const TSHA3Hash three(384, TConvertType::base32, TUnicode::noUni);
  EXPECT_EQ(three.AType(), TSHA3Type::tsha);
  EXPECT_EQ(three.hashSizeBits(), 384);
  EXPECT_EQ(three.version(), 256);
  EXPECT_EQ(three.outputFormat(), TConvertType::base32);
  EXPECT_EQ(three.Unicode(), TUnicode::noUni);
  // The fourth argument makes the component txof, which allows a length such as 1024 that tsha
  // refuses.
  const TSHA3Hash four(1024, TConvertType::base64, TUnicode::yesUni, 512);
  EXPECT_EQ(four.AType(), TSHA3Type::txof);
  EXPECT_EQ(four.hashSizeBits(), 1024);
  EXPECT_EQ(four.version(), 512);

  // AType's default 0 is the ordinal of tsha. The integer property "version" takes the place of
  // the base class's Version text here.
  ct::ExpectProperties(owner, {{"version", rtl::TTypeKind::tkInteger, 256},
                               {"AType", rtl::TTypeKind::tkEnumeration, 0},
                               {"hashSizeBits", rtl::TTypeKind::tkInteger, 256},
                               {"outputFormat", rtl::TTypeKind::tkEnumeration, 1},
                               {"Unicode", rtl::TTypeKind::tkEnumeration, 1},
                               {"Progress", rtl::TTypeKind::tkInteger, 0},
                               {"OnChange", rtl::TTypeKind::tkMethod, std::nullopt}});
  // The capacity hides the base class's version text, whatever the case.
  EXPECT_EQ(std::get<std::int64_t>(owner.GetPropValue("Version")), 256);
  // Property names match without regard to case, so "VERSION" reaches the integer capacity.
  // GetVersion still returns the component's version text.
  owner.SetPropValue("VERSION", std::int64_t{512});
  EXPECT_EQ(owner.version(), 512);
  EXPECT_EQ(owner.GetVersion(), u"4.2.6.1");
  EXPECT_EQ(owner.ClassName(), "TSHA3Hash");
}

TEST(Sha3Hash, SettersRejectAndKeepTheOldValue) {
  TSHA3Hash h;
  // The tsha form allows only 224, 256, 384 and 512 bits, whether the value comes from the setter
  // or from SetPropValue.
  ExpectVaultra([&] { h.SetHashSizeBits(1024); }, 0, kBadSize);
  ExpectVaultra([&] { h.SetPropValue("hashSizeBits", std::int64_t{200}); }, 0, kBadSize);
  EXPECT_EQ(h.hashSizeBits(), 256);
  ExpectVaultra([&] { h.SetVersion(384); }, 0, kBadVersion);
  EXPECT_EQ(h.version(), 256);
  // In txof any multiple of 8 is allowed, so 1024 is taken. 1020 is 127.5 bytes and is refused,
  // and the earlier value stays.
  h.SetType(TSHA3Type::txof);
  h.SetHashSizeBits(1024);
  ExpectVaultra([&] { h.SetHashSizeBits(1020); }, 0, kBadXofSize);
  EXPECT_EQ(h.hashSizeBits(), 1024);
  // A rejected constructor argument raises from the constructor.
  ExpectVaultra([] { TSHA3Hash(1024, TConvertType::hexa, TUnicode::yesUni); }, 0, kBadSize);
  // The size 1024 is allowed for txof, so the refusal comes from the capacity 384.
  ExpectVaultra([] { TSHA3Hash(1024, TConvertType::hexa, TUnicode::yesUni, 384); }, 0, kBadVersion);
  ExpectVaultra([] { TSHA3Hash(1020, TConvertType::hexa, TUnicode::yesUni, 256); }, 0, kBadXofSize);
  TSHA3Hash owner;
  // The 100-bit size is refused inside the constructor, and the exception comes out of the
  // new-expression.
  ExpectVaultra([&] { new TSHA3Hash(100, TConvertType::hexa, TUnicode::yesUni); }, 0, kBadSize);
  EXPECT_EQ(owner.ComponentCount(), 0);
}

// OnChange fires only when the value really changes. Setting 0 on a fresh component, setting 5
// again and setting 7 through a second spelling of the name report nothing, so only 5 and 7 are
// seen.
TEST(Sha3Hash, ProgressSetterNotifiesOnChangeOnly) {
  TSHA3Hash h;
  std::vector<std::int32_t> seen;
  h.SetOnChange([&](rtl::TComponent *sender) {
    // The sender is the component itself, so the handler can read Progress from it.
    EXPECT_EQ(sender, &h);
    seen.push_back(static_cast<TSHA3Hash *>(sender)->Progress());
  });
  h.SetProgress(0);
  h.SetProgress(5);
  h.SetProgress(5);
  h.SetPropValue("progress", std::int64_t{7});
  h.SetPropValue("Progress", std::int64_t{7});
  EXPECT_EQ(seen, (std::vector<std::int32_t>{5, 7}));
}

// --------------------------------------------------------------- one-shot hashes

TEST(Sha3Hash, HashMatchesHashlibInEveryFormat) {
  struct Case {
    TSHA3Type type;
    std::int32_t bits, version;
    std::u16string text;
    TUnicode uni;
    TConvertType format;
    std::string pyBytes;  // the bytes the text stands for, as Python
  };
  const std::u16string long_text(300, u'q');
  // For txof the bits give the output length: 8 is one byte, 2000 is 250 bytes, and 1344·2 is 336
  // bytes, more than one 168-byte or 136-byte rate of either SHAKE.
  const Case cases[] = {
      {TSHA3Type::tsha, 224, 256, u"abc", TUnicode::yesUni, TConvertType::hexa, "b'abc'"},
      {TSHA3Type::tsha, 256, 256, u"", TUnicode::yesUni, TConvertType::hexa, "b'\\x00'"},
      {TSHA3Type::tsha, 256, 256, u"", TUnicode::noUni, TConvertType::base64, "b'\\x00'"},
      {TSHA3Type::tsha, 384, 256, u"\u00E9\u20AC", TUnicode::yesUni, TConvertType::base32, "'\u00E9\u20AC'.encode()"},
      {TSHA3Type::tsha, 512, 256, u"\u00E9\u20AC", TUnicode::noUni, TConvertType::base64url, "b'\\xe9\\x80'"},
      {TSHA3Type::tsha, 256, 256, long_text, TUnicode::yesUni, TConvertType::raw, "b'q'*300"},
      {TSHA3Type::txof, 1024, 512, u"keystone", TUnicode::yesUni, TConvertType::hexa, "b'keystone'"},
      {TSHA3Type::txof, 8, 256, u"", TUnicode::yesUni, TConvertType::hexa, "b'\\x00'"},
      {TSHA3Type::txof, 2000, 256, long_text, TUnicode::noUni, TConvertType::base64, "b'q'*300"},
      {TSHA3Type::txof, 1344 * 2, 512, u"x", TUnicode::yesUni, TConvertType::base32, "b'x'"},
  };
  // enc picks an encoding by the format's ordinal: 0 base64, 1 upper-case hex, 2 base64url, 3
  // base32 and 4 lower-case hex, which serves the raw cases.
  std::string body = "def enc(d, f):\n"
                     "  return [base64.b64encode(d).decode(), d.hex().upper(), base64.urlsafe_b64encode(d).decode(),"
                     " base64.b32encode(d).decode(), d.hex()][f]\n";
  for (const Case &c : cases) {
    const std::string f = std::to_string(static_cast<int>(c.format));
    // Capacity 256 maps to shake_128 and 512 to shake_256, and the bits become the byte count that
    // digest() asks for.
    if (c.type == TSHA3Type::tsha)
      body += "print(enc(hashlib.sha3_" + std::to_string(c.bits) + "(" + c.pyBytes + ").digest(), " + f + "))\n";
    else
      body += "print(enc(hashlib.shake_" + std::to_string(c.version == 256 ? 128 : 256) + "(" + c.pyBytes +
              ").digest(" + std::to_string(c.bits / 8) + "), " + f + "))\n";
  }
  const auto expected = Oracle(body);
  ASSERT_EQ(expected.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    TSHA3Hash h;
    // SetType has to come before SetHashSizeBits, because a length such as 2000 is refused while
    // the type is still tsha.
    h.SetType(c.type);
    h.SetHashSizeBits(c.bits);
    h.SetVersion(c.version);
    h.SetUnicode(c.uni);
    h.SetOutputFormat(c.format);
    const std::u16string got = h.Hash(c.text);
    // The raw result holds the bytes as characters, so it is turned back into bytes and hexed for
    // the comparison.
    if (c.format == TConvertType::raw)
      EXPECT_EQ(zt::hex(zt::bytes_of(A(got))), expected[i]) << i;
    else
      EXPECT_EQ(A(got), expected[i]) << i;
  }
}

// In txof, 0 and negative multiples of 8 pass the setter and give empty output everywhere.
// Verifying even the empty MAC returns the mismatch code -1007.
TEST(Sha3Hash, XofLengthOfZeroOrBelowGivesNoBytes) {
  for (std::int32_t bits : {0, -8, -1024}) {
    TSHA3Hash h;
    h.SetType(TSHA3Type::txof);
    h.SetHashSizeBits(bits);
    EXPECT_EQ(h.Hash(u"abc"), u"");
    EXPECT_EQ(h.HMAC(u"abc", u"key"), u"");
    EXPECT_EQ(h.VerifyHMAC(u"abc", u"key", u""), -1007);
    rtl::TMemoryStream m(Pattern(10));
    EXPECT_EQ(h.HashStream(m), u"");
  }
}

TEST(Sha3Hash, ShaSizeLeftFromXofIsRefusedByEveryOperation) {
  TSHA3Hash h;
  rtl::TMemoryStream warmup(Pattern(10));
  // The warm-up leaves Progress at 100, so the check at the end can show that the refused calls
  // left it alone.
  h.HashStream(warmup);
  ASSERT_EQ(h.Progress(), 100);
  h.SetType(TSHA3Type::txof);
  h.SetHashSizeBits(1024);
  // Going back to tsha keeps the XOF length of 1024, which no tsha operation accepts.
  h.SetType(TSHA3Type::tsha);  // the size is not checked again here
  rtl::TMemoryStream m(Pattern(100));
  ExpectVaultra([&] { h.Hash(u"abc"); }, -1004);
  ExpectVaultra([&] { h.HashStream(m); }, -1004);
  // The size check comes before the file is opened, so the missing path gives -1004 instead of
  // EFOpenError.
  ExpectVaultra([&] { h.HashFile(u"/nonexistent/file"); }, -1004);
  ExpectVaultra([&] { h.HMAC(u"abc", u"k"); }, -1004);
  ExpectVaultra([&] { h.VerifyHMAC(u"abc", u"k", u"00"); }, -1004);
  ExpectVaultra([&] { h.cSHAKEHash(u"abc", u"s"); }, -1004);
  ExpectVaultra([&] { h.KMACHash(u"k", u"abc", u"s"); }, -1004);
  ExpectVaultra([&] { h.TupleHash({u"a"}, u"s"); }, -1004);
  EXPECT_EQ(h.Progress(), 100);
  // Sizes below the SHA-3 range, which would leave a rate, are refused too.
  h.SetType(TSHA3Type::txof);
  // 128 is a multiple of 8 and passes in txof, but it is below the SHA-3 sizes once the type is
  // tsha.
  h.SetHashSizeBits(128);
  h.SetType(TSHA3Type::tsha);
  ExpectVaultra([&] { h.HashStream(m); }, -1004);
}

TEST(Sha3Hash, BadOutputFormatRaisesAfterHashing) {
  TSHA3Hash h;
  h.SetOutputFormat(static_cast<TConvertType>(9));
  ExpectVaultra([&] { h.Hash(u"abc"); }, 0, u"Bad Type (9)");
  ExpectVaultra([&] { h.HMAC(u"abc", u"k"); }, 0, u"Bad Type (9)");
  ExpectVaultra([&] { h.VerifyHMAC(u"abc", u"k", u"00"); }, 0, u"Bad Type (9)");
  // Hashing a stream with the bad format still runs the whole digest before the formatting raises.
  rtl::TMemoryStream m(Pattern(10));
  ExpectVaultra([&] { h.HashStream(m); }, 0, u"Bad Type (9)");
  EXPECT_EQ(h.Progress(), 100);  // set before the digest is formatted
}

// --------------------------------------------------------------- streams and files

struct Config {
  TSHA3Type type;
  std::int32_t bits, version;
};
// 1600 bits is 200 bytes of SHAKE128, and 264 bits is 33 bytes of SHAKE256.
const Config kConfigs[] = {{TSHA3Type::tsha, 224, 256}, {TSHA3Type::tsha, 256, 256}, {TSHA3Type::tsha, 384, 256},
                           {TSHA3Type::tsha, 512, 256}, {TSHA3Type::txof, 1600, 256}, {TSHA3Type::txof, 264, 512}};

// Gives the upper-case hex expression, SHA3 at the fixed size or SHAKE with bits/8 bytes.
std::string PyDigest(const Config &c, const std::string &bytes) {
  if (c.type == TSHA3Type::tsha) return "hashlib.sha3_" + std::to_string(c.bits) + "(" + bytes + ").hexdigest().upper()";
  return "hashlib.shake_" + std::to_string(c.version == 256 ? 128 : 256) + "(" + bytes + ").hexdigest(" +
         std::to_string(c.bits / 8) + ").upper()";
}

TSHA3Hash Make(const Config &c) {
  return c.type == TSHA3Type::tsha ? Sha(c.bits) : Shake(c.bits, c.version);
}

TEST(Sha3Hash, StreamMatchesHashlib) {
  // Around one rate, around one read chunk (31824 bytes, which 168 does not
  // divide), and several chunks.
  const std::size_t lengths[] = {0, 1, 135, 136, 168, 31824, 31825, 70000};
  // kPyPattern defines pattern(n) in Python, the same bytes that Pattern(n) builds here.
  std::string body = kPyPattern;
  for (const Config &c : kConfigs)
    for (std::size_t n : lengths) body += "print(" + PyDigest(c, "pattern(" + std::to_string(n) + ")") + ")\n";
  const auto expected = Oracle(body);
  ASSERT_EQ(expected.size(), std::size(kConfigs) * std::size(lengths));
  std::size_t i = 0;
  for (const Config &c : kConfigs) {
    TSHA3Hash h = Make(c);
    for (std::size_t n : lengths) {
      rtl::TMemoryStream m(Pattern(n));
      m.SetPosition(static_cast<std::int64_t>(n / 2));  // hashing starts from position 0 anyway
      EXPECT_EQ(A(h.HashStream(m)), expected[i]) << c.bits << " " << n;
      // The same bytes arrive in short reads, so the digest must not depend on how the reads split
      // the data.
      TShortReads s(Pattern(n), 1000);
      EXPECT_EQ(A(h.HashStream(s)), expected[i]) << c.bits << " " << n << " short reads";
      EXPECT_EQ(h.Progress(), 100);
      ++i;
    }
  }
}

TEST(Sha3Hash, StreamProgressEvents) {
  TSHA3Hash h;
  std::vector<std::int32_t> seen;
  h.SetOnChange([&](rtl::TComponent *) { seen.push_back(h.Progress()); });
  rtl::TMemoryStream m(Pattern(100000));
  h.HashStream(m);
  // With 31824-byte reads over 100000 bytes, the reports are 31824·100/100000 = 31, then 63 and 95
  // by integer division, and the finish sets 100.
  EXPECT_EQ(seen, (std::vector<std::int32_t>{31, 63, 95, 100}));
  seen.clear();
  h.HashStream(m);
  // The second hash first resets from 100 to 0, and that reset is reported too.
  EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 31, 63, 95, 100}));
  // An empty stream goes from 0 straight to 100 without an error.
  seen.clear();
  rtl::TMemoryStream empty;
  EXPECT_EQ(h.HashStream(empty), Sha(256).HashStream(empty));
  // Progress was at 100 from the previous hash, so both the reset to 0 and the final 100 are
  // changes.
  EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 100}));
}

TEST(Sha3Hash, StreamAndFileFailuresLeaveProgressAsItWas) {
  class TFailing : public rtl::TMemoryStream {
   public:
    using rtl::TMemoryStream::TMemoryStream;
    std::int64_t Read(void *buffer, std::int64_t count) override {
      // Only the first read, at position 0, succeeds, so the second read throws.
      if (Position() > 0) throw rtl::EReadError(u"Stream read error");
      return rtl::TMemoryStream::Read(buffer, count);
    }
  };
  TSHA3Hash h;
  TFailing f(Pattern(100000));
  EXPECT_THROW(h.HashStream(f), rtl::EReadError);
  // One 31824-byte read of 100000 bytes was counted before the throw, which gives 31.
  EXPECT_EQ(h.Progress(), 31);

  zt::TempDir dir;
  EXPECT_THROW(h.HashFile(U(dir.file("missing"))), rtl::EFOpenError);
  // A directory cannot be opened as a file either, and neither failure changes Progress.
  EXPECT_THROW(h.HashFile(U(dir.path())), rtl::EFOpenError);
  EXPECT_EQ(h.Progress(), 31);

  const std::string path = dir.write("data.bin", Pattern(40000));
  // kConfigs[3] is SHA3-512, the same configuration as sha512 below.
  const auto expected = Oracle(std::string(kPyPattern) + "print(" + PyDigest(kConfigs[3], "pattern(40000)") + ")\n");
  TSHA3Hash sha512 = Sha(512);
  EXPECT_EQ(A(sha512.HashFile(U(path))), expected.at(0));
  EXPECT_EQ(sha512.Progress(), 100);
}

// --------------------------------------------------------------- SP 800-185

TEST(Sha3Hash, SP800185SampleValues) {
  // Data 00 01 02 03 as one character per byte.
  const std::u16string data(u"\u0000\u0001\u0002\u0003", 4);
  const std::u16string key = u"@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_";  // bytes 40..5F
  // noUni makes each code unit one byte, so the texts are exactly the bytes in the SP 800-185
  // samples. Capacity 256 with 256 output bits is the 128-bit function set.
  TSHA3Hash c128(256, TConvertType::hexa, TUnicode::noUni, 256);
  EXPECT_EQ(c128.cSHAKEHash(data, u"Email Signature"),
            u"C1C36925B6409A04F1B504FCBCA9D82B4017277CB5ED2B2065FC1D3814D5AAF5");
  EXPECT_EQ(c128.KMACHash(key, data, u"My Tagged Application"),
            u"3B1FBA963CD8B0B59E8C1A6D71888B7143651AF8BA0A7070C0979E2811324AA5");
  EXPECT_EQ(c128.TupleHash({std::u16string(u"\u0000\u0001\u0002", 3), u"\u0010\u0011\u0012\u0013\u0014\u0015"},
                           u"My Tuple App"),
            u"75CDB20FF4DB1154E841D758E24160C54BAE86EB8C13E7F5F40EB35588E96DFB");
  // Capacity 512 with 512 bits gives the 256-bit cSHAKE sample.
  TSHA3Hash c256(512, TConvertType::hexa, TUnicode::noUni, 512);
  EXPECT_EQ(c256.cSHAKEHash(data, u"Email Signature"),
            u"D008828E2B80AC9D2218FFEE1D070C48B8E4C87BFF32C9699D5B6896EEE0EDD1"
            u"64020E2BE0560858D9C00C037E34A96937C561A74C412BB4C746469527281C8C");
}

TEST(Sha3Hash, SP800185FunctionsMatchThePythonModel) {
  // Empty texts become the single byte 00; texts follow Unicode.
  struct Case {
    std::int32_t bits, version;
    TUnicode uni;
    int op;  // 0 cSHAKE, 1 KMAC, 2 TupleHash
    std::u16string key, data, salt;
    std::vector<std::u16string> tuple;
    std::string py;
  };
  // The empty data in the second case and the empty tuple element in the last case become the byte
  // 00. The cases {ab, c} and {a, bc} must differ, since TupleHash encodes each element's length.
  // KMAC with a 200-byte key exceeds one rate.
  const Case cases[] = {
      {256, 256, TUnicode::yesUni, 0, u"", u"abc", u"", {}, "cshake(256, b'abc', 256, b'', b'\\x00')"},
      {520, 512, TUnicode::yesUni, 0, u"", u"", u"\u00E9", {}, "cshake(512, b'\\x00', 520, b'', '\u00E9'.encode())"},
      {256, 256, TUnicode::noUni, 0, u"", u"\u00E9", u"\u20AC", {}, "cshake(256, b'\\xe9', 256, b'', b'\\x80')"},
      {384, 256, TUnicode::yesUni, 1, u"", u"", u"", {}, "kmac(256, b'\\x00', b'\\x00', 384, b'\\x00')"},
      {512, 512, TUnicode::yesUni, 1, u"k\u00E9y", u"msg", u"app", {}, "kmac(512, 'k\u00E9y'.encode(), b'msg', 512, b'app')"},
      {2048, 256, TUnicode::noUni, 1, std::u16string(200, u'K'), u"m", u"s", {}, "kmac(256, b'K'*200, b'm', 2048, b's')"},
      {256, 256, TUnicode::yesUni, 2, u"", u"", u"", {}, "tuplehash(256, [], 256, b'\\x00')"},
      {256, 256, TUnicode::yesUni, 2, u"", u"", u"t", {u"ab", u"c"}, "tuplehash(256, [b'ab', b'c'], 256, b't')"},
      {256, 256, TUnicode::yesUni, 2, u"", u"", u"t", {u"a", u"bc"}, "tuplehash(256, [b'a', b'bc'], 256, b't')"},
      {512, 512, TUnicode::yesUni, 2, u"", u"", u"t", {u"", u"\u20AC"}, "tuplehash(512, [b'\\x00', '\u20AC'.encode()], 512, b't')"},
  };
  std::string body;
  for (const Case &c : cases) body += "print((" + c.py + ").hex().upper())\n";
  const auto expected = Oracle(body);
  ASSERT_EQ(expected.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    TSHA3Hash h(c.bits, TConvertType::hexa, c.uni, c.version);
    // op picks which SP 800-185 function produces the result.
    const std::u16string got = c.op == 0   ? h.cSHAKEHash(c.data, c.salt)
                               : c.op == 1 ? h.KMACHash(c.key, c.data, c.salt)
                                           : h.TupleHash(c.tuple, c.salt);
    EXPECT_EQ(A(got), expected[i]) << i;
  }
  // The model itself agrees with hashlib where they overlap.
  EXPECT_EQ(Oracle("print(sponge(168, b'abc'*100, 0x1f, 300) == hashlib.shake_128(b'abc'*100).digest(300),"
                   " sponge(72, b'', 6, 64) == hashlib.sha3_512(b'').digest())\n")
                .at(0),
            "True True");
}

TEST(Sha3Hash, SP800185FunctionsNeedTheXofForm) {
  TSHA3Hash h;
  // A default component is tsha, so each SP 800-185 function is refused with kXofOnly, even for an
  // empty tuple.
  ExpectVaultra([&] { h.cSHAKEHash(u"abc", u"s"); }, 0, kXofOnly);
  ExpectVaultra([&] { h.KMACHash(u"k", u"abc", u"s"); }, 0, kXofOnly);
  ExpectVaultra([&] { h.TupleHash({}, u"s"); }, 0, kXofOnly);
}

// --------------------------------------------------------------- HMAC

TEST(Sha3Hash, HmacMatchesPython) {
  // The key is one byte per code unit whatever Unicode says: U+00E9 is E9
  // and U+20AC is 80, while the message follows Unicode.
  const std::u16string key = u"k\u00E9y\u20AC";
  const std::string pyKey = "b'k\\xe9y\\x80'";
  struct Case {
    Config config;
    std::u16string key, msg;
    std::string pyKey, pyMsg;
  };
  // Keys of 104 and 168 bytes equal the block of SHA3-384 and SHAKE and are used as they are. Keys
  // of 73 and 200 bytes exceed the blocks of SHA3-512 and SHAKE and are hashed first. The empty
  // key is padded entirely with zeros.
  const Case cases[] = {
      {{TSHA3Type::tsha, 224, 256}, key, u"\u00E9", pyKey, "'\u00E9'.encode()"},
      {{TSHA3Type::tsha, 256, 256}, u"", u"", "b''", "b'\\x00'"},
      {{TSHA3Type::tsha, 384, 256}, std::u16string(104, u'k'), u"m", "b'k'*104", "b'm'"},
      {{TSHA3Type::tsha, 512, 256}, std::u16string(73, u'k'), u"m", "b'k'*73", "b'm'"},
      {{TSHA3Type::txof, 256, 256}, key, u"msg", pyKey, "b'msg'"},
      {{TSHA3Type::txof, 512, 512}, std::u16string(168, u'k'), u"msg", "b'k'*168", "b'msg'"},
      {{TSHA3Type::txof, 1600, 512}, std::u16string(200, u'k'), u"msg", "b'k'*200", "b'msg'"},
  };
  // HMAC over SHAKE: the HMAC construction with a 168-byte block for both
  // versions and the output length for the hashed key and inner digest.
  std::string body =
      "def xof_hmac(v, key, msg, n):\n"
      "  sh = hashlib.shake_128 if v == 256 else hashlib.shake_256\n"
      "  if len(key) > 168: key = sh(key).digest(n)[:168]\n"
      "  k = key + bytes(168 - len(key))\n"
      "  inner = sh(bytes(b ^ 0x36 for b in k) + msg).digest(n)\n"
      "  return sh(bytes(b ^ 0x5c for b in k) + inner).digest(n)\n";
  for (const Case &c : cases) {
    if (c.config.type == TSHA3Type::tsha)
      body += "print(hmac.new(" + c.pyKey + ", " + c.pyMsg + ", hashlib.sha3_" + std::to_string(c.config.bits) +
              ").hexdigest().upper())\n";
    else
      body += "print(xof_hmac(" + std::to_string(c.config.version) + ", " + c.pyKey + ", " + c.pyMsg + ", " +
              std::to_string(c.config.bits / 8) + ").hex().upper())\n";
  }
  const auto expected = Oracle(body);
  ASSERT_EQ(expected.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    TSHA3Hash h = Make(cases[i].config);
    const std::u16string mac = h.HMAC(cases[i].msg, cases[i].key);
    EXPECT_EQ(A(mac), expected[i]) << i;
    // For the ASCII message "msg" the bytes are the same under noUni, and the key never follows
    // Unicode, so the MAC must not change.
    h.SetUnicode(TUnicode::noUni);  // changes the message bytes only
    if (cases[i].msg == u"msg") {
      EXPECT_EQ(h.HMAC(cases[i].msg, cases[i].key), mac);
    }
  }
}

TEST(Sha3Hash, VerifyHmac) {
  for (const Config &c : {Config{TSHA3Type::tsha, 256, 256}, Config{TSHA3Type::txof, 512, 512}}) {
    TSHA3Hash h = Make(c);
    const std::u16string mac = h.HMAC(u"message", u"key");
    EXPECT_EQ(h.VerifyHMAC(u"message", u"key", mac), 0);
    std::u16string lower;
    for (char16_t ch : mac) lower.push_back(ch >= u'A' && ch <= u'F' ? ch - u'A' + u'a' : ch);
    EXPECT_EQ(h.VerifyHMAC(u"message", u"key", lower), 0);
    // -1007 is this component's mismatch code, for a changed message or a changed key alike.
    EXPECT_EQ(h.VerifyHMAC(u"messagE", u"key", mac), -1007);
    EXPECT_EQ(h.VerifyHMAC(u"message", u"kez", mac), -1007);
    // A MAC of another length is a mismatch, never a read past it.
    EXPECT_EQ(h.VerifyHMAC(u"message", u"key", mac.substr(0, mac.size() - 2)), -1007);
    // The two extra hex digits make the expected MAC one byte longer, and the length alone makes
    // it a mismatch.
    EXPECT_EQ(h.VerifyHMAC(u"message", u"key", mac + u"00"), -1007);
    EXPECT_EQ(h.VerifyHMAC(u"message", u"key", u""), -1007);
    // Text that is not in the output format raises the decoder's code.
    h.SetOutputFormat(TConvertType::base64);
    // With base64 output the MAC is produced and verified as base64 text, and the hex check no
    // longer applies.
    const std::u16string mac64 = h.HMAC(u"message", u"key");
    EXPECT_EQ(h.VerifyHMAC(u"message", u"key", mac64), 0);
    ExpectVaultra([&] { h.VerifyHMAC(u"message", u"key", u"~~~~"); }, -18);
    h.SetOutputFormat(TConvertType::base32);
    ExpectVaultra([&] { h.VerifyHMAC(u"message", u"key", u"abcdefgh"); }, -19);
  }
}

// The primitives behind Hash and HMAC count bytes in 32 bits. A text (or an
// HMAC key) of 4 GiB or more is refused with its unit's code instead of
// being hashed cut short, as the SHA-2 component always did; such a text is
// too big to build here, so the shared check is driven directly with each
// unit's code and the message a caller sees.
TEST(HashComponents, TextsOf4GiBOrMoreAreRefusedWithTheUnitsCode) {
  struct Row {
    std::int32_t code;
    std::u16string message;
  };
  const Row rows[] = {{-105, u"error : in SHA 2, the message to hash is too long !"},
                      {-1002, u"error : a malloc FAILS!"},
                      {-1502, u"error : a malloc FAILS!"},
                      {-1602, u"error : a malloc FAILS!"}};
  for (const Row &r : rows) {
    // 0xFFFFFFFF is the largest count that fits in 32 bits, and it comes back unchanged.
    EXPECT_EQ(zarn::Length32(0xFFFFFFFFu, r.code), 0xFFFFFFFFu);
    // 2^32 is one past the largest count, and it raises with the row's code and message.
    ExpectVaultra([&] { zarn::Length32(std::size_t{1} << 32, r.code); }, r.code, r.message);
  }
}

}  // namespace
