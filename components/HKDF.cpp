#include "components/HKDF.h"

#include "base/secure.h"
#include "components/Properties.h"
#include "components/SHA2Hash.h"
#include "components/SHA3Hash.h"

#include <cstddef>
#include <utility>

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

// A text that holds key material (the PRK's blocks, the output keying
// material before it is formatted); its buffer is wiped before it is freed.
struct SecretText {
  std::u16string s;
  SecretText() = default;
  SecretText(const SecretText &) = delete;
  SecretText &operator=(const SecretText &) = delete;
  ~SecretText() { Wipe(s); }
  // Zeroes the whole buffer of t, beyond its length too, and empties it.
  static void Wipe(std::u16string &t) noexcept {
    t.resize(t.capacity());  // within the capacity: no new buffer
    zc::secure_wipe(t.data(), t.size() * sizeof(char16_t));
    t.clear();
  }
  // Takes next's content; the old content and whatever next is left holding
  // are wiped.
  void Replace(std::u16string &&next) {
    Wipe(s);
    s = std::move(next);
    Wipe(next);
  }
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

std::u16string THKDFKeyDerivation::Expand(const std::u16string &s, const std::u16string &info, std::int32_t len) {
  const TConvert convert(FOutputFormat);
  SecretText okm;
  // Blocks come back one character per byte, so that each can be fed to the
  // next block's message as the bytes it stands for.
  WithHmacComponent(FHashFunction, FHashSizeBits, TConvertType::raw, FUni, [&](auto &mac) {
    // The component accepted the size, so HashLen is at least 28 bytes.
    const std::int64_t hashLen = FHashSizeBits / 8;
    if (len < 0 || len > kMaxBlocks * hashLen)
      throw EVaultra(u"The HKDF output length must be between 0 and 255 times the hash length");
    const std::int64_t blocks = (len + hashLen - 1) / hashLen;
    okm.s.reserve(static_cast<std::size_t>(blocks * hashLen));
    SecretText block, message;
    message.s.reserve(static_cast<std::size_t>(hashLen) + info.size() + 1);
    for (std::int64_t i = 1; i <= blocks; ++i) {
      // T(1)'s message is info alone, taken as Unicode says; from T(2) on the
      // message starts with the previous block's bytes, so it is taken one
      // byte per code unit.
      if (i >= 2) mac.SetUnicode(TUnicode::noUni);
      message.s.assign(block.s);
      message.s += info;
      message.s.push_back(static_cast<char16_t>(i));
      block.Replace(mac.HMAC(message.s, s));
      okm.s += block.s;
    }
  });
  okm.s.resize(static_cast<std::size_t>(len));
  return convert.StringToFormat(okm.s);
}

}  // namespace zarn
