// Reading named files for the hashing and cipher units.
//
// The one file reader of the toolkit: it opens read-only with O_CLOEXEC,
// refuses directories, retries interrupted reads and tells end of file apart
// from a read error, so no caller ever hashes a partial read as if it were
// the whole file.
#ifndef ZC_BASE_FILEIO_H
#define ZC_BASE_FILEIO_H

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace zc {

class FileReader {
 public:
  // Opens `path` for reading; check ok() afterwards. A NULL path, a missing
  // file and a directory all leave the reader closed.
  explicit FileReader(const char *path) noexcept;
  ~FileReader();
  FileReader(const FileReader &) = delete;
  FileReader &operator=(const FileReader &) = delete;

  bool ok() const noexcept { return fd_ >= 0; }

  // Reads until `n` bytes are in `buf` or the file ends. Returns the number
  // of bytes read (less than n only at end of file), or -1 on a read error.
  ssize_t read_full(void *buf, std::size_t n) noexcept;

  // Size of the file in bytes, or -1 when it cannot be told (a pipe).
  long long size() const noexcept;

  // Moves the read position (whence: SEEK_SET, SEEK_CUR or SEEK_END) and
  // returns the new position, or -1 when the file cannot be positioned (a
  // pipe) or the position would be negative.
  long long seek(long long offset, int whence) noexcept;

 private:
  int fd_ = -1;
};

// Writes a file that appears whole or not at all. The bytes go into a new
// temporary file in the target's directory, and commit() renames it over
// the target; until then an existing target stays as it was, and a writer
// dropped without commit() removes its temporary file. So a failed
// operation never leaves a truncated output behind, and an input that is
// also the output is read intact to the end (the reader keeps the old file).
//
// The temporary file is readable by its owner only while it is written; at
// commit() it gets the final mode: the one a plain create would give (0666
// less the umask) for a new file, the old mode for a replaced one. A file the
// caller may not write is refused. A symbolic link is followed to the file it
// names. A target that exists but is not a regular file (a device, a FIFO)
// cannot be replaced and is written directly.
class AtomicFileWriter {
 public:
  // Creates the temporary file for `path`; check ok() afterwards. A NULL
  // path, a directory and an unwritable directory all leave it failed.
  explicit AtomicFileWriter(const char *path) noexcept;
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter &) = delete;
  AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

  bool ok() const noexcept { return fd_ >= 0 && !failed_; }

  // Writes all n bytes, retrying short and interrupted writes. Returns false
  // on an error; the writer then stays failed and commit() refuses.
  bool write_all(const void *buf, std::size_t n) noexcept;

  // Closes the temporary file and renames it over the target. Returns false
  // when a write, the close or the rename failed; the target is then as it
  // was before and the temporary file is gone.
  bool commit() noexcept;

 private:
  void discard() noexcept;

  int fd_ = -1;
  bool failed_ = false;
  bool direct_ = false;  // writing straight into a device or FIFO
  mode_t final_mode_ = 0600;
  std::string target_;
  std::string temp_;
};

}  // namespace zc

#endif
