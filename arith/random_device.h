// Reading a random device: the one loop behind RandomBuffer, RandomUBuffer,
// RandomInt and RandomUInt.
//
// Internal to limbmath; the device path is a parameter so the tests can point
// it at a file, a pipe or a directory and watch the failure paths.
#ifndef ZC_ARITH_RANDOM_DEVICE_H
#define ZC_ARITH_RANDOM_DEVICE_H

#include <cstdint>

namespace zc {

// Opens `path` (read-only, close-on-exec), reads exactly `len` bytes into
// `buf` and closes it. Interrupted calls are retried; end of file or any
// other read error before `len` bytes ends the call. Returns 0 or -12.
std::int32_t random_fill(const char *path, std::uint8_t *buf, std::uint32_t len) noexcept;

// Four bytes from `path` as a big-endian number with bit 31 cleared, or -12.
std::int32_t random_int31(const char *path) noexcept;

}  // namespace zc

#endif
