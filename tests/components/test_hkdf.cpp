// The HKDF component against the RFC 5869 vectors and libcrypto's HKDF over
// SHA-2 and SHA-3, with its settings, text modes and refusals.
#include "components/HKDF.h"
#include "components/HashObj.h"

#include "component_test_util.h"
#include "support/testutil.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <string>
#include <vector>

namespace {

using ct::A;
using ct::BytesOf;
using ct::ExpectVaultra;
using ct::Pattern;
using ct::U;
using zarn::TConvert;
using zarn::TConvertType;
using zarn::THashFunction;
using zarn::THKDFKeyDerivation;
using zarn::TUnicode;

const std::u16string kBadSha2 = u"With SHA2, the HKDF hashSizeBits parameters should be 256, 384 or 512";
const std::u16string kBadSha3 = u"With SHA3, the HKDF hashSizeBits parameters should be a multiple of 8!";
const std::u16string kBadLength = u"The HKDF output length must be between 0 and 255 times the hash length";
// The HMAC components' own size checks.
const std::u16string kSha3ComponentSize = u"The size of the hash is incorrect, must be 224, 256, 384 or 512";
const std::u16string kSha2ComponentSize = u"Incorrect size of the hash, must be 256, 384 or 512";

// HKDF from libcrypto: extract only (len is then the digest size) or
// expand only.
zt::Bytes OpenSslHkdf(const char *digest, bool extract, const zt::Bytes &key, const zt::Bytes &saltOrInfo,
                      std::size_t len) {
  EVP_KDF *kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
  EVP_KDF_CTX *ctx = EVP_KDF_CTX_new(kdf);
  int mode = extract ? EVP_KDF_HKDF_MODE_EXTRACT_ONLY : EVP_KDF_HKDF_MODE_EXPAND_ONLY;
  zt::Bytes k = key, s = saltOrInfo, out(len);
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char *>(digest), 0),
      OSSL_PARAM_construct_int(OSSL_KDF_PARAM_MODE, &mode),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, k.data(), k.size()),
      OSSL_PARAM_construct_octet_string(extract ? OSSL_KDF_PARAM_SALT : OSSL_KDF_PARAM_INFO, s.data(), s.size()),
      OSSL_PARAM_construct_end()};
  EXPECT_EQ(EVP_KDF_derive(ctx, out.data(), out.size(), params), 1) << digest;
  EVP_KDF_CTX_free(ctx);
  EVP_KDF_free(kdf);
  return out;
}

// --------------------------------------------------------------- settings

TEST(Hkdf, ConstructorsAndPublishedProperties) {
  THKDFKeyDerivation owner;
  auto *owned = new THKDFKeyDerivation(&owner);
  EXPECT_EQ(owner.ComponentCount(), 1);
  for (const THKDFKeyDerivation *k : {static_cast<const THKDFKeyDerivation *>(&owner),
                                      static_cast<const THKDFKeyDerivation *>(owned)}) {
    EXPECT_EQ(k->hashFunction(), THashFunction::hsha2);
    EXPECT_EQ(k->hashSizeBits(), 256);
    EXPECT_EQ(k->outputFormat(), TConvertType::hexa);
    EXPECT_EQ(k->Unicode(), TUnicode::yesUni);
  }
  const THKDFKeyDerivation four(TConvertType::base64, TUnicode::noUni, THashFunction::hsha3, 1000);
  EXPECT_EQ(four.outputFormat(), TConvertType::base64);
  EXPECT_EQ(four.Unicode(), TUnicode::noUni);
  EXPECT_EQ(four.hashFunction(), THashFunction::hsha3);
  EXPECT_EQ(four.hashSizeBits(), 1000);  // the size is checked after the family is set

  ct::ExpectProperties(owner, {{"hashFunction", rtl::TTypeKind::tkEnumeration, 0},
                               {"hashSizeBits", rtl::TTypeKind::tkInteger, 256},
                               {"outputFormat", rtl::TTypeKind::tkEnumeration, 1},
                               {"Unicode", rtl::TTypeKind::tkEnumeration, 1}});
  EXPECT_EQ(std::get<std::u16string>(owner.GetPropValue("Version")), u"4.2.6.1");
  EXPECT_EQ(owner.ClassName(), "THKDFKeyDerivation");
}

TEST(Hkdf, SizeSetterChecksAgainstTheFamilyInForce) {
  THKDFKeyDerivation k;
  k.SetHashSizeBits(384);  // accepted for HKDF over SHA-2
  for (std::int32_t bad : {224, 1000, 0}) {
    ExpectVaultra([&] { k.SetHashSizeBits(bad); }, 0, kBadSha2);
    EXPECT_EQ(k.hashSizeBits(), 384);
  }
  k.SetPropValue("hashfunction", std::int64_t{1});
  ASSERT_EQ(k.hashFunction(), THashFunction::hsha3);
  for (std::int32_t good : {224, 1000, 8, 0})
    k.SetPropValue("hashSizeBits", std::int64_t{good});
  ExpectVaultra([&] { k.SetHashSizeBits(1020); }, 0, kBadSha3);
  EXPECT_EQ(k.hashSizeBits(), 0);
  ExpectVaultra([] { THKDFKeyDerivation(TConvertType::hexa, TUnicode::yesUni, THashFunction::hsha2, 224); }, 0,
                kBadSha2);
  ExpectVaultra([] { THKDFKeyDerivation(TConvertType::hexa, TUnicode::yesUni, THashFunction::hsha3, 12); }, 0,
                kBadSha3);
}

// --------------------------------------------------------------- derivation

TEST(Hkdf, Rfc5869Sha256Vectors) {
  struct Vector {
    std::string ikm, salt, info;
    int len;
    std::string prk, okm;
  };
  auto range = [](int from, int to) {
    zt::Bytes b;
    for (int i = from; i < to; ++i) b.push_back(static_cast<std::uint8_t>(i));
    return zt::hex(b);
  };
  const Vector vectors[] = {
      {"0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "000102030405060708090a0b0c", "f0f1f2f3f4f5f6f7f8f9", 42,
       "077709362c2e32df0ddc3f0dc47bba6390b6c73bb50f9c3122ec844ad7c2b3e5",
       "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
      {range(0x00, 0x50), range(0x60, 0xb0), range(0xb0, 0x100), 82,
       "06a6b88c5853361a06104c9ceb35b45cef760014904671014a193f40c15fc244",
       "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da3275600c2f09b"
       "8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
      {"0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "", "", 42,
       "19ef24a32c717b167f33a91d6f648bdf96596776afdb6377ac434c1c293ccb04",
       "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
  };
  for (const Vector &v : vectors) {
    SCOPED_TRACE(v.prk);
    const std::u16string ikm = U(zt::unhex(v.ikm)), salt = U(zt::unhex(v.salt)), info = U(zt::unhex(v.info));
    // Raw output chains Extract into Expand directly; every input is one
    // character per byte.
    THKDFKeyDerivation raw(TConvertType::raw, TUnicode::noUni, THashFunction::hsha2, 256);
    const std::u16string prk = raw.Extract(ikm, salt);
    EXPECT_EQ(zt::hex(BytesOf(prk)), v.prk);
    EXPECT_EQ(zt::hex(BytesOf(raw.Expand(prk, info, v.len))), v.okm);
    // In any other format the caller decodes the PRK before expanding.
    for (TConvertType f : {TConvertType::base64, TConvertType::hexa, TConvertType::base64url, TConvertType::base32}) {
      THKDFKeyDerivation k(f, TUnicode::noUni, THashFunction::hsha2, 256);
      TConvert convert(f);
      const std::u16string prkText = k.Extract(ikm, salt);
      EXPECT_EQ(prkText, convert.CharToFormat(zt::unhex(v.prk).data(), 32)) << static_cast<int>(f);
      const std::u16string okm = k.Expand(convert.FormatToString(prkText), info, v.len);
      EXPECT_EQ(zt::hex(BytesOf(convert.FormatToString(okm))), v.okm) << static_cast<int>(f);
    }
  }
}

TEST(Hkdf, MatchesLibcryptoOverSha2AndSha3) {
  struct Case {
    THashFunction family;
    std::int32_t bits;
    const char *digest;
    TUnicode uni;
    int len;
    std::string info;
  };
  // Long outputs run many blocks full of bytes of 0x80 and above, which
  // must reach the next block's message as those bytes, whatever Unicode
  // says; 255 blocks is the longest output.
  const Case cases[] = {
      {THashFunction::hsha2, 256, "SHA256", TUnicode::yesUni, 1, "ctx"},
      {THashFunction::hsha2, 256, "SHA256", TUnicode::yesUni, 64, ""},
      {THashFunction::hsha2, 256, "SHA256", TUnicode::noUni, 65, "ctx"},
      {THashFunction::hsha2, 256, "SHA256", TUnicode::yesUni, 255 * 32, "application context"},
      {THashFunction::hsha2, 384, "SHA384", TUnicode::yesUni, 100, "ctx"},
      {THashFunction::hsha2, 512, "SHA512", TUnicode::noUni, 255 * 64, "ctx"},
      {THashFunction::hsha3, 224, "SHA3-224", TUnicode::yesUni, 57, "x"},
      {THashFunction::hsha3, 256, "SHA3-256", TUnicode::yesUni, 42, "ctx"},
      {THashFunction::hsha3, 256, "SHA3-256", TUnicode::noUni, 65, ""},
      {THashFunction::hsha3, 256, "SHA3-256", TUnicode::yesUni, 255 * 32, "application context"},
      {THashFunction::hsha3, 384, "SHA3-384", TUnicode::yesUni, 97, "ctx"},
      {THashFunction::hsha3, 512, "SHA3-512", TUnicode::yesUni, 255 * 64, "ctx"},
  };
  const zt::Bytes ikm = Pattern(50), salt = Pattern(77);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.digest) + ", " + std::to_string(c.len) + " bytes");
    THKDFKeyDerivation k(TConvertType::hexa, c.uni, c.family, c.bits);
    // Extract: the keying material as one character per byte needs noUni.
    k.SetUnicode(TUnicode::noUni);
    const zt::Bytes prk = OpenSslHkdf(c.digest, true, ikm, salt, static_cast<std::size_t>(c.bits / 8));
    EXPECT_EQ(zt::hex(BytesOf(TConvert(TConvertType::hexa).FormatToString(k.Extract(U(ikm), U(salt))))),
              zt::hex(prk));
    k.SetUnicode(c.uni);
    k.SetOutputFormat(TConvertType::raw);
    const std::u16string okm = k.Expand(U(prk), U(c.info), c.len);
    EXPECT_EQ(zt::hex(BytesOf(okm)),
              zt::hex(OpenSslHkdf(c.digest, false, prk, zt::bytes_of(c.info), static_cast<std::size_t>(c.len))));
  }
}

TEST(Hkdf, InfoFollowsUnicodeInTheFirstBlockOnly) {
  // Under yesUni the first block's message is info's UTF-8 bytes and 01;
  // every later one is the previous block, info one byte per code unit, and
  // the block number.
  const std::u16string info = u"\u00E9t\u20AC";
  const zt::Bytes prk = Pattern(32);
  const auto expected = zt::python_lines(std::string(ct::kPyPattern) +
                                        "import hmac, hashlib\n"
                                        "prk = pattern(32)\n"
                                        "t1 = hmac.new(prk, '\u00E9t\u20AC'.encode() + b'\\x01', hashlib.sha256).digest()\n"
                                        "t2 = hmac.new(prk, t1 + b'\\xe9t\\x80' + b'\\x02', hashlib.sha256).digest()\n"
                                        "t3 = hmac.new(prk, t2 + b'\\xe9t\\x80' + b'\\x03', hashlib.sha256).digest()\n"
                                        "print((t1 + t2 + t3)[:70].hex())\n");
  THKDFKeyDerivation k(TConvertType::hexa, TUnicode::yesUni, THashFunction::hsha2, 256);
  EXPECT_EQ(zt::hex(BytesOf(TConvert(TConvertType::hexa).FormatToString(k.Expand(U(prk), info, 70)))),
            expected.at(0));
}

TEST(Hkdf, ExpandEqualsTheChainOfHmacComponentCalls) {
  // Expand as RFC 5869 builds it from the HMAC component: T(i) =
  // HMAC(T(i-1) + info + i, key = PRK) on texts, the component switched to
  // noUni from the second block on. Texts that no byte string can stand
  // for one character per byte (code units above 255, surrogates, paired or
  // not) must give the same bytes as that chain.
  struct Case {
    THashFunction family;
    std::int32_t bits;
    TUnicode uni;
    std::u16string prk, info;
    int len;
  };
  const auto T = [](std::initializer_list<char16_t> units) { return std::u16string(units); };
  const std::u16string prk = U(Pattern(40)) + T({0x20AC, 0x0100, 0xD83D, 0xDE00});
  const Case cases[] = {
      {THashFunction::hsha2, 256, TUnicode::yesUni, prk, T({0x00E9, 0x20AC, 0xD83D, 0xDE00, u'x'}), 100},
      {THashFunction::hsha2, 512, TUnicode::noUni, prk, T({0xD800, u'a', u'b', 0x0101}), 200},
      {THashFunction::hsha2, 384, TUnicode::yesUni, u"", T({0xDC00}), 97},
      {THashFunction::hsha3, 256, TUnicode::yesUni, prk, T({u'c', u't', u'x', 0xDBFF}), 70},
      {THashFunction::hsha3, 224, TUnicode::noUni, u"k", u"", 57},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + ", " + std::to_string(c.len) + " bytes");
    std::u16string okm, block;
    auto chain = [&](auto &mac) {
      for (int i = 1; static_cast<int>(okm.size()) < c.len; ++i) {
        if (i >= 2) mac.SetUnicode(TUnicode::noUni);
        block = mac.HMAC(block + c.info + static_cast<char16_t>(i), c.prk);
        okm += block;
      }
    };
    if (c.family == THashFunction::hsha2) {
      zarn::TSHA2Hash mac(c.bits, TConvertType::raw, c.uni);
      chain(mac);
    } else {
      zarn::TSHA3Hash mac(c.bits, TConvertType::raw, c.uni);
      chain(mac);
    }
    THKDFKeyDerivation k(TConvertType::raw, c.uni, c.family, c.bits);
    EXPECT_EQ(k.Expand(c.prk, c.info, c.len), okm.substr(0, static_cast<std::size_t>(c.len)));
  }
}

// --------------------------------------------------------------- lengths and refusals

TEST(Hkdf, OutputLengthsAndRefusals) {
  const std::u16string prk = U(Pattern(32));
  struct Family {
    THashFunction family;
    std::int32_t bits;
  };
  for (const Family &f : {Family{THashFunction::hsha2, 256}, Family{THashFunction::hsha2, 512},
                          Family{THashFunction::hsha3, 224}, Family{THashFunction::hsha3, 384}}) {
    SCOPED_TRACE(f.bits);
    const int hashLen = f.bits / 8;
    THKDFKeyDerivation k(TConvertType::raw, TUnicode::yesUni, f.family, f.bits);
    for (int len : {1, hashLen - 1, hashLen, hashLen + 1, 255 * hashLen})
      EXPECT_EQ(k.Expand(prk, u"i", len).size(), static_cast<std::size_t>(len));
    // The block number is one byte: longer outputs are refused, as are
    // negative lengths.
    for (int len : {255 * hashLen + 1, 1 << 30, -1, -hashLen})
      ExpectVaultra([&] { k.Expand(prk, u"i", len); }, 0, kBadLength);
    // Nothing to derive: the empty text in every format.
    for (int format = 0; format <= 4; ++format) {
      k.SetOutputFormat(static_cast<TConvertType>(format));
      EXPECT_EQ(k.Expand(prk, u"i", 0), u"");
    }
  }
}

TEST(Hkdf, SizesTheHmacComponentCannotUseAreRefusedByIt) {
  // Multiples of 8 pass the SHA-3 setter, but the fixed-size SHA-3 HMAC has
  // four sizes; 0 and below never reach a division or a buffer.
  for (std::int32_t bits : {1000, 8, 0, -8}) {
    SCOPED_TRACE(bits);
    THKDFKeyDerivation k(TConvertType::hexa, TUnicode::yesUni, THashFunction::hsha3, bits);
    ExpectVaultra([&] { k.Extract(u"ikm", u"salt"); }, 0, kSha3ComponentSize);
    for (int len : {0, 42})
      ExpectVaultra([&] { k.Expand(u"prk", u"info", len); }, 0, kSha3ComponentSize);
  }
  // A SHA-3 size left in place when the family changes to SHA-2.
  THKDFKeyDerivation k(TConvertType::hexa, TUnicode::yesUni, THashFunction::hsha3, 224);
  k.SetHashFunction(THashFunction::hsha2);
  ExpectVaultra([&] { k.Extract(u"ikm", u"salt"); }, 0, kSha2ComponentSize);
  ExpectVaultra([&] { k.Expand(u"prk", u"info", 42); }, 0, kSha2ComponentSize);
}

}  // namespace
