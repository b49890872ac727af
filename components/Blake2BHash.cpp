/*
 * Computes BLAKE2b digests of text, files and streams and returns them in the component's output
 * format. Hash converts the text to bytes, takes the key one byte per code unit and hashes the
 * whole buffer in one call. HashFile opens the file and hands it to HashStream. HashStream wraps
 * the size and key in a TBlake2BStream and passes it to HashStreamWith under kStreamRules. Both
 * paths read the same size and key fields, which the setters cap at 64.
 */
#include "components/Blake2BHash.h"

#include "base/error_codes.h"

#include "base/secure.h"
#include "components/Properties.h"
#include "components/SecretText.h"
#include "components/StreamHashing.h"
#include "hash/blake2b.h"
#include "hash/blake2b_hasher.h"

namespace zarn {

namespace {

// One cap serves both setters: the digest length in bytes and the key length in code units may
// each be at most 64.
constexpr std::int32_t kMaxBytes = 64;

using C = TBlake2BHash;
// The published properties in table order, each with its getter, its setter and, where given, its
// declared default.
constexpr rtl::TPropInfo kProperties[] = {
    props::Integer<C, &C::hashSizeBytes, &C::SetHashSizeBytes>("hashSizeBytes", 16),
    props::Enumeration<C, TConvertType, &C::outputFormat, &C::SetOutputFormat>("outputFormat", "TConvertType", 1),
    props::Text<C, &C::key, &C::SetKey>("key"),
    props::Enumeration<C, TUnicode, &C::Unicode, &C::SetUnicode>("Unicode", "TUnicode", 1),
    props::Integer<C, &C::Progress, &C::SetProgress>("Progress", 0),
    props::Event<C, &C::OnChange, &C::SetOnChange>("OnChange"),
};

// BLAKE2b over a stream: reads of 10000 bytes while fewer than the size
// have come, each reporting the bytes read so far; the progress returns to
// 0 once the digest is in text.
constexpr TStreamRules kStreamRules{10000, TStreamRules::TAsk::chunk, true, TStreamRules::TProgress::bytes,
                                    false, 0, 0, 0, false};

// The stream's bytes through the unit's running state. The start refuses a
// bad digest length (-1 unkeyed, -1513 keyed) before anything is read.
class TBlake2BStream {
 public:
  TBlake2BStream(std::int32_t outBytes, const rtl::HeapBlock &key, std::int32_t keyLen)
      : outBytes_(static_cast<std::uint32_t>(outBytes)), key_(key), keyLen_(keyLen) {}
  void Start() {
    // A key length of 0 picks the unkeyed start. An empty key still converts to one zero byte, so
    // testing the length rather than the block keeps that byte out of the hash.
    const int code = keyLen_ >= 1 ? hasher_.init(outBytes_, key_.data(), static_cast<std::uint32_t>(keyLen_))
                                  : hasher_.init(outBytes_);
    if (code != 0) throw EVaultra(code);
  }
  void Absorb(const std::uint8_t *p, std::size_t n) {
    if (const int code = hasher_.update(p, n); code != 0) throw EVaultra(code);
  }
  rtl::HeapBlock Finish() {
    rtl::HeapBlock digest(outBytes_);
    if (const int code = hasher_.final(digest.data(), outBytes_); code != 0) throw EVaultra(code);
    return digest;
  }

 private:
  std::uint32_t outBytes_;
  // Held by reference, so the key block must outlive this object; HashStream declares the block
  // before the stream to keep it alive.
  const rtl::HeapBlock &key_;
  std::int32_t keyLen_;
  zc::blake2b::Hasher hasher_;
};

}  // namespace

const rtl::TClassInfo &TBlake2BHash::StaticClassInfo() noexcept {
  static const rtl::TClassInfo info{"TBlake2BHash", &TZarnCryptBase::StaticClassInfo(), kProperties};
  return info;
}

TBlake2BHash::TBlake2BHash(rtl::TComponent *AOwner) : THashComponent(AOwner) {
  // Defaults: a 16-byte digest, no key, hexadecimal output, and text read as Unicode.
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
  // Goes through the setters, so a size or key over 64 throws from the constructor.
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
  // The count of code units equals the byte count of the one-byte-per-unit key conversion: u"abc"
  // gives 3, which matches the block that Hash and HashStream pass.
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
  // The byte length is hashed, not the text length; under Unicode, u"é" is 2 UTF-8 bytes.
  const int code = Blake2B_BufferHash(input.data(), Length32(len, ZC_ERR_BLAKE2B_TOO_LONG), key.data(),
                                      static_cast<std::uint32_t>(FKeylen), output.data(),
                                      static_cast<std::uint32_t>(FHashSizeBytes));
  if (code != 0) throw EVaultra(code);
  // output.size() is FHashSizeBytes, so 16 bytes in hexadecimal give 32 characters.
  return convert.CharToFormat(output.data(), output.size());
}

std::u16string TBlake2BHash::HashFile(const std::u16string &s) {
  rtl::TFileStream stream(s);
  return HashStream(stream);
}

std::u16string TBlake2BHash::HashStream(rtl::TStream &s) {
  const TConvert convert(FOutputFormat);
  const rtl::HeapBlock key = convert.StringToBufferA(FKey, TUnicode::noUni);
  TBlake2BStream hash(FHashSizeBytes, key, FKeylen);
  return HashStreamWith(*this, s, convert, kStreamRules, hash);
}

}  // namespace zarn
