/*
 * Owns one read-only descriptor in fd_, which is -1 while closed. The constructor sets it only
 * after open and fstat succeed on a non-directory. read_full, size and seek each answer -1 while
 * it is -1, and the destructor closes it.
 */
#include "arith/fileio.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zc {

FileReader::FileReader(const char *path) noexcept {
  if (path == nullptr) return;
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  struct stat st;
  // fd_ is still -1 here, so the destructor would not close this descriptor; it is closed here
  // before returning.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

FileReader::~FileReader() {
  if (fd_ >= 0) ::close(fd_);
}

ssize_t FileReader::read_full(void *buf, std::size_t n) noexcept {
  if (fd_ < 0) return -1;
  auto *out = static_cast<unsigned char *>(buf);
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd_, out + got, n - got);
    if (r > 0) {
      got += static_cast<std::size_t>(r);
    } else if (r == 0) {
      break;
    } else if (errno != EINTR) {
      return -1;
    }
  }
  return static_cast<ssize_t>(got);
}

long long FileReader::size() const noexcept {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

long long FileReader::seek(long long offset, int whence) noexcept {
  if (fd_ < 0) return -1;
  const off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<long long>(r);
}

}  // namespace zc
