// The one file-reading loop behind every FileHash entry point of hash/.
//
// It reads the whole file (any size; pipes too) in chunks through the
// toolkit's file reader, hands each chunk to the unit's hash state, and
// wipes its read buffer before it returns, on every path: the file may be a
// key or a secret document. A read error fails the hash, so part of a file
// is never hashed as if it were the whole.
#ifndef ZC_HASH_FILE_HASH_H
#define ZC_HASH_FILE_HASH_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "base/fileio.h"
#include "base/secure.h"

namespace zc {

// The unit's codes for the three ways the loop can fail.
struct FileHashCodes {
  std::int32_t open;    // the file cannot be opened (a directory included)
  std::int32_t read;    // a read failed
  std::int32_t memory;  // the read buffer cannot be obtained (chunks above kFileStackChunk only)
};

// Chunks up to this size are read into a buffer on the stack.
inline constexpr std::size_t kFileStackChunk = 32 * 1024;

// Opens `path`, runs checks() (the unit's checks that come after the file is
// open; a nonzero code ends the call), then feeds the file to absorb(p, n)
// in chunks of `chunk` bytes, all full but the last. Returns 0 or a code.
template <class Checks, class Absorb>
std::int32_t hash_file(const char *path, std::size_t chunk, const FileHashCodes &codes, Checks &&checks,
                       Absorb &&absorb) noexcept {
  FileReader file(path);
  if (!file.ok()) return codes.open;
  if (const std::int32_t rc = checks(); rc != 0) return rc;

  alignas(64) std::uint8_t stack[kFileStackChunk];
  std::unique_ptr<std::uint8_t[]> heap;
  std::uint8_t *buf = stack;
  if (chunk > kFileStackChunk) {
    heap.reset(new (std::nothrow) std::uint8_t[chunk]);
    if (!heap) return codes.memory;
    buf = heap.get();
  }

  std::size_t used = 0;  // the most of buf any read has filled
  std::int32_t rc = 0;
  for (;;) {
    const ssize_t got = file.read_full(buf, chunk);
    if (got < 0) {
      rc = codes.read;
      break;
    }
    const auto n = static_cast<std::size_t>(got);
    used = std::max(used, n);
    if (n != 0) absorb(buf, n);
    if (n < chunk) break;  // end of file
  }
  secure_wipe(buf, used);
  return rc;
}

}  // namespace zc

#endif
