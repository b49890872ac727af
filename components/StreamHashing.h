// The one stream driver of the hash components: it reads a stream from
// position 0 into a hash state, reports the progress each class publishes,
// and turns the digest into text in the class's output format.
//
// The classes differ only in how they read and how they count progress,
// and each keeps its own published behaviour exactly; TStreamRules spells
// those differences out, one field each.
#ifndef ZC_COMPONENTS_STREAMHASHING_H
#define ZC_COMPONENTS_STREAMHASHING_H

#include "components/HashCommon.h"
#include "components/MiscObj.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace zarn {

struct TStreamRules {
  // Bytes asked for per read.
  std::int64_t chunk;
  // How many bytes each read asks for.
  enum class TAsk {
    chunk,         // always `chunk`
    atMostSize,    // min(size, chunk), the same for every read
    atMostUnread,  // min(bytes of the size not read yet, chunk): nothing past the size is read
  } ask;
  // Whether reading stops once `size` bytes have come (checked before each
  // read). Reading always stops at a read that returns no bytes.
  bool stopAtSize;
  // What the progress counts after a read, as a percentage of the size
  // (64-bit arithmetic; nothing is reported for a stream of size 0).
  enum class TProgress {
    bytes,   // bytes read so far
    reads,   // reads so far times `chunk`
    blocks,  // one report per block of the padded message (see below)
  } progress;
  // Whether the read that returns no bytes reports progress too.
  bool emptyReadReports;
  // For TProgress::blocks: the block size and the length field of the
  // padding. The padded message has (size + lengthField) / block + 1
  // blocks; each is reported, counting `block` bytes more than the last,
  // once its message bytes have all been read, and the ones that hold the
  // padding at the end.
  std::int64_t block;
  std::int64_t lengthField;
  // The progress once the digest is made (100 or 0), and whether it is set
  // before the digest is turned into text or after.
  std::int32_t finalProgress;
  bool finalBeforeText;
};

namespace detail {

// blocks · block · 100 div size for blocks = 1, 2, ..., kept as quotient and
// remainder so that no block pays for a 64-bit division.
class TBlockProgress {
 public:
  TBlockProgress(std::uint64_t size, std::uint64_t block)
      : size_(size), stepQuot_(block * 100 / size), stepRem_(block * 100 % size) {}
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

}  // namespace detail

// Hashes the stream s into `hash` and returns the digest in the format of
// `convert`. `hash` gives Start() (called once the position is 0 and the
// progress 0; it may raise), Absorb(p, n), and Finish(), which returns the
// digest bytes.
template <class THash>
std::u16string HashStreamWith(THashComponent &c, rtl::TStream &s, const TConvert &convert, const TStreamRules &rules,
                              THash &hash) {
  s.SetPosition(0);
  c.SetProgress(0);
  hash.Start();
  const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(s.Size(), 0));
  const bool report = size > 0;

  using TP = TStreamRules::TProgress;
  const std::uint64_t block = static_cast<std::uint64_t>(rules.block);
  const std::uint64_t blocks =
      rules.progress == TP::blocks ? (size + static_cast<std::uint64_t>(rules.lengthField)) / block + 1 : 0;
  detail::TBlockProgress blockProgress(report ? size : 1, rules.progress == TP::blocks ? block : 1);
  std::uint64_t blocksReported = 0;
  auto reportBlocksUpTo = [&](std::uint64_t last) {
    for (; blocksReported < last; ++blocksReported) c.SetProgress(blockProgress.Step());
  };

  rtl::HeapBlock chunk(static_cast<std::size_t>(rules.chunk));
  const auto chunkBytes = static_cast<std::uint64_t>(rules.chunk);
  std::uint64_t total = 0, reads = 0;
  for (;;) {
    if (rules.stopAtSize && total >= size) break;
    std::uint64_t want = chunkBytes;
    if (rules.ask == TStreamRules::TAsk::atMostSize) want = std::min(size, chunkBytes);
    if (rules.ask == TStreamRules::TAsk::atMostUnread) want = std::min(size - total, chunkBytes);
    const std::int64_t got = s.Read(chunk.data(), static_cast<std::int64_t>(want));
    // Never more than was asked for (the buffer holds no more).
    const std::uint64_t n = got > 0 ? std::min(static_cast<std::uint64_t>(got), want) : 0;
    ++reads;
    total += n;
    if (n != 0) hash.Absorb(chunk.data(), static_cast<std::size_t>(n));
    if (report && (n != 0 || rules.emptyReadReports)) {
      switch (rules.progress) {
        case TP::bytes: c.SetProgress(static_cast<std::int32_t>(total * 100 / size)); break;
        case TP::reads: c.SetProgress(static_cast<std::int32_t>(reads * chunkBytes * 100 / size)); break;
        case TP::blocks: reportBlocksUpTo(std::min(total / block, blocks)); break;
      }
    }
    if (n == 0) break;
  }
  // The blocks that hold the end of the message and its padding.
  if (report && rules.progress == TP::blocks) reportBlocksUpTo(blocks);

  const rtl::HeapBlock digest = hash.Finish();
  if (rules.finalBeforeText) {
    c.SetProgress(rules.finalProgress);
    return convert.CharToFormat(digest.data(), digest.size());
  }
  std::u16string text = convert.CharToFormat(digest.data(), digest.size());
  c.SetProgress(rules.finalProgress);
  return text;
}

}  // namespace zarn

#endif
