// Exceptions, number parsing, heap blocks, components and streams of the
// run-time layer.
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using rtl::TComponent;

// ClassName gives the exception type's name, Message keeps the UTF-16 text, and what() returns
// that text as UTF-8, so é (U+00E9) becomes the two bytes C3 A9.
TEST(RtlExceptions, ClassNamesAndMessages) {
  const rtl::Exception base(u"plain \u00E9");
  EXPECT_STREQ(base.ClassName(), "Exception");
  EXPECT_EQ(base.Message(), u"plain \u00E9");
  EXPECT_STREQ(base.what(), "plain \xC3\xA9");

  // Case refers to each exception instead of copying it, so ClassName runs on the derived object;
  // a copy into an rtl::Exception would give the base's name.
  struct Case {
    const rtl::Exception &e;
    const char *name;
  };
  const rtl::EConvertError a(u"x");
  const rtl::EFOpenError b(u"x");
  const rtl::EReadError c(u"x");
  const rtl::EOutOfMemory d(u"x");
  const rtl::EInOutError e(u"x");
  const rtl::EPropertyError f(u"x");
  for (const Case &k : {Case{a, "EConvertError"}, Case{b, "EFOpenError"}, Case{c, "EReadError"},
                        Case{d, "EOutOfMemory"}, Case{e, "EInOutError"}, Case{f, "EPropertyError"}})
    EXPECT_STREQ(k.e.ClassName(), k.name);

  // Caught through the base, the most derived name still shows.
  try {
    throw rtl::EFOpenError(u"gone");
  } catch (const rtl::Exception &x) {
    EXPECT_STREQ(x.ClassName(), "EFOpenError");
  }
}

TEST(RtlExceptions, FormattedConstruction) {
  // Format fills each directive from the argument list in order: %d takes an int64, %s a UTF-16
  // string, and %% writes one percent sign, so "%s=%d%%" with "n" and -12 gives "n=-12%".
  EXPECT_EQ(rtl::Exception(u"Bad Type (%d)", {std::int64_t{7}}).Message(), u"Bad Type (7)");
  EXPECT_EQ(rtl::Format(u"%s=%d%%", {std::u16string(u"n"), std::int64_t{-12}}), u"n=-12%");
  EXPECT_EQ(rtl::Format(u"no directives", {}), u"no directives");
  // A directive without an argument, of the wrong kind or unknown.
  EXPECT_THROW(rtl::Format(u"%d", {}), rtl::EConvertError);
  EXPECT_THROW(rtl::Format(u"%d", {std::u16string(u"t")}), rtl::EConvertError);
  EXPECT_THROW(rtl::Format(u"%s", {std::int64_t{1}}), rtl::EConvertError);
  EXPECT_THROW(rtl::Format(u"%x", {std::int64_t{1}}), rtl::EConvertError);
  EXPECT_THROW(rtl::Format(u"trailing %", {}), rtl::EConvertError);
}

// StrToInt reads an optional sign with decimal digits, or "$" with hex digits in either case. Hex
// is read as 32 bits, so $FFFFFFFF gives -1, while decimal 2147483648 is out of range.
TEST(RtlNumbers, StrToIntAcceptsDecimalAndDollarHex) {
  const std::pair<std::u16string, std::int32_t> good[] = {
      {u"0", 0},          {u"42", 42},         {u"-5", -5},         {u"+7", 7},
      {u"$41", 0x41},     {u"$ff", 255},       {u"$Ff", 255},       {u"2147483647", 2147483647},
      {u"-2147483648", std::numeric_limits<std::int32_t>::min()}, {u"$FFFFFFFF", -1}, {u"$7fffffff", 0x7FFFFFFF}};
  for (const auto &[text, value] : good) EXPECT_EQ(rtl::StrToInt(text), value);
  // These are refused: empty text, a bare sign or "$", a sign after "$", any space, the 0x prefix,
  // more than 32 bits, and the fullwidth digit U+FF11.
  for (const std::u16string bad : {u"", u"$", u"-", u"4G", u"$4G", u"$-1", u"$ 1", u" 1", u"1 ", u"0x10",
                                   u"2147483648", u"$100000000", u"\uFF11"}) {
    EXPECT_THROW(rtl::StrToInt(bad), rtl::EConvertError);
  }
  try {
    rtl::StrToInt(u"$zz");
  } catch (const rtl::EConvertError &e) {
    // The message quotes the rejected text in single quotes.
    EXPECT_EQ(e.Message(), u"'$zz' is not a valid integer value");
  }
}

TEST(RtlNumbers, CeilRoundsUp) {
  // Ceil rounds toward positive infinity: 65/32 ≈ 2.03 gives 3, and -2.5 gives -2.
  EXPECT_EQ(rtl::Ceil(64.0 / 32.0), 2);
  EXPECT_EQ(rtl::Ceil(65.0 / 32.0), 3);
  EXPECT_EQ(rtl::Ceil(-2.5), -2);
  EXPECT_EQ(rtl::Ceil(0.0), 0);
  // NaN and 1e30, which is beyond any 64-bit integer, throw instead of giving a number.
  EXPECT_THROW(rtl::Ceil(std::nan("")), rtl::EConvertError);
  EXPECT_THROW(rtl::Ceil(1e30), rtl::EConvertError);
}

TEST(RtlHeap, BlocksAreZeroedTerminatedAndMovable) {
  rtl::HeapBlock a(5);
  ASSERT_NE(a.data(), nullptr);
  EXPECT_EQ(a.size(), 5u);
  // A block of n bytes has n + 1 zeroed bytes, the last one the terminator, so index 5 of a 5-byte
  // block can be read.
  for (std::size_t i = 0; i <= a.size(); ++i) EXPECT_EQ(a.data()[i], 0);
  a.data()[0] = 'x';
  rtl::HeapBlock b = std::move(a);
  // A moved-from block has a null data pointer, and its bytes go with the new block.
  EXPECT_EQ(a.data(), nullptr);
  EXPECT_EQ(b.chars()[0], 'x');
  rtl::HeapBlock c(2, 10);
  EXPECT_EQ(c.size(), 2u);
  EXPECT_EQ(c.capacity(), 10u);
  c.SetSize(50);  // never past the capacity and its terminating zero
  // Capacity 10, less one byte for the terminator, leaves 9, so a request for 50 stops at 9.
  EXPECT_EQ(c.size(), 9u);
  // A size that can't be met fails with the layer's EOutOfMemory.
  EXPECT_THROW(static_cast<void>(rtl::HeapBlock(std::numeric_limits<std::size_t>::max())), rtl::EOutOfMemory);
}

// A component that counts its destructions and publishes two properties
// whose names differ only in case from its parent's.
int g_destroyed = 0;

// TBase publishes Label through kBaseProps, and each destruction of it or a subclass adds to
// g_destroyed, which the ownership tests reset first.
class TBase : public TComponent {
 public:
  using TComponent::TComponent;
  ~TBase() override { ++g_destroyed; }
  std::u16string Label() const { return label_; }
  void SetLabel(const std::u16string &v) { label_ = v; }
  static const rtl::TClassInfo &StaticClassInfo() noexcept;
  // Returning the static table here lets property lookups through a TComponent reference reach
  // this class's list.
  const rtl::TClassInfo &ClassInfo() const noexcept override { return StaticClassInfo(); }

 private:
  std::u16string label_ = u"base";
};

// The byte-wide underlying type lets a stored ordinal be any value from 0 to 255, including
// unnamed ones.
enum class TMode : std::uint8_t { one, two };

class TDerived : public TBase {
 public:
  using TBase::TBase;
  std::int32_t label() const { return number_; }
  // SetNumber throws before it assigns, so a rejected value leaves number_ as it was.
  void SetNumber(std::int32_t v) {
    if (v < 0) throw rtl::EConvertError(u"negative");
    number_ = v;
  }
  TMode mode = TMode::one;
  rtl::TNotifyEvent event;
  static const rtl::TClassInfo &StaticClassInfo() noexcept;
  const rtl::TClassInfo &ClassInfo() const noexcept override { return StaticClassInfo(); }

 private:
  std::int32_t number_ = 5;
};

// Each entry holds a name, a kind, a type name, a getter and a setter that static_cast the
// component to its class, and an optional default.
const rtl::TPropInfo kBaseProps[] = {
    {"Label", rtl::TTypeKind::tkUString, "string",
     [](const TComponent &c) -> rtl::TPropValue { return static_cast<const TBase &>(c).Label(); },
     [](TComponent &c, const rtl::TPropValue &v) { static_cast<TBase &>(c).SetLabel(std::get<std::u16string>(v)); },
     std::nullopt},
};
const rtl::TPropInfo kDerivedProps[] = {
    {"label", rtl::TTypeKind::tkInteger, "Integer",
     [](const TComponent &c) -> rtl::TPropValue { return std::int64_t{static_cast<const TDerived &>(c).label()}; },
     [](TComponent &c, const rtl::TPropValue &v) {
       // The narrowing cast never gets more than 32 bits: SetPropValue refuses 1 << 40 with
       // EPropertyError before this writer runs.
       static_cast<TDerived &>(c).SetNumber(static_cast<std::int32_t>(std::get<std::int64_t>(v)));
     },
     5},
    {"Mode", rtl::TTypeKind::tkEnumeration, "TMode",
     [](const TComponent &c) -> rtl::TPropValue {
       // The enumeration is passed out as its byte value, widened to int64.
       return std::int64_t{static_cast<std::uint8_t>(static_cast<const TDerived &>(c).mode)};
     },
     [](TComponent &c, const rtl::TPropValue &v) {
       // The ordinal is cast without a range check, so 7 is stored even though TMode names only 0
       // and 1.
       static_cast<TDerived &>(c).mode = static_cast<TMode>(std::get<std::int64_t>(v));
     },
     0, 1},
    {"OnEvent", rtl::TTypeKind::tkMethod, "TNotifyEvent",
     [](const TComponent &c) -> rtl::TPropValue { return static_cast<const TDerived &>(c).event; },
     [](TComponent &c, const rtl::TPropValue &v) {
       static_cast<TDerived &>(c).event = std::get<rtl::TNotifyEvent>(v);
     },
     std::nullopt},
};

// The function-local static is built on the first call and points to its parent's info, so a
// lookup goes on from TBase to TComponent.
const rtl::TClassInfo &TBase::StaticClassInfo() noexcept {
  static const rtl::TClassInfo info{"TBase", &TComponent::StaticClassInfo(), kBaseProps};
  return info;
}
// Chaining to TBase lets a name missing from kDerivedProps fall through to the base's Label.
const rtl::TClassInfo &TDerived::StaticClassInfo() noexcept {
  static const rtl::TClassInfo info{"TDerived", &TBase::StaticClassInfo(), kDerivedProps};
  return info;
}

TEST(RtlComponents, OwnerDestroysWhatItOwns) {
  g_destroyed = 0;
  {
    TBase owner;
    // Passing an owner adds the new component to that owner's list, and the owner deletes it, so
    // the test never deletes it by hand.
    auto *child = new TBase(&owner);
    auto *grandchild = new TDerived(child);
    // The pointer is dropped on purpose: only the owner frees this second child.
    new TBase(&owner);
    EXPECT_EQ(owner.ComponentCount(), 2);
    EXPECT_EQ(owner.Components(0), child);
    EXPECT_EQ(child->Owner(), &owner);
    EXPECT_EQ(grandchild->Owner(), child);
    // A component destroyed by hand leaves its owner's list.
    auto *early = new TBase(&owner);
    // The destructor takes early off the owner's list; otherwise the owner would delete it a
    // second time when the scope ends.
    delete early;
    EXPECT_EQ(owner.ComponentCount(), 2);
    EXPECT_EQ(g_destroyed, 1);
  }
  EXPECT_EQ(g_destroyed, 5);  // owner, two children, grandchild, and the early one

  g_destroyed = 0;
  { TBase alone; EXPECT_EQ(alone.Owner(), nullptr); }
  EXPECT_EQ(g_destroyed, 1);
}

TEST(RtlComponents, ConstructorThatThrowsLeavesTheOwner) {
  struct TFailing : TBase {
    // The throw comes after TBase has registered with the owner, so unwinding runs ~TBase, which
    // unregisters the object and counts one destruction.
    explicit TFailing(TComponent *o) : TBase(o) { throw rtl::EConvertError(u"rejected"); }
  };
  g_destroyed = 0;
  TBase owner;
  EXPECT_THROW(new TFailing(&owner), rtl::EConvertError);
  EXPECT_EQ(owner.ComponentCount(), 0);
  EXPECT_EQ(g_destroyed, 1);
}

TEST(RtlComponents, PropertiesAreFoundIgnoringCaseMostDerivedFirst) {
  TDerived d;
  TBase b;
  EXPECT_EQ(d.ClassName(), "TDerived");
  // "label" of the derived class hides the base's "Label" in every case.
  for (const char *name : {"label", "Label", "LABEL"}) {
    // FindProperty compares names without regard to case and searches the derived list before the
    // parent's, so every spelling finds the integer "label".
    const rtl::TPropInfo *p = d.FindProperty(name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Kind, rtl::TTypeKind::tkInteger);
    EXPECT_EQ(p->Default, 5);
    EXPECT_EQ(std::get<std::int64_t>(d.GetPropValue(name)), 5);
    // b has only the string Label, so the same spellings reach that property and give "base".
    EXPECT_EQ(std::get<std::u16string>(b.GetPropValue(name)), u"base");
  }
  // The write goes through the derived setter and leaves the base's label_ alone.
  d.SetPropValue("LaBeL", std::int64_t{9});
  EXPECT_EQ(d.label(), 9);
  EXPECT_EQ(d.Label(), u"base");

  // The writer is the checking setter, and a rejected value changes nothing.
  EXPECT_THROW(d.SetPropValue("label", std::int64_t{-1}), rtl::EConvertError);
  EXPECT_EQ(d.label(), 9);

  // Values of the wrong kind or range, and unknown names.
  EXPECT_THROW(d.SetPropValue("label", std::u16string(u"9")), rtl::EPropertyError);
  EXPECT_THROW(d.SetPropValue("label", std::int64_t{1} << 40), rtl::EPropertyError);
  EXPECT_THROW(d.SetPropValue("mode", std::int64_t{256}), rtl::EPropertyError);
  EXPECT_THROW(d.SetPropValue("mode", std::int64_t{-1}), rtl::EPropertyError);
  // An unknown name throws from Get and Set, while FindProperty returns null for it.
  EXPECT_THROW(d.GetPropValue("nothing"), rtl::EPropertyError);
  EXPECT_THROW(d.SetPropValue("nothing", std::int64_t{0}), rtl::EPropertyError);
  EXPECT_EQ(d.FindProperty("nothing"), nullptr);

  // An enumeration holds any ordinal its byte can, named or not.
  d.SetPropValue("mode", std::int64_t{7});
  EXPECT_EQ(static_cast<int>(d.mode), 7);

  // Events receive the sender.
  TComponent *seen = nullptr;
  // Lookup ignores case here as well; the handler writes into seen by reference.
  d.SetPropValue("onevent", rtl::TNotifyEvent([&](TComponent *s) { seen = s; }));
  // The getter returns the stored notifier, which is called here with d as the sender.
  std::get<rtl::TNotifyEvent>(d.GetPropValue("OnEvent"))(&d);
  EXPECT_EQ(seen, &d);
}

TEST(RtlStreams, MemoryStreamReadsSeeksAndSizes) {
  rtl::TMemoryStream m(zt::bytes_of("abcdef"));
  EXPECT_EQ(m.Size(), 6);
  char buf[8] = {};
  EXPECT_EQ(m.Read(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  EXPECT_EQ(m.Position(), 4);
  // Reads stop at the end: at position 4 of 6, a request for 8 gives 2, and the next one gives 0.
  EXPECT_EQ(m.Read(buf, 8), 2);
  EXPECT_EQ(m.Read(buf, 8), 0);
  m.SetPosition(1);
  EXPECT_EQ(m.Read(buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "bc");
  EXPECT_EQ(m.Read(buf, 0), 0);
  // A count of zero or below reads nothing.
  EXPECT_EQ(m.Read(buf, -3), 0);
  // Positions stay in range, far seeks included.
  EXPECT_EQ(m.Seek(-10, rtl::TSeekOrigin::soCurrent), 0);
  // Six plus INT64_MAX saturates at INT64_MAX instead of wrapping, and a read from there gives 0.
  EXPECT_EQ(m.Seek(std::numeric_limits<std::int64_t>::max(), rtl::TSeekOrigin::soEnd),
            std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(m.Read(buf, 8), 0);
}

TEST(RtlStreams, FileStreamReadsFilesAndRefusesWhatItCannotOpen) {
  zt::TempDir dir;
  zt::Bytes content(100000);
  // i * 7 taken mod 256 makes neighbouring bytes differ, so a misplaced chunk shows in the
  // comparison.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 7);
  const std::string path = dir.write("data.bin", content);
  // Each byte of the path becomes one UTF-16 code unit.
  rtl::TFileStream f(std::u16string(path.begin(), path.end()));
  EXPECT_EQ(f.Size(), 100000);
  EXPECT_EQ(f.Position(), 0);
  zt::Bytes got(content.size() + 10);
  EXPECT_EQ(f.Read(got.data(), 60000), 60000);
  // Only 40000 of the 100000 bytes remain after the first 60000.
  EXPECT_EQ(f.Read(got.data() + 60000, 60000), 40000);
  EXPECT_EQ(f.Read(got.data(), 10), 0);
  got.resize(content.size());
  EXPECT_EQ(got, content);
  f.SetPosition(99999);
  // At 99999 a single byte remains.
  EXPECT_EQ(f.Read(got.data(), 10), 1);

  // A file name in UTF-8 on disk comes from UTF-16 text.
  dir.write("\xC3\xA9t\xC3\xA9.txt", zt::bytes_of("x"));
  // The UTF-16 é must be turned into the UTF-8 bytes C3 A9 to match the name on disk.
  rtl::TFileStream named(std::u16string(dir.path().begin(), dir.path().end()) + u"/\u00E9t\u00E9.txt");
  EXPECT_EQ(named.Size(), 1);

  // A missing file, a directory and an empty name each fail with EFOpenError, whose message
  // contains "Cannot open file".
  for (const std::string &bad : {dir.file("missing"), dir.path(), std::string("")}) {
    try {
      rtl::TFileStream s(std::u16string(bad.begin(), bad.end()));
      // This line runs only if the open succeeded.
      ADD_FAILURE() << "opened " << bad;
    } catch (const rtl::EFOpenError &e) {
      EXPECT_NE(e.Message().find(u"Cannot open file"), std::u16string::npos);
    }
  }
  // A name with an embedded zero never opens the shorter path.
  std::u16string embedded(path.begin(), path.end());
  // The zero must not cut the name short, which would open the existing file at path.
  embedded.push_back(u'\0');
  embedded += u"x";
  EXPECT_THROW(rtl::TFileStream s(embedded), rtl::EFOpenError);
}

}  // namespace
