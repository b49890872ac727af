// Components and streams of the run-time layer.
//
// A component may have an owner: the owner lists it and destroys it when it
// is destroyed itself, so components created with an owner must come from
// `new`. A component without an owner belongs to whoever created it.
//
// Each component class publishes properties through a static table (name,
// type, reader, writer, declared default) linked to its parent class's
// table. Properties are found by name without regard to case, most derived
// class first, so a class can hide a parent's property of the same name.
#ifndef ZC_PLATFORM_RTL_CLASSES_H
#define ZC_PLATFORM_RTL_CLASSES_H

#include "base/fileio.h"
#include "platform/rtl/SysUtils.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rtl {

class TComponent;

// Callback that receives the component sending the notification.
using TNotifyEvent = std::function<void(TComponent *Sender)>;

// Kinds of published properties.
enum class TTypeKind : std::uint8_t { tkInteger, tkEnumeration, tkUString, tkMethod };

// Value of a property as read or written by name: ordinals (integers and
// enumerations) as int64, texts, and events.
using TPropValue = std::variant<std::int64_t, std::u16string, TNotifyEvent>;

struct TPropInfo {
  std::string_view Name;
  TTypeKind Kind;
  std::string_view TypeName;
  TPropValue (*Reader)(const TComponent &self);
  // Writes through the class's setter where it has one, so the setter's
  // checks run; the value has already been checked against Kind.
  void (*Writer)(TComponent &self, const TPropValue &value);
  // Declared default of an ordinal property; none for texts and events.
  std::optional<std::int64_t> Default;
  // For enumerations: the number of bytes the stored ordinal takes.
  std::uint8_t OrdinalBytes = 4;
};

struct TClassInfo {
  std::string_view ClassName;
  const TClassInfo *Parent;
  std::span<const TPropInfo> Properties;

  // The property named `name` (any case), searched in this class first and
  // then up the chain of parents; nullptr when no class has it.
  const TPropInfo *FindProperty(std::string_view name) const noexcept;
};

class TComponent {
 public:
  // Registers with AOwner when it is not null.
  explicit TComponent(TComponent *AOwner = nullptr);
  // Destroys every owned component, then leaves the owner's list.
  virtual ~TComponent();
  TComponent(const TComponent &) = delete;
  TComponent &operator=(const TComponent &) = delete;

  TComponent *Owner() const noexcept { return owner_; }
  int ComponentCount() const noexcept { return static_cast<int>(components_.size()); }
  TComponent *Components(int index) const { return components_.at(static_cast<std::size_t>(index)); }

  static const TClassInfo &StaticClassInfo() noexcept;
  virtual const TClassInfo &ClassInfo() const noexcept { return StaticClassInfo(); }
  std::string_view ClassName() const noexcept { return ClassInfo().ClassName; }

  const TPropInfo *FindProperty(std::string_view name) const noexcept {
    return ClassInfo().FindProperty(name);
  }
  // Read and write a published property by name. An unknown name, or a
  // value of another kind or outside the property's ordinal range, raises
  // EPropertyError; the setter's own checks raise what they raise.
  TPropValue GetPropValue(std::string_view name) const;
  void SetPropValue(std::string_view name, const TPropValue &value);

 private:
  void InsertComponent(TComponent *component);
  void RemoveComponent(TComponent *component) noexcept;

  TComponent *owner_ = nullptr;
  std::vector<TComponent *> components_;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A sequence of bytes with a position.
class TStream {
 public:
  virtual ~TStream() = default;
  // Reads up to count bytes at the position and advances it; returns the
  // number read, 0 at the end. A failing read raises EReadError.
  virtual std::int64_t Read(void *buffer, std::int64_t count) = 0;
  // Moves the position and returns the new one.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

  std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
  std::int64_t Size();
};

// A file opened read-only. A path that cannot be opened, names a directory
// or cannot be positioned (a pipe) raises EFOpenError.
class TFileStream : public TStream {
 public:
  explicit TFileStream(const std::u16string &fileName);
  ~TFileStream() override;
  std::int64_t Read(void *buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

 private:
  zc::FileReader file_;
};

// A stream over bytes held in memory.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::int64_t Read(void *buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  const std::vector<std::uint8_t> &Bytes() const noexcept { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::int64_t position_ = 0;
};

}  // namespace rtl

#endif
