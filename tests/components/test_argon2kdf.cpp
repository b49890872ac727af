// The Argon2 key-derivation component against libargon2 (Argon2d, one lane)
// through its text handling: passphrase by Unicode, salt one byte per code
// unit, the missing salt, and its setters.
#include "components/KdfObj.h"

#include "component_test_util.h"
#include "hash/argon2d.h"

#include <argon2.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using ct::ExpectVaultra;
using zarn::TArgon2KeyDerivation;
using zarn::TConvertType;
using zarn::TUnicode;

// Computes the expected tag directly with libargon2's argon2d_hash_raw, with the lane count fixed
// at 1. A nonzero return code fails the running test with libargon2's message, but the buffer is
// still returned, so later comparisons fail as well.
zt::Bytes Libargon2(std::uint32_t t, std::uint32_t m, const zt::Bytes &pwd, const zt::Bytes &salt, std::size_t n) {
  zt::Bytes tag(n);
  const int rc = argon2d_hash_raw(t, m, 1, pwd.data(), pwd.size(), salt.data(), salt.size(), tag.data(), n);
  EXPECT_EQ(rc, ARGON2_OK) << argon2_error_message(rc);
  return tag;
}

// Builds the 16-byte salt that short salt text becomes. The head bytes are cut at 16 and followed
// by zeros, so "salty" gives 73 61 6C 74 79 and then eleven zero bytes.
zt::Bytes Salt16(const zt::Bytes &head) {
  zt::Bytes s(16, 0);
  std::copy_n(head.begin(), std::min<std::size_t>(head.size(), 16), s.begin());
  return s;
}

// The component writes hexa output in uppercase, while the expected side from zt::hex is compared
// in lowercase. Each char is passed to std::tolower as unsigned char, because a negative char
// value is undefined for that function.
std::string Hex(const std::u16string &upperHex) {
  std::string s = ct::A(upperHex);
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The default constructor and the owner constructor must give the same defaults, and the owner
// must count the owned component.
TEST(Argon2KeyDerivation, ConstructorsAndPublishedProperties) {
  TArgon2KeyDerivation owner;
  auto *owned = new TArgon2KeyDerivation(&owner);
  EXPECT_EQ(owner.ComponentCount(), 1);
  for (const TArgon2KeyDerivation *k :
       {static_cast<const TArgon2KeyDerivation *>(&owner), static_cast<const TArgon2KeyDerivation *>(owned)}) {
    EXPECT_EQ(k->outputSizeBytes(), 16);
    EXPECT_EQ(k->counter(), 10);
    EXPECT_EQ(k->memory(), 16);
    EXPECT_EQ(k->StringSalt(), u"");
    EXPECT_EQ(k->outputFormat(), TConvertType::hexa);
    EXPECT_EQ(k->Unicode(), TUnicode::yesUni);
  }
  // The six-argument order is output size, salt text, counter, output format, memory and Unicode
  // mode.
  const TArgon2KeyDerivation six(32, u"salt", 3, TConvertType::base64, 64, TUnicode::noUni);
  EXPECT_EQ(six.outputSizeBytes(), 32);
  EXPECT_EQ(six.StringSalt(), u"salt");
  EXPECT_EQ(six.counter(), 3);
  EXPECT_EQ(six.outputFormat(), TConvertType::base64);
  EXPECT_EQ(six.memory(), 64);
  EXPECT_EQ(six.Unicode(), TUnicode::noUni);

  // Each entry gives a name, a type kind and a default. nullopt marks a string property whose
  // default is not compared. The enumeration defaults of 1 are the hexa and yesUni values read
  // back above.
  ct::ExpectProperties(owner, {{"outputSizeBytes", rtl::TTypeKind::tkInteger, 16},
                               {"StringSalt", rtl::TTypeKind::tkUString, std::nullopt},
                               {"counter", rtl::TTypeKind::tkInteger, 10},
                               {"outputFormat", rtl::TTypeKind::tkEnumeration, 1},
                               {"memory", rtl::TTypeKind::tkInteger, 16},
                               {"Unicode", rtl::TTypeKind::tkEnumeration, 1},
                               {"Version", rtl::TTypeKind::tkUString, std::nullopt}});
  EXPECT_EQ(owner.ClassName(), "TArgon2KeyDerivation");
}

// A rejected value raises with code 0 and a message naming the minimum. This holds for a direct
// setter and through SetPropValue. The old value stays, and 10, 16 and 16 are the defaults.
TEST(Argon2KeyDerivation, SettersRejectAndKeepTheOldValue) {
  TArgon2KeyDerivation k;
  ExpectVaultra([&] { k.SetCounter(0); }, 0, u"The Argon2 counter must be minimum 1!");
  ExpectVaultra([&] { k.SetMemory(7); }, 0, u"The Argon2 memory must be minimum 8!");
  ExpectVaultra([&] { k.SetOutputSizeBytes(3); }, 0, u"The Argon2 output length must be minimum 4!");
  ExpectVaultra([&] { k.SetPropValue("counter", std::int64_t{-1}); }, 0, u"The Argon2 counter must be minimum 1!");
  EXPECT_EQ(k.counter(), 10);
  EXPECT_EQ(k.memory(), 16);
  EXPECT_EQ(k.outputSizeBytes(), 16);
  // The constructor checks the same minimums: output 4, counter 1, memory 8. Each temporary breaks
  // exactly one of them by one.
  ExpectVaultra([] { TArgon2KeyDerivation(3, u"", 1, TConvertType::hexa, 8, TUnicode::yesUni); }, 0,
                u"The Argon2 output length must be minimum 4!");
  ExpectVaultra([] { TArgon2KeyDerivation(4, u"", 0, TConvertType::hexa, 8, TUnicode::yesUni); }, 0,
                u"The Argon2 counter must be minimum 1!");
  ExpectVaultra([] { TArgon2KeyDerivation(4, u"", 1, TConvertType::hexa, 7, TUnicode::yesUni); }, 0,
                u"The Argon2 memory must be minimum 8!");
}

TEST(Argon2KeyDerivation, GenerateKeyMatchesLibargon2ThroughTheTextHandling) {
  struct Case {
    std::u16string pass;
    TUnicode uni;
    std::u16string salt;
    zt::Bytes saltBytes;  // the 16 bytes the salt text stands for
    zt::Bytes passBytes;
    std::int32_t size, counter, memory;
  };
  // In the fourth case the noUni passphrase takes one byte per code unit, so the euro becomes its
  // code-page byte 80. Under yesUni the third case's passphrase is UTF-8 instead: p C3 A9.
  const Case cases[] = {
      // 20 characters: the first 16 code units.
      {u"password", TUnicode::yesUni, u"abcdefghijklmnopqrst", zt::bytes_of("abcdefghijklmnop"), zt::bytes_of("password"),
       16, 1, 8},
      // 5 characters and 11 zero bytes; an empty passphrase is the byte 00.
      {u"", TUnicode::yesUni, u"salty", Salt16(zt::bytes_of("salty")), zt::Bytes{0}, 64, 2, 10},
      // The salt takes one byte per code unit even under yesUni: U+00E9 is E9,
      // U+20AC its ANSI byte 80, U+0100 (not in the code page) '?'; zero
      // code units stay zero bytes.
      {u"p\u00E9", TUnicode::yesUni, std::u16string(u"\u00E9\u20AC\u0100\0z", 5),
       Salt16({0xE9, 0x80, '?', 0x00, 'z'}), {'p', 0xC3, 0xA9}, 65, 1, 11},
      {u"p\u00E9\u20AC", TUnicode::noUni, u"0123456789abcdef", zt::bytes_of("0123456789abcdef"), {'p', 0xE9, 0x80}, 4,
       3, 32},
      // An empty salt text is 16 zero bytes.
      {u"x", TUnicode::noUni, u"", zt::Bytes(16, 0), zt::bytes_of("x"), 1024, 1, 8},
  };
  // Every case uses hexa output. Calling GenerateKey twice must give the same tag, so no state
  // carries over between derivations.
  for (const Case &c : cases) {
    TArgon2KeyDerivation k(c.size, c.salt, c.counter, TConvertType::hexa, c.memory, c.uni);
    // libargon2 takes the time and memory costs as uint32, with memory in KiB, so the component's
    // memory value is used as is.
    const zt::Bytes expected = Libargon2(static_cast<std::uint32_t>(c.counter), static_cast<std::uint32_t>(c.memory),
                                         c.passBytes, c.saltBytes, static_cast<std::size_t>(c.size));
    EXPECT_EQ(Hex(k.GenerateKey(c.pass)), zt::hex(expected)) << c.size;
    EXPECT_EQ(Hex(k.GenerateKey(c.pass)), zt::hex(expected)) << "repeatable";
  }
}

TEST(Argon2KeyDerivation, OutputFormats) {
  // These are the component defaults (t 10, m 16, 16-byte tag), with the salt "s" padded to 16
  // bytes as SetStringSalt below does.
  const zt::Bytes tag = Libargon2(10, 16, zt::bytes_of("pw"), Salt16(zt::bytes_of("s")), 16);
  std::string body = "d = bytes.fromhex('" + zt::hex(tag) + "')\n";
  for (int f = 0; f < 5; ++f) body += "print(enc(d, " + std::to_string(f) + "))\n";
  const auto expected = ct::Oracle(body);
  ASSERT_EQ(expected.size(), 5u);
  TArgon2KeyDerivation k;
  k.SetStringSalt(u"s");
  for (int f = 0; f < 5; ++f) {
    k.SetOutputFormat(static_cast<TConvertType>(f));
    // The five formats run 0 to 4. Format 4 is printed as raw text, which is what Printed's second
    // argument says.
    EXPECT_EQ(ct::Printed(k.GenerateKey(u"pw"), f == 4), expected[static_cast<std::size_t>(f)]) << f;
  }
  // 9 lies outside the five formats, so GenerateKey raises with code 0 and the message naming the
  // value.
  k.SetOutputFormat(static_cast<TConvertType>(9));
  ExpectVaultra([&] { k.GenerateKey(u"pw"); }, 0, u"Bad Type (9)");
}

TEST(Argon2KeyDerivation, WithoutASaltTheKeyHasNoSaltBytes) {
  TArgon2KeyDerivation k;
  std::uint8_t expected[16];
  const std::uint8_t pass[] = {'p', 'w'};
  // The project's own derivation with a null salt pointer is the unsalted reference. It returns 0
  // on success.
  ASSERT_EQ(Argon2_KeyDerivation(10, 16, pass, 2, nullptr, expected, 16), 0);
  const std::u16string unsalted = k.GenerateKey(u"pw");
  EXPECT_EQ(Hex(unsalted), zt::hex(expected, 16));
  // Setting the empty text is not the same: it gives 16 zero bytes.
  k.SetStringSalt(u"");
  EXPECT_EQ(Hex(k.GenerateKey(u"pw")), zt::hex(Libargon2(10, 16, zt::bytes_of("pw"), zt::Bytes(16, 0), 16)));
  // The unsalted key and the key with an empty salt text must differ, so the default state cannot
  // be reached again by setting "".
  EXPECT_NE(k.GenerateKey(u"pw"), unsalted);
  // A second salt replaces the first.
  k.SetStringSalt(u"second");
  EXPECT_EQ(Hex(k.GenerateKey(u"pw")), zt::hex(Libargon2(10, 16, zt::bytes_of("pw"), Salt16(zt::bytes_of("second")), 16)));
  EXPECT_EQ(k.StringSalt(), u"second");
}

// More memory (2 TiB) than can be had: refused for certain under an
// address-space cap, where a host that allows overcommit would grant it.
TEST(Argon2KeyDerivation, PrimitiveFailureIsRaisedWithItsCode) {
#if ZT_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer reserves address space of its own";
#endif
  TArgon2KeyDerivation k(4, u"s", 1, TConvertType::hexa, 0x7FFFFFFF, TUnicode::yesUni);
  // A 64 MiB address-space cap (64 << 20 bytes) holds for this scope, so the 2 TiB request fails.
  // The primitive's code passes through as the raise code.
  const zt::AddressSpaceCap cap(std::size_t{64} << 20);
  ASSERT_TRUE(cap.ok());
  ExpectVaultra([&] { k.GenerateKey(u"pw"); }, -1402);
}

}  // namespace
