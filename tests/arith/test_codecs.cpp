#include "arith/codecs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/testutil.h"

namespace {

using Encoder = int32_t (*)(const uint8_t *, uint32_t, char *);
using Decoder = int32_t (*)(const char *, uint8_t *);

struct Codec {
  const char *name;
  Encoder encode;
  Decoder decode;
  std::size_t group_bytes, group_chars;  // hex: 1 byte -> 2 characters
  std::size_t encoded_size(std::size_t n) const { return (n + group_bytes - 1) / group_bytes * group_chars; }
};

const Codec kHex{"hex", CharToHexa, HexaToChar, 1, 2};
const Codec kBase32{"base32", CharToBase32, Base32ToChar, 5, 8};
const Codec kBase64{"base64", CharToBase64, Base64ToChar, 3, 4};
const Codec kBase64url{"base64url", CharToBase64url, Base64urlToChar, 3, 4};

constexpr char kTextGuard = '#';
constexpr uint8_t kByteGuard = 0xA5;

// Encodes into a guarded buffer: the codec must write exactly the encoded
// size, with no terminating NUL.
std::string encode(const Codec &c, const zt::Bytes &in) {
  const std::size_t n = c.encoded_size(in.size());
  std::string out(n + 8, kTextGuard);
  EXPECT_EQ(0, c.encode(in.data(), static_cast<uint32_t>(in.size()), out.data())) << c.name;
  EXPECT_EQ(std::string(8, kTextGuard), out.substr(n)) << c.name << " wrote past its output";
  return out.substr(0, n);
}

// Decodes into a guarded buffer and checks that exactly `expected` is written.
void expect_decodes(const Codec &c, const std::string &text, const zt::Bytes &expected) {
  zt::Bytes out(text.size() + 8, kByteGuard);
  ASSERT_EQ(0, c.decode(text.c_str(), out.data())) << c.name << " \"" << text << "\"";
  EXPECT_EQ(zt::hex(expected), zt::hex(out.data(), expected.size())) << c.name << " \"" << text << "\"";
  for (std::size_t i = expected.size(); i < out.size(); ++i)
    ASSERT_EQ(kByteGuard, out[i]) << c.name << " \"" << text << "\" wrote byte " << i;
}

void expect_rejects(const Codec &c, const std::string &text, int32_t code) {
  zt::Bytes out(text.size() + 8, kByteGuard);
  EXPECT_EQ(code, c.decode(text.c_str(), out.data())) << c.name << " \"" << text << "\"";
  EXPECT_EQ(zt::Bytes(out.size(), kByteGuard), out) << c.name << " \"" << text << "\" touched its output";
}

// RFC 4648, section 10.
TEST(Codecs, RfcTestVectorsBothWays) {
  struct Row {
    const char *in, *b16, *b32, *b64;
  };
  const Row rows[] = {
      {"f", "66", "MY======", "Zg=="},
      {"fo", "666F", "MZXQ====", "Zm8="},
      {"foo", "666F6F", "MZXW6===", "Zm9v"},
      {"foob", "666F6F62", "MZXW6YQ=", "Zm9vYg=="},
      {"fooba", "666F6F6261", "MZXW6YTB", "Zm9vYmE="},
      {"foobar", "666F6F626172", "MZXW6YTBOI======", "Zm9vYmFy"},
  };
  for (const Row &r : rows) {
    const zt::Bytes in = zt::bytes_of(r.in);
    EXPECT_EQ(r.b16, encode(kHex, in));
    EXPECT_EQ(r.b32, encode(kBase32, in));
    EXPECT_EQ(r.b64, encode(kBase64, in));
    EXPECT_EQ(r.b64, encode(kBase64url, in));
    expect_decodes(kHex, r.b16, in);
    expect_decodes(kBase32, r.b32, in);
    expect_decodes(kBase64, r.b64, in);
    expect_decodes(kBase64url, r.b64, in);
  }
}

TEST(Codecs, UrlAlphabetDiffersOnlyIn62And63) {
  const zt::Bytes in = {0xFB, 0xFF};
  EXPECT_EQ("+/8=", encode(kBase64, in));
  EXPECT_EQ("-_8=", encode(kBase64url, in));
  expect_decodes(kBase64url, "-_8=", in);
  expect_decodes(kBase64, "+/8=", in);
  const zt::Bytes all = {0x00, 0xAB, 0xFF};
  EXPECT_EQ("00ABFF", encode(kHex, all));
}

// Random inputs against Python's base64 and binascii modules, in both
// directions; the MIME form (a line break every 76 characters) checks that
// decoders strip line breaks before measuring the text.
TEST(Codecs, AgreeWithPythonOnRandomInputs) {
  std::mt19937 rng(20240611);
  std::vector<zt::Bytes> inputs;
  for (std::size_t n = 0; n <= 40; ++n) inputs.emplace_back(n);
  for (std::size_t n : {255, 1000, 4099}) inputs.emplace_back(n);
  std::ostringstream program;
  program << "import base64\nins = [";
  for (auto &in : inputs) {
    for (auto &b : in) b = static_cast<uint8_t>(rng());
    program << "'" << zt::hex(in) << "',";
  }
  program << "]\n"
             "for h in ins:\n"
             "    b = bytes.fromhex(h)\n"
             "    print('|'.join([b.hex().upper(), base64.b32encode(b).decode(), base64.b64encode(b).decode(),\n"
             "                    base64.urlsafe_b64encode(b).decode(), base64.encodebytes(b).decode().replace('\\n', '\\\\r\\\\n')]))\n";
  std::istringstream lines(zt::python(program.str()));
  for (const auto &in : inputs) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string s; std::getline(fields, s, '|');) f.push_back(s);
    f.resize(5);
    EXPECT_EQ(f[0], encode(kHex, in)) << in.size();
    EXPECT_EQ(f[1], encode(kBase32, in)) << in.size();
    EXPECT_EQ(f[2], encode(kBase64, in)) << in.size();
    EXPECT_EQ(f[3], encode(kBase64url, in)) << in.size();
    expect_decodes(kHex, f[0], in);
    expect_decodes(kBase32, f[1], in);
    expect_decodes(kBase64, f[2], in);
    expect_decodes(kBase64url, f[3], in);
    std::string mime;  // "\r\n" typed as escapes above, turned into bytes here
    for (std::size_t i = 0; i < f[4].size(); ++i) {
      if (f[4].compare(i, 4, "\\r\\n") == 0) {
        mime += "\r\n";
        i += 3;
      } else {
        mime += f[4][i];
      }
    }
    expect_decodes(kBase64, mime, in);
  }
}

TEST(Codecs, EmptyInputWritesNothing) {
  char text[4] = {kTextGuard, kTextGuard, kTextGuard, kTextGuard};
  for (const Codec *c : {&kHex, &kBase32, &kBase64, &kBase64url}) {
    EXPECT_EQ(0, c->encode(nullptr, 0, text)) << c->name;
    EXPECT_EQ(0, c->encode(nullptr, 0, nullptr)) << c->name;
    for (const char *blank : {"", " ", " \t\r\n  ", "!\x80\xff"}) expect_decodes(*c, blank, {});
  }
  EXPECT_EQ(std::string(4, kTextGuard), std::string(text, 4));
}

// Sizes are computed in 64 bits: a length whose encoded size passes 2^32 - 1
// is refused before a byte of input is read (a 32-bit computation would
// wrap to a small size and read far past the one-byte input).
TEST(Codecs, EncodedSizeBeyond32BitsIsRefused) {
  const uint8_t one = 0x42;
  char out[4] = {kTextGuard, kTextGuard, kTextGuard, kTextGuard};
  EXPECT_EQ(-2, CharToHexa(&one, 0x80000000u, out));
  EXPECT_EQ(-2, CharToBase32(&one, 2684354556u, out));  // 8 * 536870912 = 2^32
  EXPECT_EQ(-2, CharToBase32(&one, 0xFFFFFFFFu, out));
  EXPECT_EQ(-2, CharToBase64(&one, 3221225470u, out));  // 4 * 2^30 = 2^32
  EXPECT_EQ(-2, CharToBase64url(&one, 0xFFFFFFFFu, out));
  EXPECT_EQ(std::string(4, kTextGuard), std::string(out, 4));
}

// Decoders are lenient: bytes up to 0x21 and from 0x80 are dropped, and a
// character that is not in the alphabet but not above its last letter
// decodes as 0 (the same as 'A'). Each row gives a strict text that must
// decode identically.
TEST(Codecs, LenientDecodingMatchesAStrictText) {
  struct Row {
    const Codec *codec;
    std::string lenient, strict;
  };
  const Row rows[] = {
      {&kBase64, "Zm9v\r\nYmFy", "Zm9vYmFy"},
      {&kBase64, "Z m9vY\tmFyZ\n m9v", "Zm9vYmFyZm9v"},  // breaks inside groups
      {&kBase64, " Zm!9\tv\x80\xC3\xA9", "Zm9v"},  // '!' and bytes from 0x80 dropped
      {&kBase64, "Zm\"v", "ZmAv"},                  // '"' (0x22) kept, decodes as 0
      {&kBase64, "Zm-v", "ZmAv"},
      {&kBase64, "Zm_v", "ZmAv"},
      {&kBase64, "Zg==Zg==", "ZgAAZg=="},  // '=' inside the text decodes as 0
      {&kBase64, "Zm9v====", "Zm9vAA=="},  // two or more '=' remove two bytes
      {&kBase64url, "Zm+v", "ZmAv"},
      {&kBase64url, "Zm/v", "ZmAv"},
      {&kBase32, "MZXW6Y1B", "MZXW6YAB"},
      {&kBase32, "MZXW6Y8=", "MZXW6YA="},
      {&kBase32, "MZXW6Y==", "MZXW6==="},     // two '=' remove two bytes like three
      {&kBase32, "MZXW6a==", "MZXW6==="},     // a byte under the padding is not decoded
      {&kBase32, "MZX=====", "MY======"},     // five or more remove four
      {&kBase32, "MZXW6YTB========", "MZXW6YTBAA======"},
      {&kHex, "0-0:A,B:F F", "00ABFF"},
      {&kHex, "00 AB ff", "00ABFF"},
      {&kHex, "00abFF", "00ABFF"},
      {&kHex, "A\nBC", "ABC0"},  // an odd last digit is the high nibble
  };
  std::ostringstream program;
  program << "import base64\n";
  for (const Row &r : rows) {
    const char *fn = r.codec == &kHex       ? "bytes.fromhex"
                     : r.codec == &kBase32  ? "base64.b32decode"
                     : r.codec == &kBase64  ? "base64.b64decode"
                                            : "base64.urlsafe_b64decode";
    program << "print(" << fn << "('" << r.strict << "').hex())\n";
  }
  std::istringstream lines(zt::python(program.str()));
  for (const Row &r : rows) {
    std::string strict;
    ASSERT_TRUE(std::getline(lines, strict));
    expect_decodes(*r.codec, r.lenient, zt::unhex(strict));
  }
}

// Errors leave the output untouched, also when the bad character only shows
// in a later group.
TEST(Codecs, MalformedTextIsRejected) {
  struct Row {
    const Codec *codec;
    std::string text;
    int32_t code;
  };
  const Row rows[] = {
      {&kBase64, "Zm9", -18},         {&kBase64, "Zm9vY", -18},      {&kBase64, "Zm9|", -18},
      {&kBase64, "{m9v", -18},        {&kBase64, "Zm9\x7f", -18},    {&kBase64, "Zm9vZm9|", -18},
      {&kBase64, "Z|==", -18},        {&kBase64url, "Zm9~", -18},    {&kBase64url, "Zm9v Zm9", -18},
      {&kBase32, "mzxw6ytb", -19},    {&kBase32, "MZXW6YT", -19},    {&kBase32, "MZXW6YT[", -19},
      {&kBase32, "MZXW6YTBMZXW6YTb", -19}, {&kBase32, "MZXW6Y|=", -19},
  };
  for (const Row &r : rows) expect_rejects(*r.codec, r.text, r.code);
}

TEST(Codecs, HexDecoderNeverFails) {
  expect_decodes(kHex, "xyz!", {});
  expect_decodes(kHex, "ABC", {0xAB, 0xC0});
}

TEST(FormatBeforeConvert, KeepsBytesAbove0x21AndZeroesTheRest) {
  const std::string in = " Zm9v\r\n!\"\xC3\xA9~\x7f";
  // No NUL anywhere in the output block: the function must not measure it.
  std::vector<char> res(in.size() + 1, 'x');
  ASSERT_EQ(0, FormatBeforeConvert(in.c_str(), res.data()));
  std::string expected = "Zm9v\"~\x7f";
  expected.resize(in.size() + 1, '\0');
  EXPECT_EQ(expected, std::string(res.data(), res.size()));

  std::string same = "a b\tc";  // in place
  ASSERT_EQ(0, FormatBeforeConvert(same.data(), same.data()));
  EXPECT_STREQ("abc", same.c_str());

  char one = 'x';
  ASSERT_EQ(0, FormatBeforeConvert("", &one));
  EXPECT_EQ('\0', one);
}

}  // namespace
