#include "arith/random.h"

#include "base/error_codes.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "arith/random_device.h"
#include "base/secure.h"

namespace zc {

namespace {

constexpr const char *kDevRandom = "/dev/random";
constexpr const char *kDevURandom = "/dev/urandom";

// Owns the device descriptor so that every return path closes it.
class Device {
 public:
  explicit Device(const char *path) noexcept {
    do {
      fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
  }
  ~Device() {
    if (fd_ >= 0) ::close(fd_);
  }
  Device(const Device &) = delete;
  Device &operator=(const Device &) = delete;

  bool ok() const noexcept { return fd_ >= 0; }

  // Reads until `len` bytes are in `buf`. A device that reports end of file
  // or an error other than an interruption will not deliver the rest, so the
  // loop stops there instead of spinning on it.
  bool read_exact(std::uint8_t *buf, std::uint32_t len) noexcept {
    if (len == 0) {
      // The empty request still touches the device once; its outcome cannot
      // leave anything unread.
      (void)::read(fd_, buf, 0);
      return true;
    }
    std::uint32_t count = 0;
    while (count < len) {
      const ssize_t r = ::read(fd_, buf + count, len - count);
      if (r > 0) {
        count += static_cast<std::uint32_t>(r);
      } else if (r == 0 || errno != EINTR) {
        return false;
      }
    }
    return true;
  }

 private:
  int fd_ = -1;
};

}  // namespace

std::int32_t random_fill(const char *path, std::uint8_t *buf, std::uint32_t len) noexcept {
  Device device(path);
  if (!device.ok()) return ZC_ERR_RANDOM_FAILS;
  return device.read_exact(buf, len) ? 0 : ZC_ERR_RANDOM_FAILS;
}

std::int32_t random_int31(const char *path) noexcept {
  Wiped<std::uint8_t[4]> b;
  if (random_fill(path, b.value, 4) != 0) return ZC_ERR_RANDOM_FAILS;
  const std::uint32_t v = (static_cast<std::uint32_t>(b.value[0] & 0x7F) << 24) |
                          (static_cast<std::uint32_t>(b.value[1]) << 16) |
                          (static_cast<std::uint32_t>(b.value[2]) << 8) | b.value[3];
  return static_cast<std::int32_t>(v);
}

}  // namespace zc

extern "C" {

int32_t RandomBuffer(uint32_t len, uint8_t *MyBuffer) {
  return zc::random_fill(zc::kDevRandom, MyBuffer, len);
}

int32_t RandomUBuffer(uint32_t len, uint8_t *MyBuffer) {
  return zc::random_fill(zc::kDevURandom, MyBuffer, len);
}

int32_t RandomInt(void) { return zc::random_int31(zc::kDevRandom); }

int32_t RandomUInt(void) { return zc::random_int31(zc::kDevURandom); }

}  // extern "C"
