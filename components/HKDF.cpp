#include "components/HKDF.h"

#include "base/error_codes.h"
#include "components/Properties.h"
#include "components/SHA2Hash.h"
#include "components/SHA3Hash.h"
#include "hash/hmac.h"
#include "hash/keccak_sponge.h"
#include "hash/sha2_hasher.h"

#include <cstddef>
#include <cstring>

namespace zarn {

namespace {

// RFC 5869 numbers the blocks with one byte.
constexpr std::int64_t kMaxBlocks = 255;

using C = THKDFKeyDerivation;
constexpr rtl::TPropInfo kProperties[] = {
    props::Enumeration<C, THashFunction, &C::hashFunction, &C::SetHashFunction>("hashFunction", "THashFunction", 0),
    props::Integer<C, &C::hashSizeBits, &C::SetHashSizeBits>("hashSizeBits", 256),
    props::Enumeration<C, TConvertType, &C::outputFormat, &C::SetOutputFormat>("outputFormat", "TConvertType", 1),
    props::Enumeration<C, TUnicode, &C::Unicode, &C::SetUnicode>("Unicode", "TUnicode", 1),
};

// Runs body with the HMAC component of the family: TSHA2Hash, or TSHA3Hash
// in its fixed-size form. Creating it applies that component's own size
// check; it is destroyed on every path.
template <class Body>
auto WithHmacComponent(THashFunction family, std::int32_t hashSizeBits, TConvertType outputFormat, TUnicode uni,
                       Body &&body) {
  if (family == THashFunction::hsha2) {
    TSHA2Hash mac(hashSizeBits, outputFormat, uni);
    return body(mac);
  }
  TSHA3Hash mac(hashSizeBits, outputFormat, uni);
  return body(mac);
}

}  // namespace

const rtl::TClassInfo &THKDFKeyDerivation::StaticClassInfo() noexcept {
  static const rtl::TClassInfo info{"THKDFKeyDerivation", &TZarnCryptBase::StaticClassInfo(), kProperties};
  return info;
}

THKDFKeyDerivation::THKDFKeyDerivation(rtl::TComponent *AOwner) : TFormattedComponent(AOwner) { InitDefaults(); }

THKDFKeyDerivation::THKDFKeyDerivation() { InitDefaults(); }

THKDFKeyDerivation::THKDFKeyDerivation(TConvertType outputFormat, TUnicode uni, THashFunction hashF,
                                       std::int32_t hashSB) {
  FOutputFormat = outputFormat;
  FHashFunction = hashF;
  SetHashSizeBits(hashSB);
  FUni = uni;
}

void THKDFKeyDerivation::InitDefaults() {
  FOutputFormat = TConvertType::hexa;
  FHashFunction = THashFunction::hsha2;
  SetHashSizeBits(256);
  FUni = TUnicode::yesUni;
}

void THKDFKeyDerivation::SetHashSizeBits(std::int32_t Value) {
  if (FHashFunction == THashFunction::hsha2) {
    if (Value != 256 && Value != 384 && Value != 512)
      throw EVaultra(u"With SHA2, the HKDF hashSizeBits parameters should be 256, 384 or 512");
  } else if (Value % 8 != 0) {
    throw EVaultra(u"With SHA3, the HKDF hashSizeBits parameters should be a multiple of 8!");
  }
  FHashSizeBits = Value;
}

std::u16string THKDFKeyDerivation::Extract(const std::u16string &s, const std::u16string &salt) {
  return WithHmacComponent(FHashFunction, FHashSizeBits, FOutputFormat, FUni,
                           [&](auto &mac) { return mac.HMAC(s, salt); });
}

// The expansion runs on the byte-level HMAC, keyed once with the PRK, and
// feeds it exactly the bytes the HMAC component would make of each block's
// message: T(1)'s message is the text info + 01 converted as Unicode says;
// every later one is T(i-1), info one byte per code unit and the block
// number, which is what the component, switched to noUni, makes of a text
// holding T(i-1) as one character per byte. The component of the family is
// still created first, so that its own size check answers as it always has.
std::u16string THKDFKeyDerivation::Expand(const std::u16string &s, const std::u16string &info, std::int32_t len) {
  const TConvert convert(FOutputFormat);
  const bool sha2 = FHashFunction == THashFunction::hsha2;
  WithHmacComponent(FHashFunction, FHashSizeBits, TConvertType::raw, FUni, [](auto &) {});
  // The component accepted the size, so HashLen is at least 28 bytes.
  const std::int64_t hashLen = FHashSizeBits / 8;
  if (len < 0 || len > kMaxBlocks * hashLen)
    throw EVaultra(u"The HKDF output length must be between 0 and 255 times the hash length");
  const std::int64_t blocks = (len + hashLen - 1) / hashLen;
  rtl::HeapBlock okm(static_cast<std::size_t>(blocks * hashLen));
  if (blocks > 0) {
    // The HMAC component refuses texts and keys over 4 GiB with its unit's
    // code; so does this.
    const std::int32_t tooLong = sha2 ? ZC_ERR_SHA2_TOO_LONG : ZC_ERR_SHA3_TOO_LONG;
    const rtl::HeapBlock key = convert.StringToBufferA(s, TUnicode::noUni);
    const std::uint32_t keyLen = Length32(s.size(), tooLong);
    const auto expand = [&](auto &&mac) {
      const auto L = static_cast<std::size_t>(hashLen);
      std::size_t firstLen = 0;
      const rtl::HeapBlock first = convert.StringToBuffer(info + char16_t{1}, FUni, firstLen);
      mac.mac(first.data(), Length32(firstLen, tooLong), okm.data());
      if (blocks < 2) return;
      const TBytes infoBytes = convert.StringToByteArray(info);
      rtl::HeapBlock message(L + infoBytes.size() + 1);
      const std::size_t messageLen = Length32(message.size(), tooLong);
      if (!infoBytes.empty()) std::memcpy(message.data() + L, infoBytes.data(), infoBytes.size());
      for (std::int64_t i = 2; i <= blocks; ++i) {
        std::uint8_t *t = okm.data() + static_cast<std::size_t>(i - 1) * L;
        std::memcpy(message.data(), t - L, L);
        message.data()[messageLen - 1] = static_cast<std::uint8_t>(i);
        mac.mac(message.data(), messageLen, t);
      }
    };
    if (sha2) {
      const auto a = FHashSizeBits == 256   ? zc::sha2::Algorithm::sha256
                     : FHashSizeBits == 384 ? zc::sha2::Algorithm::sha384
                                            : zc::sha2::Algorithm::sha512;
      expand(zc::Hmac<zc::sha2::Hasher>(zc::sha2::Hasher(a), key.data(), keyLen));
    } else {
      expand(zc::Hmac<zc::keccak::Hash>(zc::keccak::Hash::sha3(FHashSizeBits), key.data(), keyLen));
    }
  }
  return convert.CharToFormat(okm.data(), static_cast<std::size_t>(len));
}

}  // namespace zarn
