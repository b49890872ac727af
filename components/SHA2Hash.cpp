#include "components/SHA2Hash.h"

#include "base/error_codes.h"

#include "base/bytes.h"
#include "base/secure.h"
#include "components/Properties.h"
#include "hash/sha2.h"
#include "hash/sha2_constants.h"
#include "hash/sha2_internal.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace zarn {

namespace {

// Bytes requested from a stream per read: a whole number of blocks of both
// sizes, so a block is rarely split between two reads.
constexpr std::size_t kReadChunk = 16384;

bool IsSha2Size(std::int32_t bits) { return bits == 256 || bits == 384 || bits == 512; }

// The primitives count bytes in 32 bits; a longer text would be hashed cut
// short, so it is refused instead.
std::uint32_t Length32(std::size_t n) {
  if (n > std::numeric_limits<std::uint32_t>::max()) throw EVaultra(ZC_ERR_SHA2_TOO_LONG);
  return static_cast<std::uint32_t>(n);
}

using C = TSHA2Hash;
constexpr rtl::TPropInfo kProperties[] = {
    props::Integer<C, &C::hashSizeBits, &C::SetHashSizeBits>("hashSizeBits", 256),
    props::Enumeration<C, TConvertType, &C::outputFormat, &C::SetOutputFormat>("outputFormat", "TConvertType", 1),
    props::Enumeration<C, TUnicode, &C::Unicode, &C::SetUnicode>("Unicode", "TUnicode", 1),
    props::Integer<C, &C::Progress, &C::SetProgress>("Progress", 0),
    props::Event<C, &C::OnChange, &C::SetOnChange>("OnChange"),
};

// The message bytes of a stream, handed out block by block from larger
// reads. The message is the first `size` bytes: the padding and the length
// field are fixed from the size before anything is read, so a stream that
// grows meanwhile is not read past it, and one that ends early simply ends
// the message there.
class MessageReader {
 public:
  MessageReader(rtl::TStream &stream, std::uint64_t size) : stream_(stream), unread_(size), chunk_(kReadChunk) {}

  // Copies up to n message bytes to out and returns their count: fewer than
  // n only at the end of the message.
  std::size_t Take(std::uint8_t *out, std::size_t n) {
    std::size_t got = 0;
    while (got < n && (pos_ < end_ || Refill())) {
      const std::size_t take = std::min(n - got, end_ - pos_);
      std::memcpy(out + got, chunk_.data() + pos_, take);
      pos_ += take;
      got += take;
    }
    return got;
  }

  // Points at up to maxBlocks whole blocks of the message lying together in
  // the current read (reading on when it is used up) and sets n to their
  // count: 0 when the next block is split between two reads or is short.
  const std::uint8_t *Blocks(std::size_t blockBytes, std::uint64_t maxBlocks, std::size_t &n) {
    n = 0;
    if (pos_ == end_ && !Refill()) return nullptr;
    n = static_cast<std::size_t>(std::min<std::uint64_t>((end_ - pos_) / blockBytes, maxBlocks));
    const std::uint8_t *p = chunk_.data() + pos_;
    pos_ += n * blockBytes;
    return p;
  }

 private:
  bool Refill() {
    if (unread_ == 0 || ended_) return false;
    const auto want = static_cast<std::int64_t>(std::min<std::uint64_t>(unread_, kReadChunk));
    std::int64_t n = stream_.Read(chunk_.data(), want);
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    n = std::min(n, want);
    unread_ -= static_cast<std::uint64_t>(n);
    pos_ = 0;
    end_ = static_cast<std::size_t>(n);
    return true;
  }

  rtl::TStream &stream_;
  std::uint64_t unread_;
  rtl::HeapBlock chunk_;
  std::size_t pos_ = 0, end_ = 0;
  bool ended_ = false;
};

// counted · 100 div size, with counted growing by one block per step; kept
// as quotient and remainder so that no block pays for a 64-bit division.
class BlockProgress {
 public:
  BlockProgress(std::uint64_t size, std::uint64_t blockBytes)
      : size_(size), stepQuot_(blockBytes * 100 / size), stepRem_(blockBytes * 100 % size) {}

  std::int32_t Step() {
    quot_ += stepQuot_;
    rem_ += stepRem_;
    if (rem_ >= size_) {
      rem_ -= size_;
      ++quot_;
    }
    return static_cast<std::int32_t>(quot_);
  }

 private:
  std::uint64_t size_, stepQuot_, stepRem_;
  std::uint64_t quot_ = 0, rem_ = 0;
};

// One SHA-2 size as the stream hash drives it through the block layer.
template <class Word, std::size_t Rounds>
struct Variant {
  static constexpr std::size_t kBlock = 16 * sizeof(Word);  // 64 or 128 bytes
  void (*constants)(Word K[Rounds]);
  void (*compress)(const std::uint8_t *message, const Word *K, Word *H);
  // The same compression over n consecutive blocks.
  void (*compressRun)(const std::uint8_t *blocks, std::size_t n, const Word *K, Word *H);
  const Word *iv;
  std::size_t digestWords;
};

constexpr Variant<std::uint32_t, 64> kSha256{Constants_sha2, SHA256_BlockHash, zc::sha2::sha256_block_run,
                                             zc::sha2::kIV256, 8};
constexpr Variant<std::uint64_t, 80> kSha384{Constants_sha512, SHA384_BlockHash, zc::sha2::sha512_block_run,
                                             zc::sha2::kIV384, 6};
constexpr Variant<std::uint64_t, 80> kSha512{Constants_sha512, SHA512_BlockHash, zc::sha2::sha512_block_run,
                                             zc::sha2::kIV512, 8};

void StoreBE(std::uint8_t *p, std::uint32_t w) { zc::store_be32(p, w); }
void StoreBE(std::uint8_t *p, std::uint64_t w) { zc::store_be64(p, w); }

// Hashes the stream's first `size` bytes with FIPS 180-4 padding applied
// here: B blocks in all, fixed from the size (room for the message, the 0x80
// byte and the length field), the 0x80 byte right behind the last message
// byte, the bit length big-endian at the end of the last block. Every block
// reports its progress through setProgress when size > 0.
template <class Word, std::size_t Rounds, class SetProgress>
void HashMessage(rtl::TStream &stream, std::uint64_t size, const Variant<Word, Rounds> &v, std::uint8_t *digest,
                 SetProgress &&setProgress) {
  constexpr std::size_t kBlock = Variant<Word, Rounds>::kBlock;
  constexpr std::size_t kLengthField = 2 * sizeof(Word);  // 8 or 16 bytes
  Word K[Rounds];
  v.constants(K);
  Word H[8];
  std::copy(v.iv, v.iv + 8, H);
  std::uint8_t block[kBlock];

  // size + kLengthField + 1 bytes rounded up to whole blocks.
  const std::uint64_t blocks = (size + kLengthField) / kBlock + 1;
  MessageReader reader(stream, size);
  const bool report = size > 0;
  BlockProgress progress(report ? size : 1, kBlock);
  bool padded = false;
  for (std::uint64_t b = 1; b < blocks;) {
    // Whole blocks that a read delivered together are compressed in one
    // call, then reported one by one as if they had gone singly.
    if (!padded) {
      std::size_t run = 0;
      const std::uint8_t *p = reader.Blocks(kBlock, blocks - b, run);
      if (run > 0) {
        v.compressRun(p, run, K, H);
        b += run;
        if (report)
          for (std::size_t i = 0; i < run; ++i) setProgress(progress.Step());
        continue;
      }
    }
    // A block split between two reads, the one that takes the 0x80 byte,
    // or one of zeros after it.
    ++b;
    std::memset(block, 0, kBlock);
    if (!padded) {
      const std::size_t got = reader.Take(block, kBlock);
      if (got < kBlock) {
        block[got] = 0x80;
        padded = true;
      }
    }
    v.compress(block, K, H);
    if (report) setProgress(progress.Step());
  }
  // The last block: the tail (at most kBlock - kLengthField - 1 bytes, by the
  // block count) with its 0x80 unless an earlier block took them, then the
  // length field. Lengths are in bits: 8 · size as a 64-bit number, with its
  // top bits in the upper word of SHA-384/512's 128-bit field.
  std::memset(block, 0, kBlock);
  if (!padded) {
    const std::size_t got = reader.Take(block, kBlock - kLengthField - 1);
    block[got] = 0x80;
  }
  if constexpr (sizeof(Word) == 8) zc::store_be64(block + kBlock - 16, size >> 61);
  zc::store_be64(block + kBlock - 8, size << 3);
  v.compress(block, K, H);
  if (report) setProgress(progress.Step());

  for (std::size_t i = 0; i < v.digestWords; ++i) StoreBE(digest + i * sizeof(Word), H[i]);
  zc::secure_wipe(block, sizeof block);
  zc::secure_wipe(H, sizeof H);
}

}  // namespace

const rtl::TClassInfo &TSHA2Hash::StaticClassInfo() noexcept {
  static const rtl::TClassInfo info{"TSHA2Hash", &TZarnCryptBase::StaticClassInfo(), kProperties};
  return info;
}

TSHA2Hash::TSHA2Hash(rtl::TComponent *AOwner) : THashComponent(AOwner) {
  Init(256, TConvertType::hexa, TUnicode::yesUni);
}

TSHA2Hash::TSHA2Hash() { Init(256, TConvertType::hexa, TUnicode::yesUni); }

TSHA2Hash::TSHA2Hash(std::int32_t hashSizeBits, TConvertType outputFormat, TUnicode uni) {
  Init(hashSizeBits, outputFormat, uni);
}

void TSHA2Hash::Init(std::int32_t hashSizeBits, TConvertType outputFormat, TUnicode uni) {
  SetHashSizeBits(hashSizeBits);
  FOutputFormat = outputFormat;
  FUni = uni;
  FOnChange = nullptr;
}

void TSHA2Hash::SetHashSizeBits(std::int32_t Value) {
  if (!IsSha2Size(Value)) throw EVaultra(u"Incorrect size of the hash, must be 256, 384 or 512");
  FHashSizeBits = Value;
}

std::u16string TSHA2Hash::Hash(const std::u16string &s) {
  const TConvert convert(FOutputFormat);
  std::size_t len = 0;
  const rtl::HeapBlock input = convert.StringToBuffer(s, FUni, len);
  rtl::HeapBlock output(OutputBytes());
  const int code = SHA2_BufferHash(input.data(), Length32(len), FHashSizeBits, output.data());
  if (code != 0) throw EVaultra(code);
  return convert.CharToFormat(output.data(), output.size());
}

std::u16string TSHA2Hash::HashFile(const std::u16string &s) {
  rtl::TFileStream stream(s);
  return HashStream(stream);
}

std::u16string TSHA2Hash::HashStream(rtl::TStream &s) {
  const TConvert convert(FOutputFormat);
  s.SetPosition(0);
  SetProgress(0);
  const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(s.Size(), 0));
  const auto setProgress = [this](std::int32_t p) { SetProgress(p); };
  std::uint8_t digest[64];
  if (FHashSizeBits == 256) {
    HashMessage(s, size, kSha256, digest, setProgress);
    // SHA-256 reports 100 once the digest is in text; SHA-384 and SHA-512
    // just before.
    std::u16string text = convert.CharToFormat(digest, 32);
    SetProgress(100);
    return text;
  }
  HashMessage(s, size, FHashSizeBits == 384 ? kSha384 : kSha512, digest, setProgress);
  SetProgress(100);
  return convert.CharToFormat(digest, OutputBytes());
}

std::u16string TSHA2Hash::HMAC(const std::u16string &s, const std::u16string &k) {
  const TConvert convert(FOutputFormat);
  std::size_t len = 0;
  const rtl::HeapBlock input = convert.StringToBuffer(s, FUni, len);
  const rtl::HeapBlock key = convert.StringToBufferA(k, TUnicode::noUni);
  rtl::HeapBlock mac(OutputBytes());
  const int code = SHA2_HMAC(input.data(), Length32(len), key.data(), Length32(k.size()), FHashSizeBits, mac.data());
  if (code != 0) throw EVaultra(code);
  return convert.CharToFormat(mac.data(), mac.size());
}

std::int32_t TSHA2Hash::VerifyHMAC(const std::u16string &s, const std::u16string &k, const std::u16string &h) {
  const TConvert convert(FOutputFormat);
  std::size_t len = 0;
  const rtl::HeapBlock input = convert.StringToBuffer(s, FUni, len);
  const rtl::HeapBlock key = convert.StringToBufferA(k, TUnicode::noUni);
  const rtl::HeapBlock expected = convert.FormatToChar(h);
  // The length of a MAC is public: one of another length is a mismatch, and
  // the comparison never reads past the decoded bytes. Equal lengths are
  // compared in constant time by SHA2_VerifyHMAC.
  if (expected.size() != OutputBytes()) return ZC_ERR_SHA2_HMAC_MISMATCH;
  const int code =
      SHA2_VerifyHMAC(input.data(), Length32(len), key.data(), Length32(k.size()), FHashSizeBits, expected.data());
  if (code == 0 || code == ZC_ERR_SHA2_HMAC_MISMATCH) return code;
  throw EVaultra(code);
}

}  // namespace zarn
