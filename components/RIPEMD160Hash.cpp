#include "components/RIPEMD160Hash.h"

#include "base/error_codes.h"
#include "components/Properties.h"
#include "components/StreamHashing.h"
#include "hash/ripemd160.h"
#include "hash/ripemd160_hasher.h"

namespace zarn {

namespace {

using zc::ripemd160::kDigestBytes;

using C = TRIPEMD160Hash;
constexpr rtl::TPropInfo kProperties[] = {
    props::Enumeration<C, TConvertType, &C::outputFormat, &C::SetOutputFormat>("outputFormat", "TConvertType", 1),
    props::Enumeration<C, TUnicode, &C::Unicode, &C::SetUnicode>("Unicode", "TUnicode", 1),
    props::Integer<C, &C::Progress, &C::SetProgress>("Progress", 0),
    props::Event<C, &C::OnChange, &C::SetOnChange>("OnChange"),
};

// RIPEMD-160 over a stream: reads of 1024 bytes until one returns nothing,
// each reporting reads · 1024 against the size (so the progress passes 100
// at the last, empty read); the progress returns to 0 before the digest is
// turned into text.
constexpr TStreamRules kStreamRules{1024, TStreamRules::TAsk::chunk, false, TStreamRules::TProgress::reads,
                                    true, 0, 0, 0, true};

// The stream's bytes through the unit's running state, whatever the sizes
// of the reads.
class TRipemd160Stream {
 public:
  void Start() {}
  void Absorb(const std::uint8_t *p, std::size_t n) { hasher_.update(p, n); }
  rtl::HeapBlock Finish() {
    rtl::HeapBlock digest(kDigestBytes);
    hasher_.final(digest.data());
    return digest;
  }

 private:
  zc::ripemd160::Hasher hasher_;
};

}  // namespace

const rtl::TClassInfo &TRIPEMD160Hash::StaticClassInfo() noexcept {
  static const rtl::TClassInfo info{"TRIPEMD160Hash", &TZarnCryptBase::StaticClassInfo(), kProperties};
  return info;
}

TRIPEMD160Hash::TRIPEMD160Hash(rtl::TComponent *AOwner) : THashComponent(AOwner) {}
TRIPEMD160Hash::TRIPEMD160Hash() = default;
TRIPEMD160Hash::TRIPEMD160Hash(TConvertType outputFormat, TUnicode uni) {
  FOutputFormat = outputFormat;
  FUni = uni;
}

std::u16string TRIPEMD160Hash::Hash(const std::u16string &s) {
  const TConvert convert(FOutputFormat);
  std::size_t len = 0;
  const rtl::HeapBlock input = convert.StringToBuffer(s, FUni, len);
  std::uint8_t digest[kDigestBytes];
  RIPEMD160_BufferHash(input.data(), Length32(len, ZC_ERR_RIPEMD160_TOO_LONG), digest);
  return convert.CharToFormat(digest, sizeof digest);
}

std::u16string TRIPEMD160Hash::HashFile(const std::u16string &s) {
  rtl::TFileStream stream(s);
  return HashStream(stream);
}

std::u16string TRIPEMD160Hash::HashStream(rtl::TStream &s) {
  const TConvert convert(FOutputFormat);
  TRipemd160Stream hash;
  return HashStreamWith(*this, s, convert, kStreamRules, hash);
}

}  // namespace zarn
