/*
 * Implements formatting, exception construction, integer parsing, a range-checked ceiling and
 * wiped heap blocks. Format consumes arguments in order, one per %d or %s. HeapBlock keeps
 * pointer, size and capacity together, and the move operations hand all three over so only one
 * block frees the memory.
 */
#include "platform/rtl/SysUtils.h"

#include "base/secure.h"
#include "platform/rtl/Text.h"

#include <cmath>
#include <cstdlib>
#include <new>

namespace rtl {

namespace {

[[noreturn]] void BadFormat(std::u16string_view format) {
  throw EConvertError(u"Format '" + std::u16string(format) + u"' invalid or incompatible with argument");
}

// std::to_string yields only ASCII digits and a minus sign, so the Latin-1 widening is exact.
std::u16string Decimal(std::int64_t v) {
  const std::string s = std::to_string(v);
  return Latin1ToUtf16(s);
}

}  // namespace

std::u16string Format(std::u16string_view format, std::initializer_list<TVarRec> args) {
  std::u16string out;
  auto next = args.begin();
  // Arguments left after the last directive are ignored; only too few raise.
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char16_t c = format[i];
    if (c != u'%') {
      out.push_back(c);
      continue;
    }
    // A lone % at the end has no directive letter and is refused.
    if (++i == format.size()) BadFormat(format);
    const char16_t d = format[i];
    if (d == u'%') {
      out.push_back(u'%');
    } else if (d == u'd' || d == u's') {
      if (next == args.end()) BadFormat(format);
      if (d == u'd') {
        const auto *v = std::get_if<std::int64_t>(&*next);
        if (v == nullptr) BadFormat(format);
        out += Decimal(*v);
      } else {
        const auto *v = std::get_if<std::u16string>(&*next);
        if (v == nullptr) BadFormat(format);
        out += *v;
      }
      ++next;
    } else {
      BadFormat(format);
    }
  }
  return out;
}

// utf8_ is built from the moved-in message_, which works because message_ is declared, and so
// initialised, first.
Exception::Exception(std::u16string message)
    : message_(std::move(message)), utf8_(Utf16ToUtf8(message_)) {}

Exception::Exception(std::u16string_view format, std::initializer_list<TVarRec> args)
    : Exception(Format(format, args)) {}

std::int32_t StrToInt(std::u16string_view text) {
  auto fail = [&]() -> std::int32_t {
    throw EConvertError(u"'" + std::u16string(text) + u"' is not a valid integer value");
  };
  std::size_t i = 0;
  bool negative = false;
  // The sign comes before the $, so "-$10" gives -16 while "$-10" fails.
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  const bool hex = i < text.size() && text[i] == u'$';
  if (hex) ++i;
  if (i == text.size()) return fail();
  // The check runs after each digit, so value never exceeds limit times 16 plus 15 and cannot
  // overflow 64 bits.
  const std::uint64_t limit = negative ? 0x80000000u : (hex ? 0xFFFFFFFFu : 0x7FFFFFFFu);
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    unsigned digit;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (hex && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else return fail();
    value = value * (hex ? 16 : 10) + digit;
    if (value > limit) return fail();
  }
  // Hexadecimal text spells the 32-bit pattern, so $FFFFFFFF is -1.
  const auto bits = static_cast<std::uint32_t>(negative ? 0 - value : value);
  return static_cast<std::int32_t>(bits);
}

std::int64_t Ceil(double x) {
  const double c = std::ceil(x);
  // 2^63 does not fit int64, so it is refused; NaN and infinities fail isfinite.
  if (!std::isfinite(c) || c < -9223372036854775808.0 || c >= 9223372036854775808.0)
    throw EConvertError(u"Floating point value out of range");
  return static_cast<std::int64_t>(c);
}

HeapBlock::HeapBlock(HeapBlock &&other) noexcept
    : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
  other.data_ = nullptr;
  other.size_ = other.capacity_ = 0;
}

HeapBlock &HeapBlock::operator=(HeapBlock &&other) noexcept {
  if (this != &other) {
    // The self check stops a self-move from freeing the memory it would then keep.
    Release();
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }
  return *this;
}

void HeapBlock::Allocate(std::size_t size, std::size_t capacity) {
  // For example, size 5 with capacity 5 becomes capacity 6; calloc zeroes that extra byte.
  if (capacity <= size) capacity = size + 1;  // room for the terminating zero
  if (capacity < size) throw EOutOfMemory(u"Out of memory");  // size + 1 wrapped
  data_ = static_cast<std::uint8_t *>(std::calloc(capacity, 1));
  if (data_ == nullptr) throw EOutOfMemory(u"Out of memory");
  size_ = size;
  capacity_ = capacity;
}

void HeapBlock::SetSize(std::size_t size) noexcept {
  size_ = capacity_ == 0 ? 0 : (size < capacity_ ? size : capacity_ - 1);
}

void HeapBlock::Release() noexcept {
  if (data_ != nullptr) {
    // The whole capacity is wiped, since SetSize may have shortened the content over bytes that
    // still hold data.
    zc::secure_wipe(data_, capacity_);
    std::free(data_);
  }
  data_ = nullptr;
  size_ = capacity_ = 0;
}

}  // namespace rtl
