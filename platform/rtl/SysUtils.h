// Exceptions, formatting, number parsing and heap blocks of the run-time
// layer.
#ifndef ZC_PLATFORM_RTL_SYSUTILS_H
#define ZC_PLATFORM_RTL_SYSUTILS_H

#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace rtl {

// One argument of Format: an integer or a text.
using TVarRec = std::variant<std::int64_t, std::u16string>;

// Fills a format text: %d takes an integer argument, %s a text, %% is a
// percent sign. A directive without a matching argument, or of another kind,
// raises EConvertError.
std::u16string Format(std::u16string_view format, std::initializer_list<TVarRec> args);

// Base of every exception the layer and the components raise: a message
// and the name of the class, which reports print as "<class>: <message>".
class Exception : public std::exception {
 public:
  explicit Exception(std::u16string message);
  // Message built by Format from a format text and its arguments.
  Exception(std::u16string_view format, std::initializer_list<TVarRec> args);

  const std::u16string &Message() const noexcept { return message_; }
  virtual const char *ClassName() const noexcept { return "Exception"; }
  // The message in UTF-8.
  const char *what() const noexcept override { return utf8_.c_str(); }

 private:
  std::u16string message_;
  std::string utf8_;
};

#define ZC_RTL_EXCEPTION(Name)                                   \
  class Name : public Exception {                                \
   public:                                                       \
    using Exception::Exception;                                  \
    const char *ClassName() const noexcept override { return #Name; } \
  }

// A text that is not a valid number, or a format that does not fit its
// arguments.
ZC_RTL_EXCEPTION(EConvertError);
// A file that cannot be opened for reading.
ZC_RTL_EXCEPTION(EFOpenError);
// A stream read that failed.
ZC_RTL_EXCEPTION(EReadError);
// A failed allocation.
ZC_RTL_EXCEPTION(EOutOfMemory);
// A failed read from or write to the console.
ZC_RTL_EXCEPTION(EInOutError);
// A published property that does not exist or a value of the wrong kind.
ZC_RTL_EXCEPTION(EPropertyError);

#undef ZC_RTL_EXCEPTION

// Integer of a text: optional sign, then decimal digits, or "$" followed by
// hexadecimal digits (either case). Anything else, or a value outside the
// signed 32-bit range, raises EConvertError.
std::int32_t StrToInt(std::u16string_view text);

// The smallest integer not below x; EConvertError when x is not finite or
// does not fit in 64 bits.
std::int64_t Ceil(double x);

// A zero-filled block from the heap. Its bytes are wiped when it is
// released, since blocks carry keys and messages. Allocation failure raises
// EOutOfMemory. size() is the length of the content; the block has one more
// byte, always zero, so the content is also a NUL-terminated string.
class HeapBlock {
 public:
  HeapBlock() = default;
  explicit HeapBlock(std::size_t size) { Allocate(size, size + 1); }
  // A block of `capacity` bytes whose content is reported as `size` bytes.
  HeapBlock(std::size_t size, std::size_t capacity) { Allocate(size, capacity); }
  HeapBlock(HeapBlock &&other) noexcept;
  HeapBlock &operator=(HeapBlock &&other) noexcept;
  HeapBlock(const HeapBlock &) = delete;
  HeapBlock &operator=(const HeapBlock &) = delete;
  ~HeapBlock() { Release(); }

  std::uint8_t *data() noexcept { return data_; }
  const std::uint8_t *data() const noexcept { return data_; }
  char *chars() noexcept { return reinterpret_cast<char *>(data_); }
  const char *chars() const noexcept { return reinterpret_cast<const char *>(data_); }
  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return capacity_; }
  // Sets the reported content length; never beyond the capacity less the
  // terminating zero.
  void SetSize(std::size_t size) noexcept;
  void Release() noexcept;

 private:
  void Allocate(std::size_t size, std::size_t capacity);
  std::uint8_t *data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace rtl

#endif
