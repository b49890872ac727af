// The base component class, the version helpers and the exception class.
#include "components/CryptBase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zarn::EVaultra;
using zarn::TZarnCryptBase;

TEST(CryptBase, VersionIsPackedAndShownAsText) {
  TZarnCryptBase c;
  EXPECT_EQ(c.GetVersionNr(), 0x04020601);
  EXPECT_EQ(c.GetVersion(), u"4.2.6.1");
  EXPECT_EQ(std::get<std::u16string>(c.GetPropValue("version")), u"4.2.6.1");
  // Writing the property is accepted and changes nothing.
  c.SetPropValue("Version", std::u16string(u"9.9.9.9"));
  // Clearing the version through its setter is ignored as well. The Version property declares no
  // default value.
  c.SetVersion(u"");
  EXPECT_EQ(c.GetVersion(), u"4.2.6.1");
  EXPECT_EQ(c.ClassName(), "TZarnCryptBase");
  EXPECT_FALSE(c.FindProperty("Version")->Default.has_value());
}

// GetVersion builds its text from the virtual GetVersionNr, so an override changes the text. Here
// 0xFF00100A splits into FF, 00, 10 and 0A, which print as 255.0.16.10.
TEST(CryptBase, VersionTextFollowsTheVirtualNumber) {
  struct TOther : TZarnCryptBase {
    std::int32_t GetVersionNr() const override { return static_cast<std::int32_t>(0xFF00100Au); }
  };
  EXPECT_EQ(TOther().GetVersion(), u"255.0.16.10");
}

// HiWord reads bits 16 to 31 and LoWord reads bits 0 to 15. A 64-bit argument is cut to its low 32
// bits first.
TEST(CryptBase, HiWordAndLoWord) {
  EXPECT_EQ(zarn::HiWord(0x04020601), 0x0402);
  EXPECT_EQ(zarn::LoWord(0x04020601), 0x0601);
  EXPECT_EQ(zarn::HiWord(0xFFFFFFFF04020601ull), 0x0402);  // bits above 31 ignored
  EXPECT_EQ(zarn::LoWord(0xFFFFFFFF04020601ull), 0x0601);
}

// Several codes share one text: -1, -1101 and -1501 all give the null-pointer text. A code missing
// from the table gives "unknown error!" without the "error : " prefix. The code itself is kept
// exactly as it was passed in.
TEST(CryptBase, ExceptionFromCodeCarriesTheTableText) {
  struct Case {
    std::int32_t code;
    const char16_t *message;
  };
  const Case cases[] = {
      {-106, u"error : The HMAC is not the right one!"},
      {-1, u"error : a pointer is NULL!"},
      {-1101, u"error : a pointer is NULL!"},
      {-1501, u"error : a pointer is NULL!"},
      {-1004, u"error : the length of the output is not supported by these SHA-3 basic functions. Please use SHA3XOF instead."},
      {-18, u"error : the string is not a base64 string"},
      {-1800, u"unknown error!"},  // a code without a text: no prefix
      {-123456, u"unknown error!"},
  };
  for (const Case &c : cases) {
    const EVaultra e(c.code);
    EXPECT_EQ(e.Code(), c.code);
    EXPECT_EQ(e.Message(), c.message) << c.code;
    EXPECT_STREQ(e.ClassName(), "EVaultra");
  }
}

// The formatted constructor fills printf-style placeholders from the argument list, so 5 replaces
// %d.
TEST(CryptBase, ExceptionFromTextHasCodeZero) {
  const EVaultra text(u"The Argon2 counter must be minimum 1!");
  EXPECT_EQ(text.Code(), 0);
  EXPECT_EQ(text.Message(), u"The Argon2 counter must be minimum 1!");
  const EVaultra formatted(u"Bad Type (%d)", {std::int64_t{5}});
  EXPECT_EQ(formatted.Code(), 0);
  EXPECT_EQ(formatted.Message(), u"Bad Type (5)");
  // Caught as the layer's base exception, the class name still shows.
  try {
    throw EVaultra(-106);
  } catch (const rtl::Exception &e) {
    EXPECT_STREQ(e.ClassName(), "EVaultra");
  }
}

// Each component built with an owner is counted by that owner. Deleting the top owner also deletes
// the child and the grandchild through the chain. A component built without an owner reports a
// null Owner().
TEST(CryptBase, OwnedComponentsGoWithTheirOwner) {
  auto *owner = new TZarnCryptBase();
  auto *child = new TZarnCryptBase(owner);
  new TZarnCryptBase(child);
  EXPECT_EQ(owner->ComponentCount(), 1);
  EXPECT_EQ(child->ComponentCount(), 1);
  delete owner;  // the sanitizer build reports any component left behind
  TZarnCryptBase alone;
  EXPECT_EQ(alone.Owner(), nullptr);
}

}  // namespace
