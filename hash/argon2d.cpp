#include "hash/argon2d.h"

#include "base/error_codes.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/bytes.h"
#include "base/cpu.h"
#include "base/secure.h"
#include "hash/argon2d_internal.h"
#include "hash/blake2b.h"

namespace zc::argon2d {
namespace {

constexpr std::uint32_t kMinOutputBytes = 4;
constexpr std::uint32_t kMinMemoryBlocks = 8;
constexpr std::size_t kH0Bytes = 64;

// Older C library headers may lack the name (the call itself needs Linux
// 5.14; earlier kernels refuse it with EINVAL and get the fallback).
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

constexpr std::size_t kPage = 4096;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The block memory of one run, faulted in whole before the first pass, so
// that no pass stops for the kernel and every run costs the same whatever
// pages it was given. Arrays of 2 MiB or more are mapped on their own in
// huge pages where the kernel has them (a reserved huge-page pool first,
// then transparent huge pages); without huge pages they are faulted in all
// the same, in small pages. The memory is wiped before it is released:
// every block derives from the passphrase.
class BlockMemory {
 public:
  explicit BlockMemory(std::size_t blocks) noexcept : bytes_(blocks * kBlockBytes) {
    if (bytes_ >= kHugePage ? map_huge_pages() : allocate_small()) return;
    release();
  }
  ~BlockMemory() {
    if (blocks_ != nullptr) zc::secure_wipe(blocks_, bytes_);
    release();
  }
  BlockMemory(const BlockMemory &) = delete;
  BlockMemory &operator=(const BlockMemory &) = delete;

  // Null when the memory could not be had (or not faulted in).
  Block *blocks() const noexcept { return blocks_; }

 private:
  bool map_huge_pages() noexcept {
    // A reserved pool of huge pages, mapped and faulted in at once; the
    // kernel refuses at once when the pool is too small (the usual case).
    const std::size_t rounded = (bytes_ + kHugePage - 1) & ~(kHugePage - 1);
    void *p = ::mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_HUGETLB | MAP_POPULATE,
                     -1, 0);
    if (p != MAP_FAILED) {
      mapping_ = p;
      mapped_ = rounded;
      blocks_ = static_cast<Block *>(p);
      return true;
    }
    // Otherwise transparent huge pages: a 2 MiB-aligned range asked for in
    // huge pages, then faulted in by the kernel in one call. Where that call
    // does not exist (before Linux 5.14) every page is touched instead.
    p = ::mmap(nullptr, bytes_ + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    mapping_ = p;
    mapped_ = bytes_ + kHugePage;
    const auto aligned = (reinterpret_cast<std::uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
    blocks_ = reinterpret_cast<Block *>(aligned);
    ::madvise(blocks_, bytes_, MADV_HUGEPAGE);
    if (::madvise(blocks_, bytes_, MADV_POPULATE_WRITE) == 0) return true;
    if (errno != EINVAL) return false;  // no memory behind the range
    touch_pages();
    return true;
  }

  bool allocate_small() noexcept {
    blocks_ = static_cast<Block *>(std::aligned_alloc(alignof(Block), bytes_));
    if (blocks_ == nullptr) return false;
    mapping_ = blocks_;
    touch_pages();
    return true;
  }

  // One write per page, in the order the first pass fills the blocks.
  void touch_pages() noexcept {
    auto *bytes = reinterpret_cast<volatile std::uint8_t *>(blocks_);
    for (std::size_t i = 0; i < bytes_; i += kPage) bytes[i] = 0;
  }

  void release() noexcept {
    if (mapped_ != 0) ::munmap(mapping_, mapped_);
    else std::free(mapping_);
    mapping_ = nullptr;
    mapped_ = 0;
    blocks_ = nullptr;
  }

  std::size_t bytes_;
  void *mapping_ = nullptr;  // what release() hands back
  std::size_t mapped_ = 0;   // its length when mapped, 0 when from malloc
  Block *blocks_ = nullptr;
};

// The parameters of one run.
struct Variables {
  std::uint8_t *output;  // the scratch tag
  std::uint32_t outputSizeBytes;
  const std::uint8_t *passphrase;
  std::uint32_t pwdSizeBytes;
  const std::uint8_t *salt;
  std::uint32_t counter;
  std::uint32_t memory;
};

int update_le32(blake2b_state *s, std::uint32_t value) {
  std::uint8_t word[4];
  zc::store_le32(word, value);
  return update_blake2b(s, word, 4);
}

int validateInputs_argon2(const Variables &v) {
  if (v.output == nullptr) return ZC_ERR_ARGON2_NULL;
  if (v.outputSizeBytes < kMinOutputBytes) return ZC_ERR_ARGON2_OUTPUT_TOO_SHORT;
  if (v.passphrase == nullptr && v.pwdSizeBytes != 0) return ZC_ERR_ARGON2_NULL;
  if (v.memory < kMinMemoryBlocks) return ZC_ERR_ARGON2_MEMORY_TOO_SMALL;
  if (v.counter == 0) return ZC_ERR_ARGON2_COUNTER_ZERO;
  return 0;
}

// H', the variable-length hash: one BLAKE2b for up to 64 bytes; otherwise a
// chain of 64-byte digests of which the first 32 bytes are kept, ending
// with one digest of the remaining 33 to 64 bytes written whole.
int Hprime_argon2(const std::uint8_t *input, std::uint32_t inputSizeBytes, std::uint8_t *output,
                  std::uint32_t outputSizeBytes) {
  std::uint8_t length[4];
  zc::store_le32(length, outputSizeBytes);
  blake2b_state s;
  const std::uint32_t first = outputSizeBytes <= 64 ? outputSizeBytes : 64;
  std::uint8_t v[64];
  int rc = init_blake2b(&s, first);
  if (rc == 0) rc = update_blake2b(&s, length, 4);
  if (rc == 0) rc = update_blake2b(&s, input, inputSizeBytes);
  if (rc == 0) rc = finalHash_blake2b(&s, outputSizeBytes <= 64 ? output : v, first);
  if (rc == 0 && outputSizeBytes > 64) {
    std::memcpy(output, v, 32);
    std::uint8_t *out = output + 32;
    std::uint32_t remaining = outputSizeBytes - 32;
    while (rc == 0 && remaining > 64) {
      std::uint8_t next[64];
      rc = Blake2B_BufferHash(v, 64, nullptr, 0, next, 64);
      std::memcpy(v, next, 64);
      zc::secure_wipe(next, sizeof next);
      std::memcpy(out, v, 32);
      out += 32;
      remaining -= 32;
    }
    if (rc == 0) rc = Blake2B_BufferHash(v, 64, nullptr, 0, out, remaining);
  }
  zc::secure_wipe(v, sizeof v);
  zc::secure_wipe_object(s);
  return rc;
}

void block_to_bytes(const Block &b, std::uint8_t *bytes) {
  for (std::size_t i = 0; i < kBlockWords; ++i) zc::store_le64(bytes + 8 * i, b.v[i]);
}

void bytes_to_block(const std::uint8_t *bytes, Block &b) {
  for (std::size_t i = 0; i < kBlockWords; ++i) b.v[i] = zc::load_le64(bytes + 8 * i);
}

// B[j] = H'(H0 || LE32(j) || LE32(0)) for j = 0, 1 (lane 0).
int fillFirstBlocks_argon2(const std::uint8_t *h0, const Instance &in) {
  std::uint8_t input[kH0Bytes + 8];
  std::uint8_t bytes[kBlockBytes];
  std::memcpy(input, h0, kH0Bytes);
  zc::store_le32(input + kH0Bytes + 4, 0);
  int rc = 0;
  for (std::uint32_t j = 0; j < 2 && rc == 0; ++j) {
    zc::store_le32(input + kH0Bytes, j);
    rc = Hprime_argon2(input, sizeof input, bytes, kBlockBytes);
    if (rc == 0) bytes_to_block(bytes, in.memory[j]);
  }
  zc::secure_wipe(input, sizeof input);
  zc::secure_wipe(bytes, sizeof bytes);
  return rc;
}

// The tag: H' over the last block of the lane.
int finalize_argon2(const Variables &v, const Instance &in) {
  std::uint8_t bytes[kBlockBytes];
  block_to_bytes(in.memory[in.lane_length - 1], bytes);
  const int rc = Hprime_argon2(bytes, sizeof bytes, v.output, v.outputSizeBytes);
  zc::secure_wipe(bytes, sizeof bytes);
  return rc;
}

// The filling kernels keep about two blocks of working words (copies of
// passphrase-derived blocks) in their stack frames. Once they have returned,
// a frame at the same depth that is larger than theirs overwrites them.
[[gnu::noinline]] void wipe_fill_stack() {
  std::uint8_t frame[16384];
  zc::secure_wipe(frame, sizeof frame);
}

void fillMemoryBlocks_argon2(FillPath path, const Instance &in) {
  switch (path) {
    case FillPath::avx512:
      fill_memory_avx512(in);
      break;
    case FillPath::avx2:
      fill_memory_avx2(in);
      break;
    case FillPath::sse2:
      fill_memory_sse2(in);
      break;
    case FillPath::portable:
      fill_memory_portable(in);
      break;
  }
}

int algoCore_argon2(FillPath path, const Variables &v) {
  int rc = validateInputs_argon2(v);
  if (rc != 0) return rc;

  Instance in{};
  in.passes = v.counter;
  in.memory_blocks = v.memory & ~std::uint32_t{3};
  in.segment_length = v.memory / kSlices;
  in.lane_length = in.memory_blocks;
  BlockMemory memory(in.memory_blocks);
  in.memory = memory.blocks();
  if (in.memory == nullptr) return ZC_ERR_ARGON2_NO_MEMORY;

  std::uint8_t h0[kH0Bytes];
  rc = initial_hash(v.counter, v.memory, v.passphrase, v.pwdSizeBytes, v.salt, v.outputSizeBytes, h0);
  if (rc == 0) rc = fillFirstBlocks_argon2(h0, in);
  zc::secure_wipe(h0, sizeof h0);
  if (rc != 0) return rc;
  fillMemoryBlocks_argon2(path, in);
  wipe_fill_stack();
  return finalize_argon2(v, in);
}

}  // namespace

int initial_hash(std::uint32_t counter, std::uint32_t memory, const std::uint8_t *passphrase,
                 std::uint32_t pwdSizeBytes, const std::uint8_t *salt, std::uint32_t outputSizeBytes,
                 std::uint8_t h0[64]) noexcept {
  blake2b_state s;
  int rc = init_blake2b(&s, kH0Bytes);
  const std::uint32_t head[] = {1, outputSizeBytes, memory, counter, kVersion, 0, pwdSizeBytes};
  for (std::uint32_t word : head)
    if (rc == 0) rc = update_le32(&s, word);
  if (rc == 0) rc = update_blake2b(&s, passphrase, pwdSizeBytes);
  if (rc == 0) rc = update_le32(&s, kSaltBytes);
  if (rc == 0 && salt != nullptr) rc = update_blake2b(&s, salt, kSaltBytes);
  if (rc == 0) rc = update_le32(&s, 0);  // no secret
  if (rc == 0) rc = update_le32(&s, 0);  // no associated data
  if (rc == 0) rc = finalHash_blake2b(&s, h0, kH0Bytes);
  zc::secure_wipe_object(s);
  return rc;
}

bool fill_path_supported(FillPath path) noexcept {
  using zc::cpu::Feature;
  switch (path) {
    case FillPath::portable:
    case FillPath::sse2:
      return true;
    case FillPath::avx2:
      return zc::cpu::has(Feature::avx2);
    case FillPath::avx512:
      return zc::cpu::has_all(Feature::avx512f, Feature::avx512bw);
  }
  return false;
}

// Asked on every call (one load and a test), so that switching a feature
// off in the CPU-feature module moves the next derivation to the path below.
FillPath fastest_fill_path() noexcept {
  return fill_path_supported(FillPath::avx512) ? FillPath::avx512
         : fill_path_supported(FillPath::avx2) ? FillPath::avx2
                                               : FillPath::sse2;
}

const char *fill_path_name(FillPath path) noexcept {
  switch (path) {
    case FillPath::portable:
      return "portable";
    case FillPath::sse2:
      return "sse2";
    case FillPath::avx2:
      return "avx2";
    case FillPath::avx512:
      return "avx512";
  }
  return "?";
}

int derive(FillPath path, std::uint32_t counter, std::uint32_t memory, const std::uint8_t *passphrase,
           std::uint32_t pwdSizeBytes, const std::uint8_t *salt, std::uint8_t *output,
           std::uint32_t outputSizeBytes) noexcept {
  if (outputSizeBytes < kMinOutputBytes) return ZC_ERR_ARGON2_OUTPUT_TOO_SHORT;
  // The tag is built apart and copied out only on success, so the caller's
  // output is never left half written.
  auto *tag = new (std::nothrow) std::uint8_t[outputSizeBytes]();
  if (tag == nullptr) return ZC_ERR_ARGON2_NO_MEMORY;
  const Variables v{tag, outputSizeBytes, passphrase, pwdSizeBytes, salt, counter, memory};
  const int rc = algoCore_argon2(path, v);
  if (rc == 0 && output != nullptr) std::memcpy(output, tag, outputSizeBytes);
  zc::secure_wipe(tag, outputSizeBytes);
  delete[] tag;
  return rc;
}

}  // namespace zc::argon2d

extern "C" int Argon2_KeyDerivation(uint32_t counter, uint32_t memory, const uint8_t *passphrase,
                                    uint32_t pwdSizeBytes, const uint8_t *salt, uint8_t *output,
                                    uint32_t outputSizeBytes) {
  using namespace zc::argon2d;
  return derive(fastest_fill_path(), counter, memory, passphrase, pwdSizeBytes, salt, output, outputSizeBytes);
}
