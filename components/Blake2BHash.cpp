#include "components/Blake2BHash.h"

#include "base/error_codes.h"

#include "base/secure.h"
#include "components/Properties.h"
#include "components/SecretText.h"
#include "hash/blake2b.h"

namespace zarn {

namespace {

// Bytes read from a stream per request.
constexpr std::int64_t kStreamChunk = 10000;

constexpr std::int32_t kMaxBytes = 64;

using C = TBlake2BHash;
constexpr rtl::TPropInfo kProperties[] = {
    props::Integer<C, &C::hashSizeBytes, &C::SetHashSizeBytes>("hashSizeBytes", 16),
    props::Enumeration<C, TConvertType, &C::outputFormat, &C::SetOutputFormat>("outputFormat", "TConvertType", 1),
    props::Text<C, &C::key, &C::SetKey>("key"),
    props::Enumeration<C, TUnicode, &C::Unicode, &C::SetUnicode>("Unicode", "TUnicode", 1),
    props::Integer<C, &C::Progress, &C::SetProgress>("Progress", 0),
    props::Event<C, &C::OnChange, &C::SetOnChange>("OnChange"),
};

}  // namespace

const rtl::TClassInfo &TBlake2BHash::StaticClassInfo() noexcept {
  static const rtl::TClassInfo info{"TBlake2BHash", &TZarnCryptBase::StaticClassInfo(), kProperties};
  return info;
}

TBlake2BHash::TBlake2BHash(rtl::TComponent *AOwner) : THashComponent(AOwner) {
  Init(16, u"", TConvertType::hexa, TUnicode::yesUni);
}

TBlake2BHash::TBlake2BHash() { Init(16, u"", TConvertType::hexa, TUnicode::yesUni); }

TBlake2BHash::TBlake2BHash(std::int32_t hashSizeBytes, const std::u16string &key, TConvertType outputFormat,
                           TUnicode uni) {
  Init(hashSizeBytes, key, outputFormat, uni);
}

TBlake2BHash::~TBlake2BHash() { WipeText(FKey); }

void TBlake2BHash::Init(std::int32_t hashSizeBytes, const std::u16string &key, TConvertType outputFormat,
                        TUnicode uni) {
  SetHashSizeBytes(hashSizeBytes);
  SetKey(key);
  FOutputFormat = outputFormat;
  FUni = uni;
  FOnChange = nullptr;
}

void TBlake2BHash::SetHashSizeBytes(std::int32_t Value) {
  if (Value > kMaxBytes) throw EVaultra(u"The size of the hash is incorrect, must be maximum 64");
  FHashSizeBytes = Value;
}

void TBlake2BHash::SetKey(const std::u16string &Value) {
  if (Value.size() > static_cast<std::size_t>(kMaxBytes)) throw EVaultra(u"The length of the key must be maximum 64");
  ReplaceText(FKey, Value);
  FKeylen = static_cast<std::int32_t>(FKey.size());
}

std::u16string TBlake2BHash::Hash(const std::u16string &s) {
  // A digest length the setter let through (0 or below) is refused before
  // any buffer is sized from it, with the code the buffer hash gives.
  if (FHashSizeBytes < 1) throw EVaultra(ZC_ERR_BLAKE2B_BAD_SIZE);
  const TConvert convert(FOutputFormat);
  std::size_t len = 0;
  const rtl::HeapBlock input = convert.StringToBuffer(s, FUni, len);
  const rtl::HeapBlock key = convert.StringToBufferA(FKey, TUnicode::noUni);
  rtl::HeapBlock output(static_cast<std::size_t>(FHashSizeBytes));
  const int code = Blake2B_BufferHash(input.data(), static_cast<std::uint32_t>(len), key.data(),
                                      static_cast<std::uint32_t>(FKeylen), output.data(),
                                      static_cast<std::uint32_t>(FHashSizeBytes));
  if (code != 0) throw EVaultra(code);
  return convert.CharToFormat(output.data(), output.size());
}

std::u16string TBlake2BHash::HashFile(const std::u16string &s) {
  rtl::TFileStream stream(s);
  return HashStream(stream);
}

std::u16string TBlake2BHash::HashStream(rtl::TStream &s) {
  const TConvert convert(FOutputFormat);
  const rtl::HeapBlock key = convert.StringToBufferA(FKey, TUnicode::noUni);
  s.SetPosition(0);
  SetProgress(0);

  // The start refuses a bad digest length (-1 unkeyed, -1513 keyed) before
  // the read and output buffers are sized.
  zc::Wiped<blake2b_state> state;
  blake2b_state *S = &state.value;
  const auto outBytes = static_cast<std::uint32_t>(FHashSizeBytes);
  int code = FKeylen >= 1 ? initKey_blake2b(S, outBytes, key.data(), static_cast<std::uint32_t>(FKeylen))
                          : init_blake2b(S, outBytes);
  if (code != 0) throw EVaultra(code);

  rtl::HeapBlock chunk(static_cast<std::size_t>(kStreamChunk));
  const std::int64_t size = s.Size();
  std::int64_t done = 0;
  while (done < size) {
    const std::int64_t n = s.Read(chunk.data(), kStreamChunk);
    // A stream that ends before its stated size would otherwise be read
    // forever.
    if (n <= 0) break;
    code = update_blake2b(S, chunk.data(), static_cast<std::uint32_t>(n));
    done += n;
    SetProgress(static_cast<std::int32_t>(done * 100 / size));
    if (code != 0) throw EVaultra(code);
  }

  rtl::HeapBlock output(outBytes);
  code = finalHash_blake2b(S, output.data(), outBytes);
  if (code != 0) throw EVaultra(code);
  std::u16string result = convert.CharToFormat(output.data(), output.size());
  SetProgress(0);
  return result;
}

}  // namespace zarn
