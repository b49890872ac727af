// The two PBKDF2 components through their text handling: the current one
// against hashlib.pbkdf2_hmac and the SHAKE128 model, the older one against
// its Python model; their setters and refusals.
#include "components/KdfObj.h"

#include "component_test_util.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using ct::A;
using ct::ExpectProperties;
using ct::ExpectVaultra;
using zarn::TConvertType;
using zarn::THashFunction;
using zarn::TPBKDF2KeyDerivation;
using zarn::TPBKDF2KeyDerivationOLD;
using zarn::TUnicode;

// ExpectVaultra matches these texts with code 0.
const std::u16string kNotMultiple = u"The PBKDF2 output length must be a multiple of 8!";
const std::u16string kTooShort = u"The PBKDF2 output length must be minimum 8!";
const std::u16string kNegativeCounter = u"The PBKDF2 counter must be minimum 0!";
const std::u16string kSha2Sizes = u"With SHA2, the PBKDF2 hashSizeBits parameters should be 256 or 512";
const std::u16string kSha3Sizes = u"With SHA3, the PBKDF2 hashSizeBits parameters should be a multiple of 8!";

// The script file is executed before the body, so names it defines can be used by the body. The
// result has one entry per printed line, and the callers match these entries by index.
std::vector<std::string> KdfOracle(const std::string &body) {
  return ct::Oracle("import sys\nexec(open(sys.argv[1]).read())\n" + body, {ZC_TEST_DATA_DIR "/pbkdf2_oracle.py"});
}

// --------------------------------------------------------------- the older PBKDF2

TEST(PBKDF2KeyDerivationOLD, ConstructorsAndPublishedProperties) {
  // The older component has these defaults: 128 output bits, 10000 iterations, an empty salt, hexa
  // and yesUni. They are the same whether the component is built alone or under an owner.
  TPBKDF2KeyDerivationOLD owner;
  auto *owned = new TPBKDF2KeyDerivationOLD(&owner);
  EXPECT_EQ(owner.ComponentCount(), 1);
  for (const TPBKDF2KeyDerivationOLD *k :
       {static_cast<const TPBKDF2KeyDerivationOLD *>(&owner), static_cast<const TPBKDF2KeyDerivationOLD *>(owned)}) {
    EXPECT_EQ(k->outputSizeBits(), 128);
    EXPECT_EQ(k->counter(), 10000);
    EXPECT_EQ(k->StringSalt(), u"");
    EXPECT_EQ(k->outputFormat(), TConvertType::hexa);
    EXPECT_EQ(k->Unicode(), TUnicode::yesUni);
  }
  // The arguments are, in order: output bits, salt, counter, format and Unicode mode.
  const TPBKDF2KeyDerivationOLD five(256, u"salt", 3, TConvertType::base32, TUnicode::noUni);
  EXPECT_EQ(five.outputSizeBits(), 256);
  EXPECT_EQ(five.StringSalt(), u"salt");
  EXPECT_EQ(five.counter(), 3);
  EXPECT_EQ(five.outputFormat(), TConvertType::base32);
  EXPECT_EQ(five.Unicode(), TUnicode::noUni);
  // No property of this class declares a default.
  ExpectProperties(owner, {{"outputSizeBits", rtl::TTypeKind::tkInteger, std::nullopt},
                           {"StringSalt", rtl::TTypeKind::tkUString, std::nullopt},
                           {"counter", rtl::TTypeKind::tkInteger, std::nullopt},
                           {"outputFormat", rtl::TTypeKind::tkEnumeration, std::nullopt},
                           {"Unicode", rtl::TTypeKind::tkEnumeration, std::nullopt},
                           {"Version", rtl::TTypeKind::tkUString, std::nullopt}});
  EXPECT_EQ(owner.ClassName(), "TPBKDF2KeyDerivationOLD");

  // The output-size setter refuses sizes that are not multiples of 8 and keeps the old value of
  // 128. The counter setter accepts negatives; GenerateKey refuses them later. The constructor
  // runs the same size check.
  TPBKDF2KeyDerivationOLD k;
  ExpectVaultra([&] { k.SetOutputSizeBits(100); }, 0, kNotMultiple);
  EXPECT_EQ(k.outputSizeBits(), 128);
  k.SetCounter(-3);  // no check
  EXPECT_EQ(k.counter(), -3);
  ExpectVaultra([] { TPBKDF2KeyDerivationOLD(12, u"", 1, TConvertType::hexa, TUnicode::yesUni); }, 0, kNotMultiple);
}

// Each case gives, as Python expressions, the passphrase bytes and the 60-byte salt that the model
// must receive. All cases run in one script, and each case prints one line.
TEST(PBKDF2KeyDerivationOLD, GenerateKeyMatchesTheModelThroughTheTextHandling) {
  struct Case {
    std::u16string pass, salt;
    TUnicode uni;
    TConvertType format;
    std::int32_t counter, bits;
    std::string pyPass, pySalt60;
  };
  const std::u16string s70 = u"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!?*+-=<>";
  const Case cases[] = {
      // A 70-character salt is cut at 60; a 3-character salt is padded with 57 zeros.
      {u"password", s70, TUnicode::yesUni, TConvertType::hexa, 2, 512, "b'password'", "b'" + A(s70.substr(0, 60)) + "'"},
      {u"password", u"abc", TUnicode::yesUni, TConvertType::base64, 3, 1024, "b'password'", "b'abc'.ljust(60, b'\\0')"},
      // The salt takes the low byte of each code unit: U+0141 is 41, U+20AC AC.
      {u"p\u00E9", u"\u0141\u20AC", TUnicode::yesUni, TConvertType::base32, 1, 200, "'p\u00E9'.encode()",
       "b'\\x41\\xac'.ljust(60, b'\\0')"},
      {u"p\u00E9\u20AC", u"s", TUnicode::noUni, TConvertType::base64url, 2, 520, "b'p\\xe9\\x80'",
       "b's'.ljust(60, b'\\0')"},
      // The passphrase ends at its first zero byte; the empty one is the empty string.
      {std::u16string(u"ab\0cd", 5), u"s", TUnicode::yesUni, TConvertType::raw, 2, 64, "b'ab'", "b's'.ljust(60, b'\\0')"},
      {u"", u"", TUnicode::yesUni, TConvertType::hexa, 2, 128, "b''", "bytes(60)"},
      // A counter of 0 gives zero bytes.
      {u"x", u"s", TUnicode::yesUni, TConvertType::hexa, 0, 96, "b'x'", "b's'.ljust(60, b'\\0')"},
  };
  // The format goes to enc as its enumeration number, so the printed text uses the same encoding
  // as the component's output.
  std::string body;
  for (const Case &c : cases)
    body += "print(enc(pbkdf2_old(" + c.pyPass + ", " + c.pySalt60 + ", " + std::to_string(c.counter) + ", " +
            std::to_string(c.bits) + "), " + std::to_string(static_cast<int>(c.format)) + "))\n";
  const auto expected = KdfOracle(body);
  ASSERT_EQ(expected.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    TPBKDF2KeyDerivationOLD k(c.bits, c.salt, c.counter, c.format, c.uni);
    // For raw output, Printed is told so, because the result is not text in a format.
    EXPECT_EQ(ct::Printed(k.GenerateKey(c.pass), c.format == TConvertType::raw), expected[i]) << i;
  }
  // The last case uses a counter of 0, which gives zero bytes: 96 bits are 12 bytes, which print
  // as 24 hex zeros.
  EXPECT_EQ(expected.back(), "000000000000000000000000");
}

// With default settings the empty salt becomes 60 zero bytes, with 10000 iterations and 128 bits.
// Format number 1 is hexa, the default.
TEST(PBKDF2KeyDerivationOLD, DefaultsDeriveWithAnAllZeroSalt) {
  const auto expected = KdfOracle("print(enc(pbkdf2_old(b'pw', bytes(60), 10000, 128), 1))\n");
  EXPECT_EQ(A(TPBKDF2KeyDerivationOLD().GenerateKey(u"pw")), expected.at(0));
}

// Zero and negative sizes are multiples of 8, so the setter takes them. GenerateKey is the step
// that refuses them. A format outside the enumeration fails in conversion, and the message names
// its number.
TEST(PBKDF2KeyDerivationOLD, SizesOfZeroOrBelowAreRefused) {
  for (std::int32_t bits : {0, -8, -1024}) {
    TPBKDF2KeyDerivationOLD k;
    k.SetOutputSizeBits(bits);
    ExpectVaultra([&] { k.GenerateKey(u"pw"); }, 0, kTooShort);
  }
  TPBKDF2KeyDerivationOLD k;
  k.SetOutputFormat(static_cast<TConvertType>(6));
  k.SetCounter(1);
  ExpectVaultra([&] { k.GenerateKey(u"pw"); }, 0, u"Bad Type (6)");
}

// --------------------------------------------------------------- PBKDF2

TEST(PBKDF2KeyDerivation, ConstructorsAndPublishedProperties) {
  // The current component adds the hash family (hsha2) and the hash size (256) to the older
  // defaults.
  TPBKDF2KeyDerivation owner;
  auto *owned = new TPBKDF2KeyDerivation(&owner);
  EXPECT_EQ(owner.ComponentCount(), 1);
  for (const TPBKDF2KeyDerivation *k :
       {static_cast<const TPBKDF2KeyDerivation *>(&owner), static_cast<const TPBKDF2KeyDerivation *>(owned)}) {
    EXPECT_EQ(k->outputSizeBits(), 128);
    EXPECT_EQ(k->salt(), u"");
    EXPECT_EQ(k->counter(), 10000);
    EXPECT_EQ(k->hashFunction(), THashFunction::hsha2);
    EXPECT_EQ(k->hashSizeBits(), 256);
    EXPECT_EQ(k->outputFormat(), TConvertType::hexa);
    EXPECT_EQ(k->Unicode(), TUnicode::yesUni);
  }
  // The arguments are, in order: output bits, salt, counter, format, Unicode mode, hash family and
  // hash bits. 1000 passes because SHA-3 takes any multiple of 8.
  const TPBKDF2KeyDerivation seven(512, u"salt", 5, TConvertType::base64, TUnicode::noUni, THashFunction::hsha3, 1000);
  EXPECT_EQ(seven.outputSizeBits(), 512);
  EXPECT_EQ(seven.salt(), u"salt");
  EXPECT_EQ(seven.counter(), 5);
  EXPECT_EQ(seven.outputFormat(), TConvertType::base64);
  EXPECT_EQ(seven.Unicode(), TUnicode::noUni);
  EXPECT_EQ(seven.hashFunction(), THashFunction::hsha3);
  EXPECT_EQ(seven.hashSizeBits(), 1000);
  // Enumeration defaults are given as their ordinal values: hsha2 is 0, hexa is 1 and yesUni is 1.
  // Salt and Version declare no default, unlike the older class, where no property declares one.
  ExpectProperties(owner, {{"outputSizeBits", rtl::TTypeKind::tkInteger, 128},
                           {"salt", rtl::TTypeKind::tkUString, std::nullopt},
                           {"counter", rtl::TTypeKind::tkInteger, 10000},
                           {"hashFunction", rtl::TTypeKind::tkEnumeration, 0},
                           {"hashSizeBits", rtl::TTypeKind::tkInteger, 256},
                           {"outputFormat", rtl::TTypeKind::tkEnumeration, 1},
                           {"Unicode", rtl::TTypeKind::tkEnumeration, 1},
                           {"Version", rtl::TTypeKind::tkUString, std::nullopt}});
  EXPECT_EQ(owner.ClassName(), "TPBKDF2KeyDerivation");
}

// The hash size is checked only against the family in force when the setter is called. SHA-2
// accepts only 256 or 512, while SHA-3 accepts any multiple of 8. A refused size leaves the old
// one in place.
TEST(PBKDF2KeyDerivation, HashSizeIsCheckedAgainstTheFamilyInForce) {
  TPBKDF2KeyDerivation k;
  ExpectVaultra([&] { k.SetHashSizeBits(384); }, 0, kSha2Sizes);  // SHA-384 is not offered here
  ExpectVaultra([&] { k.SetPropValue("hashSizeBits", std::int64_t{224}); }, 0, kSha2Sizes);
  EXPECT_EQ(k.hashSizeBits(), 256);
  k.SetHashSizeBits(512);
  k.SetHashFunction(THashFunction::hsha3);
  k.SetHashSizeBits(384);
  k.SetHashSizeBits(1000);
  ExpectVaultra([&] { k.SetHashSizeBits(1001); }, 0, kSha3Sizes);
  EXPECT_EQ(k.hashSizeBits(), 1000);
  // Switching the family does not check the size again, so 1000 stays set under SHA-2.
  k.SetHashFunction(THashFunction::hsha2);  // not checked again
  EXPECT_EQ(k.hashSizeBits(), 1000);
  ExpectVaultra([&] { k.SetOutputSizeBits(130); }, 0, kNotMultiple);
  EXPECT_EQ(k.outputSizeBits(), 128);
  // Constructors check the hash size against the family they were given. They also check the
  // output size, so 4 bits is refused.
  ExpectVaultra([] { TPBKDF2KeyDerivation(128, u"", 1, TConvertType::hexa, TUnicode::yesUni, THashFunction::hsha2, 384); },
                0, kSha2Sizes);
  ExpectVaultra([] { TPBKDF2KeyDerivation(128, u"", 1, TConvertType::hexa, TUnicode::yesUni, THashFunction::hsha3, 12); },
                0, kSha3Sizes);
  ExpectVaultra([] { TPBKDF2KeyDerivation(4, u"", 1, TConvertType::hexa, TUnicode::yesUni, THashFunction::hsha2, 256); },
                0, kNotMultiple);
}

// The key length is the output bits divided by 8: 520 bits give 65 bytes. Under yesUni, passphrase
// and salt reach the function as UTF-8, matching encode(). Under noUni they reach it as the single
// bytes shown in each Python expression.
TEST(PBKDF2KeyDerivation, GenerateKeyMatchesHashlibThroughTheTextHandling) {
  struct Case {
    THashFunction h;
    std::int32_t hashBits, bits, counter;
    std::u16string pass, salt;
    TUnicode uni;
    TConvertType format;
    std::string py;  // the expected key as Python
  };
  const Case cases[] = {
      {THashFunction::hsha2, 256, 256, 1000, u"password", u"salt", TUnicode::yesUni, TConvertType::hexa,
       "hashlib.pbkdf2_hmac('sha256', b'password', b'salt', 1000, 32)"},
      // Empty texts are the single byte 00, passphrase and salt alike.
      {THashFunction::hsha2, 512, 520, 2, u"", u"", TUnicode::yesUni, TConvertType::base64,
       "hashlib.pbkdf2_hmac('sha512', b'\\x00', b'\\x00', 2, 65)"},
      {THashFunction::hsha2, 256, 128, 3, u"p\u00E9", u"s\u20AC", TUnicode::yesUni, TConvertType::base32,
       "hashlib.pbkdf2_hmac('sha256', 'p\u00E9'.encode(), 's\u20AC'.encode(), 3, 16)"},
      {THashFunction::hsha2, 256, 128, 3, u"p\u00E9", u"s\u20AC", TUnicode::noUni, TConvertType::base64url,
       "hashlib.pbkdf2_hmac('sha256', b'p\\xe9', b's\\x80', 3, 16)"},
      {THashFunction::hsha3, 256, 384, 4, u"pw", u"salt", TUnicode::yesUni, TConvertType::raw,
       "hashlib.pbkdf2_hmac('sha3_256', b'pw', b'salt', 4, 48)"},
      {THashFunction::hsha3, 384, 256, 2, u"pw", u"salt", TUnicode::yesUni, TConvertType::hexa,
       "hashlib.pbkdf2_hmac('sha3_384', b'pw', b'salt', 2, 32)"},
      // Other SHA-3 sizes: the SHAKE128 HMAC.
      {THashFunction::hsha3, 1000, 2048, 2, u"pw", u"salt", TUnicode::yesUni, TConvertType::hexa,
       "pbkdf2_shake(b'pw', b'salt', 2, 1000, 256)"},
      {THashFunction::hsha3, 128, 256, 0, u"pw", u"salt", TUnicode::yesUni, TConvertType::hexa,
       "pbkdf2_shake(b'pw', b'salt', 1, 128, 32)"},
  };
  // The format is again passed to enc by its enumeration number.
  std::string body;
  for (const Case &c : cases)
    body += "print(enc(" + c.py + ", " + std::to_string(static_cast<int>(c.format)) + "))\n";
  const auto expected = KdfOracle(body);
  ASSERT_EQ(expected.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    // The test uses the seven-argument constructor, with the hash size applied under the case's
    // family.
    TPBKDF2KeyDerivation k(c.bits, c.salt, c.counter, c.format, c.uni, c.h, c.hashBits);
    EXPECT_EQ(ct::Printed(k.GenerateKey(c.pass), c.format == TConvertType::raw), expected[i]) << i;
  }
}

// The size 384 is accepted while the family is SHA-3. Switching to SHA-2 afterwards is not
// checked, so derivation uses HMAC-SHA-384.
TEST(PBKDF2KeyDerivation, SizesTheSettersLetThroughAndUnknownFamilies) {
  // SHA-384 reached by switching the family after the size: the standard
  // HMAC-SHA-384.
  TPBKDF2KeyDerivation k(256, u"salt", 2, TConvertType::hexa, TUnicode::yesUni, THashFunction::hsha3, 384);
  k.SetHashFunction(THashFunction::hsha2);
  EXPECT_EQ(A(k.GenerateKey(u"pw")),
            ct::Oracle("print(enc(hashlib.pbkdf2_hmac('sha384', b'pw', b'salt', 2, 32), 1))").at(0));
  // A SHA-3 size the setter accepts but no PRF gives, and a SHA-2 size left
  // from the other family.
  k.SetHashFunction(THashFunction::hsha3);
  // Sizes of 0 or below are multiples of 8 and pass the SHA-3 setter. Derivation then fails with
  // code -1004. Setting 1000 under SHA-3 and then moving to SHA-2 fails with -104 instead.
  k.SetHashSizeBits(0);
  ExpectVaultra([&] { k.GenerateKey(u"pw"); }, -1004);
  k.SetHashSizeBits(-64);
  ExpectVaultra([&] { k.GenerateKey(u"pw"); }, -1004);
  k.SetHashSizeBits(1000);
  k.SetHashFunction(THashFunction::hsha2);
  ExpectVaultra([&] { k.GenerateKey(u"pw"); }, -104);
  // A family outside the enumeration.
  k.SetPropValue("hashFunction", std::int64_t{2});
  k.SetHashSizeBits(7);  // nothing to check it against
  ExpectVaultra([&] { k.GenerateKey(u"pw"); }, -1104);
  k.SetHashSizeBits(256);
  ExpectVaultra([&] { k.GenerateKey(u"pw"); }, -1104, u"error : In pbkdf2, the hash function should be sha2 or sha3!");
  // Output sizes of 0 or below.
  for (std::int32_t bits : {0, -8}) {
    TPBKDF2KeyDerivation z;
    z.SetOutputSizeBits(bits);
    ExpectVaultra([&] { z.GenerateKey(u"pw"); }, 0, kTooShort);
  }
}

// The functions count iterations in 32 unsigned bits: a negative counter
// is refused before it can become some four billion iterations, by both
// components, after the output-length check; 0 still derives.
TEST(PBKDF2KeyDerivation, NegativeCountersAreRefused) {
  // The refused counter is still stored as it was set. Setting an output size of 0 changes the
  // error to kTooShort, which shows that the output-length check runs before the counter check.
  for (std::int32_t counter : {-1, -10000, std::numeric_limits<std::int32_t>::min()}) {
    SCOPED_TRACE(counter);
    TPBKDF2KeyDerivationOLD old;
    old.SetCounter(counter);
    ExpectVaultra([&] { old.GenerateKey(u"pw"); }, 0, kNegativeCounter);
    EXPECT_EQ(old.counter(), counter);
    TPBKDF2KeyDerivation k;
    k.SetCounter(counter);
    ExpectVaultra([&] { k.GenerateKey(u"pw"); }, 0, kNegativeCounter);
    k.SetOutputSizeBits(0);
    ExpectVaultra([&] { k.GenerateKey(u"pw"); }, 0, kTooShort);
  }
  // Under the older component, counter 0 gives 64 bits of zeros, which is 16 hex digits. The
  // current component treats 0 like 1, matching the pbkdf2_shake model case that was called with
  // one iteration.
  TPBKDF2KeyDerivationOLD old(64, u"s", 0, TConvertType::hexa, TUnicode::yesUni);
  EXPECT_EQ(old.GenerateKey(u"pw"), u"0000000000000000");
  TPBKDF2KeyDerivation zero(256, u"s", 0, TConvertType::hexa, TUnicode::yesUni, THashFunction::hsha2, 256);
  TPBKDF2KeyDerivation one(256, u"s", 1, TConvertType::hexa, TUnicode::yesUni, THashFunction::hsha2, 256);
  EXPECT_EQ(zero.GenerateKey(u"pw"), one.GenerateKey(u"pw"));
}

}  // namespace
