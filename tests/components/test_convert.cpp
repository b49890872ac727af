// The conversion component against Python's codecs and the listed values.
#include "components/MiscObj.h"

#include "component_test_util.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ct::A;
using ct::ExpectVaultra;
using ct::U;
using zarn::TConvert;
using zarn::TConvertType;
using zarn::TUnicode;

// 9 is outside the five formats and is used to reach each method's handling of an unknown type.
constexpr auto kBadType = static_cast<TConvertType>(9);

std::string HexOf(const rtl::HeapBlock &b) { return zt::hex(b.data(), b.size()); }

// Code units as a Python list, so the oracle sees exactly our text.
std::string PyUnits(const std::u16string &s) {
  std::string out = "[";
  // u"ab" becomes "[97,98,]". Python accepts the trailing comma.
  for (char16_t c : s) out += std::to_string(static_cast<unsigned>(c)) + ",";
  return out + "]";
}

// --------------------------------------------------------------- text to bytes

TEST(Convert, TextBecomesBytesAsUtf8OrOneBytePerCodeUnit) {
  // Python states both rules independently: UTF-8 with a lone surrogate
  // replaced by U+FFFD; one byte per code unit, the unit itself below 256
  // and its cp1252 byte ('?' when it has none) above.
  const std::vector<std::u16string> texts = {
      u"",       u"abc",     u"\u00E9",   u"\u20AC",         std::u16string(1, 0xD800), u"\u0080\u009F\u00FF",
      u"\u0153", u"\u4E2D",  u"a\U0001F600b", std::u16string(1, u'\0'), u"\u2122x\u0178"};
  // For each text the program prints the UTF-8 hex and the one-byte-per-unit hex. An empty result
  // prints as "-", so each line still splits into two fields.
  std::string program = "for units in [";
  for (const auto &t : texts) program += PyUnits(t) + ",";
  program +=
      "]:\n"
      "  s = ''.join(map(chr, units))\n"
      "  u = s.encode('utf-16-le','surrogatepass').decode('utf-16-le','replace').encode('utf-8')\n"
      "  n = bytes(c if c < 256 else chr(c).encode('cp1252','replace')[0] for c in units)\n"
      "  print(u.hex() or '-', n.hex() or '-')\n";
  const std::vector<std::string> expected = zt::python_lines(program);
  ASSERT_EQ(expected.size(), texts.size());
  TConvert c;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::string utf8 = expected[i].substr(0, expected[i].find(' '));
    std::string single = expected[i].substr(expected[i].find(' ') + 1);
    // Python prints nothing for the empty text, but the component turns it into one zero byte in
    // both modes.
    if (texts[i].empty()) utf8 = single = "00";  // the empty text is one zero byte
    // Any mode other than yesUni, here 7, is handled as noUni.
    for (const auto &[mode, hex] : {std::pair{TUnicode::yesUni, utf8}, std::pair{TUnicode::noUni, single},
                                    std::pair{static_cast<TUnicode>(7), single}}) {
      // len starts at 99, so the assertion below proves the call overwrote it with the byte count.
      std::size_t len = 99;
      const rtl::HeapBlock b = c.StringToBuffer(texts[i], mode, len);
      EXPECT_EQ(HexOf(b), hex) << "text " << i << " mode " << int(mode);
      EXPECT_EQ(len, hex.size() / 2);
      EXPECT_EQ(b.data()[len], 0) << "content is followed by a zero byte";
      EXPECT_EQ(HexOf(c.StringToBufferA(texts[i], mode)), hex);
    }
    // StringToByteArray always uses one byte per code unit. It gives an empty array for empty
    // text, unlike StringToBuffer.
    if (!texts[i].empty()) {
      EXPECT_EQ(zt::hex(c.StringToByteArray(texts[i])), single);
    }
  }
  EXPECT_TRUE(c.StringToByteArray(u"").empty());
}

TEST(Convert, StringToTBytesRefusesNonAscii) {
  TConvert c;
  // Code units up to 7F are accepted. 0x80 and above, a lone surrogate included, raise with code
  // 0.
  EXPECT_EQ(zt::hex(c.StringToTBytes(u"abc\u007F")), "6162637f");
  EXPECT_TRUE(c.StringToTBytes(u"").empty());
  for (const std::u16string &bad : {std::u16string(u"\u00E9"), std::u16string(u"a\u0080"), std::u16string(u"\u20AC"),
                                    std::u16string(1, 0xDC00)})
    ExpectVaultra([&] { c.StringToTBytes(bad); }, 0, u"Misuse of this function: Unicode characters are not accepted!");
  // TestUnicode returns 1 only when some unit is above FF, so U+00FF alone gives 0 and empty text
  // gives 0.
  EXPECT_EQ(c.TestUnicode(u"\u00FF"), 0);
  EXPECT_EQ(c.TestUnicode(u"ab\u0100"), 1);
  EXPECT_EQ(c.TestUnicode(u""), 0);
}

// --------------------------------------------------------------- bytes to text

TEST(Convert, OutputFormatLength) {
  // Each length is the encoded length of 5 bytes plus one. Hex is 10 + 1 = 11, base64 and base32
  // are 8 + 1 = 9, and raw is 5 + 1 = 6. The bad type counts like raw, and 0 bytes gives 1 in
  // every case.
  const std::pair<TConvertType, std::size_t> at5[] = {{TConvertType::hexa, 11}, {TConvertType::base32, 9},
                                                      {TConvertType::base64, 9}, {TConvertType::base64url, 9},
                                                      {TConvertType::raw, 6},   {kBadType, 6}};
  for (const auto &[type, length] : at5) {
    const TConvert c(type);
    EXPECT_EQ(c.OutputFormatLength(0), 1u);
    EXPECT_EQ(c.OutputFormatLength(5), length);
  }
}

// Byte strings of every length through two base32 groups, plus the bytes
// that catch sign and alphabet-end mistakes.
std::vector<zt::Bytes> SampleBytes() {
  std::vector<zt::Bytes> out;
  // Lengths 0 to 11 cover two full base32 groups of 5 bytes and one more byte. The byte formula,
  // wrapping modulo 256, varies each byte with both its position and the length.
  for (std::size_t n = 0; n <= 11; ++n) {
    zt::Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(0x9D * (i + 1) + n);
    out.push_back(b);
  }
  out.push_back({0x00, 0xFF, 0x10});
  out.push_back({0xFB, 0xFF, 0xBF});
  out.push_back(zt::bytes_of("foobar"));
  return out;
}

struct Encodings {
  std::string hexa, base64, base64url, base32;
};

std::vector<Encodings> PythonEncodings(const std::vector<zt::Bytes> &samples) {
  std::string program = "import base64, binascii\nfor h in [";
  for (const auto &b : samples) program.append("'").append(zt::hex(b)).append("',");
  // Python's hex is uppercased to match the component's hexa output. "-" stands for an empty
  // encoding and is turned back into an empty string after parsing.
  program +=
      "]:\n  b = bytes.fromhex(h)\n"
      "  print(binascii.hexlify(b).decode().upper() or '-', base64.b64encode(b).decode() or '-',"
      " base64.urlsafe_b64encode(b).decode() or '-', base64.b32encode(b).decode() or '-')\n";
  std::vector<Encodings> out;
  for (const std::string &line : zt::python_lines(program)) {
    std::istringstream in(line);
    Encodings e;
    in >> e.hexa >> e.base64 >> e.base64url >> e.base32;
    for (std::string *s : {&e.hexa, &e.base64, &e.base64url, &e.base32})
      if (*s == "-") s->clear();
    out.push_back(e);
  }
  return out;
}

std::string Of(const Encodings &e, TConvertType t) {
  switch (t) {
    case TConvertType::hexa: return e.hexa;
    case TConvertType::base64: return e.base64;
    case TConvertType::base64url: return e.base64url;
    // Every type other than the three named ones maps to base32. raw is never asked for here,
    // since kEncoded leaves it out.
    default: return e.base32;
  }
}

constexpr TConvertType kEncoded[] = {TConvertType::hexa, TConvertType::base64, TConvertType::base64url,
                                     TConvertType::base32};

// Each sample goes through five paths per encoded format: bytes to text, string to text, text to
// bytes, decoded length, and text back to string. The raw check expects one code unit per byte.
TEST(Convert, EveryFormatMatchesPythonBothWays) {
  const auto samples = SampleBytes();
  const auto expected = PythonEncodings(samples);
  ASSERT_EQ(expected.size(), samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const zt::Bytes &b = samples[i];
    for (TConvertType t : kEncoded) {
      TConvert c(t);
      const std::string text = Of(expected[i], t);
      EXPECT_EQ(A(c.CharToFormat(b.data(), b.size())), text) << zt::hex(b) << " type " << int(t);
      EXPECT_EQ(c.StringToFormat(c.TBytesToString(b)), U(text));
      const rtl::HeapBlock back = c.FormatToChar(U(text));
      EXPECT_EQ(HexOf(back), zt::hex(b)) << text;
      EXPECT_EQ(c.CharLength(U(text)), b.size()) << text;
      EXPECT_EQ(c.FormatToString(U(text)), c.TBytesToString(b)) << text;
    }
    TConvert raw(TConvertType::raw);
    const std::u16string chars = raw.CharToFormat(b.data(), b.size());
    EXPECT_EQ(chars, raw.TBytesToString(b));
    EXPECT_EQ(HexOf(raw.FormatToChar(chars)), zt::hex(b));
    EXPECT_EQ(raw.FormatToString(chars), chars);
  }
}

TEST(Convert, ListedEncodings) {
  const zt::Bytes b = {0x00, 0xFF, 0x10};
  EXPECT_EQ(TConvert(TConvertType::hexa).CharToFormat(b.data(), 3), u"00FF10");
  EXPECT_EQ(TConvert(TConvertType::base64).CharToFormat(b.data(), 3), u"AP8Q");
  EXPECT_EQ(TConvert(TConvertType::raw).CharToFormat(b.data(), 3), std::u16string(u"\u0000\u00FF\u0010", 3));
  // Zero bytes give empty text in every encoded format. The bad type still raises for zero bytes,
  // as the next lines show.
  for (TConvertType t : kEncoded) EXPECT_EQ(TConvert(t).CharToFormat(b.data(), 0), u"");
  ExpectVaultra([&] { TConvert(kBadType).CharToFormat(b.data(), 3); }, 0, u"Bad Type (9)");
  ExpectVaultra([&] { TConvert(kBadType).CharToFormat(b.data(), 0); }, 0, u"Bad Type (9)");
  // Only the low byte of each code unit counts.
  EXPECT_EQ(TConvert().StringToFormat(u"\u0141\u00FF"), u"41FF");
}

TEST(Convert, CharLengthFollowsThePadding) {
  struct Case {
    TConvertType type;
    const char *text;
    std::size_t length;
  };
  // The length follows from the characters, and padding is optional. "QQ" is 1 byte and "QUI" is
  // 2. Hex "ABC" is 2, the odd digit not counted. Base32 "MZXW6" has 25 bits and gives 3 whole
  // bytes. Raw and the bad type count code units.
  const Case cases[] = {
      {TConvertType::base64, "QQ==", 1},     {TConvertType::base64, "QQ", 1},       {TConvertType::base64, "QUI", 2},
      {TConvertType::base64url, "QUJD", 3},  {TConvertType::base64, "", 0},         {TConvertType::hexa, "ABC", 2},
      {TConvertType::hexa, "ABCD", 2},       {TConvertType::base32, "MY======", 1}, {TConvertType::base32, "MZXQ====", 2},
      {TConvertType::base32, "MZXW6===", 3}, {TConvertType::base32, "MZXW6YQ=", 4}, {TConvertType::base32, "MZXW6YTB", 5},
      {TConvertType::base32, "MZXW6", 3},    {TConvertType::raw, "ab c", 4},        {kBadType, "xyz", 3},
  };
  for (const Case &c : cases) EXPECT_EQ(TConvert(c.type).CharLength(U(c.text)), c.length) << c.text;
}

TEST(Convert, NormalizeFormatPadsToWholeGroups) {
  // Base64 and base64url are padded to a multiple of 4, so 5 characters get three '='. Base32 is
  // padded to a multiple of 8, while hexa and raw come back unchanged.
  EXPECT_EQ(TConvert(TConvertType::base64).NormalizeFormat(u"QQ"), u"QQ==");
  EXPECT_EQ(TConvert(TConvertType::base64url).NormalizeFormat(u"QUJDR"), u"QUJDR===");
  EXPECT_EQ(TConvert(TConvertType::base32).NormalizeFormat(u"MY"), u"MY======");
  EXPECT_EQ(TConvert(TConvertType::hexa).NormalizeFormat(u"ABC"), u"ABC");
  EXPECT_EQ(TConvert(TConvertType::raw).NormalizeFormat(u"Q"), u"Q");
}

TEST(Convert, DecodingIsSizedByWhatTheDecoderWrites) {
  struct Case {
    TConvertType type;
    const char *text;
    const char *bytes;  // hex of what is decoded
  };
  // For hexa, a lone last digit becomes the high nibble of a final byte, so "abc" decodes to AB
  // C0. FormatToString instead drops that digit.
  const Case cases[] = {
      // Padding inside the text: the decoder reads by the final run of '='
      // (two here, so three bytes), where the padding count says one.
      {TConvertType::base32, "ABC==D==", "004400"},
      {TConvertType::base32, "A=======A=======", "0000000000" "00"},
      // Characters the decoder skips do not count.
      {TConvertType::hexa, "00 ff", "00ff"},
      {TConvertType::hexa, "0-0:A,B:F F", "00abff"},
      {TConvertType::hexa, "abc", "abc0"},
      {TConvertType::hexa, "", ""},
      {TConvertType::base64, "Zm9v\r\n\r\nYmFy", "666f6f626172"},
      {TConvertType::base64, "Zm", "66"},
      {TConvertType::base64, "Z===", "64"},
      {TConvertType::base64url, "-_8=", "fbff"},
      {TConvertType::base32, " \t\r\n    ", ""},
  };
  for (const Case &c : cases) {
    const TConvert conv(c.type);
    const rtl::HeapBlock b = conv.FormatToChar(U(c.text));
    EXPECT_EQ(HexOf(b), c.bytes) << c.text;
    // The decoded block keeps a zero byte right after its content.
    EXPECT_EQ(b.data()[b.size()], 0) << c.text;
  }
  // The converters carry the real count: no stray zero byte is encoded.
  TConvert conv;
  // The space is skipped, so two bytes, 00 FF, are encoded, giving "AP8=".
  EXPECT_EQ(conv.HexaToBase64(u"00 FF"), u"AP8=");
  EXPECT_EQ(conv.Base32ToHexa(u"ABC==D=="), u"004400");
  conv.SetAType(TConvertType::base32);
  // SetAType switches the format of an existing instance. The three decoded bytes become three
  // code units, zeros included.
  EXPECT_EQ(conv.FormatToString(u"ABC==D=="), std::u16string(u"\u0000\u0044\u0000", 3));
}

TEST(Convert, InvalidTextRaisesTheDecodersCode) {
  // The decoders' codes are -18 for base64 and -19 for base32. Lowercase base32 letters are
  // rejected.
  ExpectVaultra([] { TConvert(TConvertType::base64).FormatToChar(u"Zm9|"); }, -18,
                u"error : the string is not a base64 string");
  ExpectVaultra([] { TConvert(TConvertType::base64url).FormatToChar(u"Zm9v{m9v"); }, -18);
  ExpectVaultra([] { TConvert(TConvertType::base32).FormatToChar(u"mzxw6ytb"); }, -19,
                u"error : the string is not a base32 string");
  // Blanks are dropped after padding, so the group count no longer fits.
  ExpectVaultra([] { TConvert(TConvertType::base64).FormatToChar(u"Zm9v YmFy"); }, -18);
  // An unknown type makes FormatToChar, FormatToString and the key reversal all raise "Bad Type
  // (9)" with code 0.
  for (auto op : {0, 1, 2}) {
    TConvert c(kBadType);
    ExpectVaultra(
        [&] {
          if (op == 0) c.FormatToChar(u"00");
          if (op == 1) c.FormatToString(u"00");
          if (op == 2) c.KeyRSAOpenSSLToKeyTRSAEncSign(u"00");
        },
        0, u"Bad Type (9)");
  }
}

TEST(Convert, FormatToStringReadsHexPairs) {
  TConvert c;
  EXPECT_EQ(c.FormatToString(u"414"), u"A");  // the lone last digit is dropped
  EXPECT_EQ(c.FormatToString(u"41ff"), u"A\u00FF");
  EXPECT_EQ(c.FormatToString(u""), u"");
  // Unlike FormatToChar, hexa FormatToString raises EConvertError on anything but hex digits in
  // pairs: a space, a sign, G or dotless i.
  for (const std::u16string bad : {u"4G", u"41 2", u"-1", u"+1", u"4\u0131"})
    EXPECT_THROW(c.FormatToString(bad), rtl::EConvertError);
  EXPECT_EQ(c.FormatToUnicodeString(c.UnicodeStringToFormat(u"\u00E9\u20AC")), u"\u00E9\u20AC");
  // UnicodeStringToFormat encodes the text as UTF-8 and then as hex, so é is C3A9 and € is E282AC.
  EXPECT_EQ(c.UnicodeStringToFormat(u"\u00E9\u20AC"), u"C3A9E282AC");
  EXPECT_EQ(c.StringToUnicode(u"\u00C3\u00A9"), u"\u00E9");
  // StringToUnicode reads the code units as UTF-8 bytes. A cut-short sequence such as C3 alone
  // gives U+FFFD.
  EXPECT_EQ(c.StringToUnicode(u"\u00C3"), u"\uFFFD");
}

// --------------------------------------------------------------- format to format

TEST(Convert, TwelveConvertersMatchPythonAndRestoreTheFormat) {
  using M = std::u16string (TConvert::*)(const std::u16string &);
  struct Converter {
    M method;
    TConvertType from, to;
  };
  const Converter converters[] = {
      {&TConvert::Base64ToHexa, TConvertType::base64, TConvertType::hexa},
      {&TConvert::HexaToBase64, TConvertType::hexa, TConvertType::base64},
      {&TConvert::Base64ToBase64url, TConvertType::base64, TConvertType::base64url},
      {&TConvert::Base64urlToBase64, TConvertType::base64url, TConvertType::base64},
      {&TConvert::Base64urlToHexa, TConvertType::base64url, TConvertType::hexa},
      {&TConvert::HexaToBase64url, TConvertType::hexa, TConvertType::base64url},
      {&TConvert::Base32ToHexa, TConvertType::base32, TConvertType::hexa},
      {&TConvert::HexaToBase32, TConvertType::hexa, TConvertType::base32},
      {&TConvert::Base32ToBase64url, TConvertType::base32, TConvertType::base64url},
      {&TConvert::Base64urlToBase32, TConvertType::base64url, TConvertType::base32},
      {&TConvert::Base32ToBase64, TConvertType::base32, TConvertType::base64},
      {&TConvert::Base64ToBase32, TConvertType::base64, TConvertType::base32},
  };
  const auto samples = SampleBytes();
  const auto expected = PythonEncodings(samples);
  for (const Converter &k : converters) {
    // Each converter must give the same result whatever the instance's current format is, and must
    // leave that format unchanged afterwards.
    for (TConvertType start : {TConvertType::raw, TConvertType::base32, kBadType}) {
      TConvert c(start);
      for (const Encodings &e : expected) {
        EXPECT_EQ(A((c.*k.method)(U(Of(e, k.from)))), Of(e, k.to)) << Of(e, k.from);
        EXPECT_EQ(c.AType(), start);
      }
      // Padding left off the source is added first.
      if (k.from != TConvertType::hexa) {
        std::string text = Of(expected.back(), k.from);
        if (k.from == TConvertType::base32) text = Of(expected[1], k.from);  // one byte: six '='
        const std::size_t cut = text.find('=');
        EXPECT_EQ(A((c.*k.method)(U(text.substr(0, cut)))), Of(k.from == TConvertType::base32 ? expected[1] : expected.back(), k.to));
        // An invalid source raises and still restores the format.
        ExpectVaultra([&] { (c.*k.method)(u"~~~~~~~~"); }, k.from == TConvertType::base32 ? -19 : -18);
        EXPECT_EQ(c.AType(), start);
      }
    }
  }
  TConvert c;
  EXPECT_EQ(c.Base64ToHexa(u"AP8Q"), u"00FF10");
}

// --------------------------------------------------------------- RSA key text

TEST(Convert, KeyByteOrderReversal) {
  TConvert c;
  // The hex text is read as bytes and reversed, so 01 02 AB becomes AB 02 01. Applying it twice
  // returns the input.
  EXPECT_EQ(c.KeyRSAOpenSSLToKeyTRSAEncSign(u"0102AB"), u"AB0201");
  EXPECT_EQ(c.KeyRSAOpenSSLToKeyTRSAEncSign(u"AB0201"), u"0102AB");
  EXPECT_EQ(c.KeyTRSAEncSignToKeyRSAOpenSSL(u"0a1B2c"), u"2c1B0a");  // case kept
  EXPECT_EQ(c.KeyRSAOpenSSLToKeyTRSAEncSign(u""), u"");
  // Odd length: the number 0xABC is the bytes 0A BC, reversed BC 0A.
  EXPECT_EQ(c.KeyRSAOpenSSLToKeyTRSAEncSign(u"ABC"), u"BC0A");
  EXPECT_EQ(c.KeyRSAOpenSSLToKeyTRSAEncSign(u"F"), u"0F");

  // The other formats reverse the bytes they encode, against Python.
  const std::string oracle = zt::python(
      "import base64\nb = bytes.fromhex('0102ab10ff')\nr = b[::-1]\n"
      "print(base64.b64encode(b).decode(), base64.b64encode(r).decode())\n"
      "print(base64.urlsafe_b64encode(b).decode(), base64.urlsafe_b64encode(r).decode())\n"
      "print(base64.b32encode(b).decode(), base64.b32encode(r).decode())\n");
  // Each line holds a format's encoding of the bytes and of the reversed bytes, in the order of
  // types below.
  const std::vector<std::string> lines = zt::lines(oracle);
  const TConvertType types[] = {TConvertType::base64, TConvertType::base64url, TConvertType::base32};
  for (std::size_t i = 0; i < 3; ++i) {
    TConvert k(types[i]);
    const std::string in = lines[i].substr(0, lines[i].find(' ')), out = lines[i].substr(lines[i].find(' ') + 1);
    EXPECT_EQ(A(k.KeyRSAOpenSSLToKeyTRSAEncSign(U(in))), out);
    EXPECT_EQ(A(k.KeyTRSAEncSignToKeyRSAOpenSSL(U(out))), in);
    EXPECT_EQ(k.AType(), types[i]);
  }
  // Under raw, the key reversal gives empty text.
  EXPECT_EQ(TConvert(TConvertType::raw).KeyRSAOpenSSLToKeyTRSAEncSign(u"\u0001\u0002"), u"");
}

// --------------------------------------------------------------- base58, random text, free functions

TEST(Convert, Base58) {
  TConvert c;
  // 57 is the last digit "Z". 58 gives "21". 3363 = 57·58 + 57 gives "ZZ". 3364 = 58² gives "211".
  const std::pair<std::uint64_t, const char16_t *> cases[] = {{0, u"1"}, {57, u"Z"}, {58, u"21"}, {3363, u"ZZ"}, {3364, u"211"}};
  for (const auto &[value, text] : cases) {
    EXPECT_EQ(c.Base58Encode(value), text);
    EXPECT_EQ(c.Base58Decode(text), value);
  }
  // Larger values against Python's integers, most significant digit first.
  const std::uint64_t big[] = {std::numeric_limits<std::uint64_t>::max(), 0x0123456789ABCDEFull, 1ull << 63};
  std::string program = "a = '123456789abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ'\nfor v in [";
  for (std::uint64_t v : big) program.append(std::to_string(v)).append(",");
  program += "]:\n  s = ''\n  while True:\n    s = a[v % 58] + s\n    v //= 58\n    if v == 0: break\n  print(s)\n";
  const std::vector<std::string> texts = zt::python_lines(program);
  ASSERT_EQ(texts.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(A(c.Base58Encode(big[i])), texts[i]);
    EXPECT_EQ(c.Base58Decode(U(texts[i])), big[i]);
  }
  EXPECT_EQ(c.Base58Decode(u""), 0u);
  // A character outside the alphabet is the digit -1, and sums wrap.
  EXPECT_EQ(c.Base58Decode(u"0"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(c.Base58Decode(u"2l"), 58u - 1);
}

TEST(Convert, RandomString) {
  TConvert c;
  EXPECT_EQ(c.RandomString(0), u"");
  EXPECT_EQ(c.RandomString(-5), u"");
  // The argument is a byte count and the text is in the current format. 16 bytes give 32 uppercase
  // hex digits. With base64 below, 4 bytes give 8 characters. Zero or below gives empty text.
  const std::u16string a = c.RandomString(16), b = c.RandomString(16);
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  for (char16_t ch : a) EXPECT_TRUE((ch >= u'0' && ch <= u'9') || (ch >= u'A' && ch <= u'F'));
  c.SetAType(TConvertType::base64);
  EXPECT_EQ(c.RandomString(4).size(), 8u);
}

TEST(Convert, ShortStringToString) {
  const std::uint8_t bytes[] = {'a', 0, 0x80, 0xE9, 0x9F, 'z'};
  // Bytes map through the code page, so 80 becomes €, E9 becomes é and 9F becomes Ÿ. The zero byte
  // is kept, and the length 5 stops before 'z'.
  EXPECT_EQ(zarn::ShortStringToString(bytes, 5), std::u16string(u"a\u0000\u20AC\u00E9\u0178", 5));
  EXPECT_EQ(zarn::ShortStringToString(bytes, 0), u"");
}

TEST(Convert, StringToPByteStaysInsideTheBuffer) {
  // The last byte, EE, is a guard that must survive because the size passed is 5.
  std::uint8_t out[6] = {'x', 'x', 'x', 'x', 'x', 0xEE};
  // Units of 255 and above are left alone; nothing past the given size.
  zarn::StringToPByte(u"a\u00FFb\u0100cdefgh", out, 5);
  EXPECT_EQ(zt::hex(out, 6), "61786278" "63ee");
  zarn::StringToPByte(u"", out, 5);
  // Empty text writes nothing, so the buffer from the previous call is unchanged.
  EXPECT_EQ(zt::hex(out, 6), "6178627863ee");
}

TEST(Convert, ComponentBasics) {
  TConvert owner;
  auto *owned = new TConvert(&owner);
  EXPECT_EQ(owned->AType(), TConvertType::hexa);
  EXPECT_EQ(TConvert().AType(), TConvertType::hexa);
  EXPECT_EQ(TConvert(TConvertType::base32).AType(), TConvertType::base32);
  // The property lookup ignores case ("atype"), and its default of 1 is hexa.
  const rtl::TPropInfo *p = owner.FindProperty("atype");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Default, 1);
  // 3 sets base32 through the published property.
  owner.SetPropValue("AType", std::int64_t{3});
  EXPECT_EQ(owner.AType(), TConvertType::base32);
  owner.SetPropValue("AType", std::int64_t{200});  // no check, as the field has none
  EXPECT_EQ(static_cast<int>(owner.AType()), 200);
  EXPECT_EQ(std::get<std::u16string>(owner.GetPropValue("Version")), u"4.2.6.1");
  EXPECT_EQ(owner.ClassName(), "TConvert");
}

}  // namespace
