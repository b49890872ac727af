#include "components/RIPEMD160Hash.h"

#include "base/bytes.h"
#include "base/secure.h"
#include "components/Properties.h"
#include "hash/ripemd160.h"

#include <cstring>

namespace zarn {

namespace {

// Bytes read from a stream per request; progress counts this many per read.
constexpr std::int64_t kStreamChunk = 1024;
constexpr std::size_t kBlock = 64;
constexpr std::size_t kDigestBytes = 20;

using C = TRIPEMD160Hash;
constexpr rtl::TPropInfo kProperties[] = {
    props::Enumeration<C, TConvertType, &C::outputFormat, &C::SetOutputFormat>("outputFormat", "TConvertType", 1),
    props::Enumeration<C, TUnicode, &C::Unicode, &C::SetUnicode>("Unicode", "TUnicode", 1),
    props::Integer<C, &C::Progress, &C::SetProgress>("Progress", 0),
    props::Event<C, &C::OnChange, &C::SetOnChange>("OnChange"),
};

// The block layer driven over a stream: whole 64-byte blocks are compressed
// as soon as they are complete, whatever the sizes of the reads, and the
// bytes of an unfinished block wait in `pending` for the next read or for
// the finish.
struct Digester {
  std::uint32_t h[5];
  std::uint32_t X[16] = {};
  std::uint8_t pending[kBlock] = {};
  std::size_t held = 0;
  std::uint64_t length = 0;

  Digester() { init_ripemd160(h); }
  ~Digester() {
    zc::secure_wipe(X, sizeof X);
    zc::secure_wipe(pending, sizeof pending);
  }

  void Compress(const std::uint8_t *block) {
    for (std::size_t k = 0; k < 16; ++k) X[k] = zc::load_le32(block + 4 * k);
    compress_ripemd160(h, X);
  }

  void Absorb(const std::uint8_t *p, std::size_t n) {
    length += n;
    if (held > 0) {
      const std::size_t take = n < kBlock - held ? n : kBlock - held;
      std::memcpy(pending + held, p, take);
      held += take;
      p += take;
      n -= take;
      if (held < kBlock) return;
      Compress(pending);
      held = 0;
    }
    for (; n >= kBlock; p += kBlock, n -= kBlock) Compress(p);
    std::memcpy(pending, p, n);
    held = n;
  }

  void Finish(std::uint8_t out[kDigestBytes]) {
    finish_ripemd160(h, pending, static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(length >> 32));
    for (std::size_t k = 0; k < 5; ++k) zc::store_le32(out + 4 * k, h[k]);
  }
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
  RIPEMD160_BufferHash(input.data(), static_cast<std::uint32_t>(len), digest);
  return convert.CharToFormat(digest, sizeof digest);
}

std::u16string TRIPEMD160Hash::HashFile(const std::u16string &s) {
  rtl::TFileStream stream(s);
  return HashStream(stream);
}

std::u16string TRIPEMD160Hash::HashStream(rtl::TStream &s) {
  s.SetPosition(0);
  SetProgress(0);
  const TConvert convert(FOutputFormat);
  Digester d;
  rtl::HeapBlock chunk(static_cast<std::size_t>(kStreamChunk));
  const std::int64_t size = s.Size();
  std::int64_t reads = 0;
  for (;;) {
    const std::int64_t n = s.Read(chunk.data(), kStreamChunk);
    ++reads;
    if (n > 0) d.Absorb(chunk.data(), static_cast<std::size_t>(n));
    // 64-bit: reads * 1024 * 100 passes 2^31 at about 20 MiB.
    if (size > 0) SetProgress(static_cast<std::int32_t>(reads * kStreamChunk * 100 / size));
    if (n <= 0) break;
  }
  std::uint8_t digest[kDigestBytes];
  d.Finish(digest);
  SetProgress(0);
  return convert.CharToFormat(digest, sizeof digest);
}

}  // namespace zarn
