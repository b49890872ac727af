/*
 * Implements property lookup and checked property writes for components, the owner links that tie
 * component lifetimes together, and the file and memory streams. A property name is resolved
 * through the class-info chain, and SetPropValue checks the value's alternative and range against
 * the property's kind before the writer runs. InsertComponent and RemoveComponent update both the
 * owner's list and the child's owner_ pointer together. TStream::Size needs only the virtual Seek.
 */
#include "platform/rtl/Classes.h"

#include "platform/rtl/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace rtl {

namespace {

// Folds only ASCII A to Z; every other char must match exactly, so "Caption" equals "CAPTION" but
// non-ASCII letters of different case differ.
bool SameName(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The message is both parts joined by a space, e.g. "Property does not exist: Foo".
[[noreturn]] void PropertyError(std::string_view what, std::string_view name) {
  throw EPropertyError(Latin1ToUtf16(std::string(what) + " " + std::string(name)));
}

const TPropInfo &RequireProperty(const TComponent &c, std::string_view name) {
  const TPropInfo *p = c.FindProperty(name);
  if (p == nullptr) PropertyError("Property does not exist:", name);
  return *p;
}

}  // namespace

const TPropInfo *TClassInfo::FindProperty(std::string_view name) const noexcept {
  for (const TClassInfo *c = this; c != nullptr; c = c->Parent)
    for (const TPropInfo &p : c->Properties)
      if (SameName(p.Name, name)) return &p;
  return nullptr;
}

TComponent::TComponent(TComponent *AOwner) {
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Owned components go last-in first-out; each is taken off the list
  // before it is destroyed, so its destructor finds no owner to leave.
  while (!components_.empty()) {
    TComponent *c = components_.back();
    components_.pop_back();
    c->owner_ = nullptr;
    delete c;
  }
  if (owner_ != nullptr) owner_->RemoveComponent(this);
}

void TComponent::InsertComponent(TComponent *component) {
  components_.push_back(component);
  component->owner_ = this;
}

// A child not in the list still has its owner cleared. erase keeps the order of the rest, which
// the destructor's last-in first-out deletion follows.
void TComponent::RemoveComponent(TComponent *component) noexcept {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it != components_.end()) components_.erase(it);
  component->owner_ = nullptr;
}

const TClassInfo &TComponent::StaticClassInfo() noexcept {
  static const TClassInfo info{"TComponent", nullptr, {}};
  return info;
}

// The reader's result is returned as is; only writes are checked against Kind.
TPropValue TComponent::GetPropValue(std::string_view name) const {
  return RequireProperty(*this, name).Reader(*this);
}

void TComponent::SetPropValue(std::string_view name, const TPropValue &value) {
  const TPropInfo &p = RequireProperty(*this, name);
  bool fits = false;
  switch (p.Kind) {
    // Integers travel as int64 and must fit 32 bits: -2147483648 passes, 2147483648 is refused.
    case TTypeKind::tkInteger:
      if (const auto *v = std::get_if<std::int64_t>(&value))
        fits = *v >= std::numeric_limits<std::int32_t>::min() && *v <= std::numeric_limits<std::int32_t>::max();
      break;
    case TTypeKind::tkEnumeration:
      // With OrdinalBytes 1 the range is 0..255, so 256 fails. At 8 or more bytes any non-negative
      // value passes, which also keeps the shift below 64.
      if (const auto *v = std::get_if<std::int64_t>(&value))
        fits = *v >= 0 && (p.OrdinalBytes >= 8 || *v < (std::int64_t{1} << (8 * p.OrdinalBytes)));
      break;
    case TTypeKind::tkUString:
      fits = std::holds_alternative<std::u16string>(value);
      break;
    case TTypeKind::tkMethod:
      fits = std::holds_alternative<TNotifyEvent>(value);
      break;
  }
  if (!fits) PropertyError("Invalid property value for", p.Name);
  p.Writer(*this, value);
}

// The position is saved first because seeking to the end moves it, then restored so the caller
// sees no change.
std::int64_t TStream::Size() {
  const std::int64_t position = Seek(0, TSeekOrigin::soCurrent);
  const std::int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(position, TSeekOrigin::soBeginning);
  return size;
}

TFileStream::TFileStream(const std::u16string &fileName) : file_(Utf16ToUtf8(fileName).c_str()) {
  // A name with an embedded zero would open a different, shorter path.
  if (!file_.ok() || fileName.find(u'\0') != std::u16string::npos || file_.seek(0, SEEK_CUR) < 0)
    throw EFOpenError(u"Cannot open file \"" + fileName + u"\"");
}

TFileStream::~TFileStream() = default;

std::int64_t TFileStream::Read(void *buffer, std::int64_t count) {
  if (count <= 0) return 0;
  const ssize_t n = file_.read_full(buffer, static_cast<std::size_t>(count));
  if (n < 0) throw EReadError(u"Stream read error");
  return n;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
  const long long r = file_.seek(offset, whence);
  if (r < 0) throw EReadError(u"Stream seek error");
  return r;
}

// Copies only what is left: with 10 bytes at position 7, a request for 5 returns 3 and leaves the
// position at 10.
std::int64_t TMemoryStream::Read(void *buffer, std::int64_t count) {
  const auto size = static_cast<std::int64_t>(bytes_.size());
  if (count <= 0 || position_ >= size) return 0;
  const std::int64_t n = std::min(count, size - position_);
  std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

// The position is clamped below at 0 but may pass the end, where Read returns 0. For example, 10
// bytes, soEnd and offset -15 give -5, so the position becomes 0.
std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const std::int64_t base = origin == TSeekOrigin::soBeginning ? 0
                            : origin == TSeekOrigin::soCurrent ? position_
                                                                 : static_cast<std::int64_t>(bytes_.size());
  std::int64_t target;
  // On overflow the sum saturates toward the sign of offset instead of wrapping.
  if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : std::numeric_limits<std::int64_t>::max();
  position_ = std::max<std::int64_t>(0, target);
  return position_;
}

}  // namespace rtl
