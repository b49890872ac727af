// The key-derivation components: PBKDF2 in its older and its current form,
// Argon2d, and (from HKDF.h) HKDF. Each derives a key and returns it in the
// component's output format. One source file per class.
#ifndef ZC_COMPONENTS_KDFOBJ_H
#define ZC_COMPONENTS_KDFOBJ_H

#include "components/HKDF.h"
#include "components/HashCommon.h"
#include "platform/rtl/Classes.h"

#include <cstdint>
#include <string>

namespace zarn {

// PBKDF2 of the older form: a salt of exactly 60 bytes (the low byte of each
// of the first 60 code units of StringSalt, zero-padded) and a keyed SHA-512
// step. It reproduces keys derived by that construction; it is not RFC 8018.
// Published, none with a declared default: outputSizeBits, StringSalt,
// counter, outputFormat, Unicode.
class TPBKDF2KeyDerivationOLD : public TFormattedComponent {
 public:
  explicit TPBKDF2KeyDerivationOLD(rtl::TComponent *AOwner);
  TPBKDF2KeyDerivationOLD();
  TPBKDF2KeyDerivationOLD(std::int32_t outputSizeBits, const std::u16string &salt, std::int32_t counter,
                          TConvertType outputFormat, TUnicode uni);
  ~TPBKDF2KeyDerivationOLD() override;

  // The key of outputSizeBits / 8 bytes. The passphrase is read up to its
  // first zero byte. A size of 0 or below and a negative counter are
  // refused.
  std::u16string GenerateKey(const std::u16string &s);

  std::int32_t outputSizeBits() const noexcept { return FOutputSizeBits; }
  // A multiple of 8.
  void SetOutputSizeBits(std::int32_t Value);
  const std::u16string &StringSalt() const noexcept { return FStringSalt; }
  void SetStringSalt(const std::u16string &Value);
  std::int32_t counter() const noexcept { return FCounter; }
  void SetCounter(std::int32_t Value) noexcept { FCounter = Value; }

  static const rtl::TClassInfo &StaticClassInfo() noexcept;
  const rtl::TClassInfo &ClassInfo() const noexcept override { return StaticClassInfo(); }

 private:
  std::int32_t FOutputSizeBits = 128;
  std::uint8_t FSalt[61] = {};  // bytes 0..59 the salt, byte 60 always 0
  std::u16string FStringSalt;
  std::int32_t FCounter = 10000;
};

// PBKDF2 (RFC 8018) with HMAC-SHA-256/512 (hsha2) or, under hsha3, HMAC over
// SHA3-224/256/384/512 and, for any other multiple of 8, the SHAKE128 MAC.
// Published: outputSizeBits (128), salt, counter (10000), hashFunction
// (hsha2), hashSizeBits (256), outputFormat (hexa), Unicode (yesUni). Set
// hashFunction before hashSizeBits: the size is checked against the family
// in force when it is set, and changing the family later does not check it
// again.
class TPBKDF2KeyDerivation : public TFormattedComponent {
 public:
  explicit TPBKDF2KeyDerivation(rtl::TComponent *AOwner);
  TPBKDF2KeyDerivation();
  TPBKDF2KeyDerivation(std::int32_t outputSizeBits, const std::u16string &salt, std::int32_t counter,
                       TConvertType outputFormat, TUnicode uni, THashFunction hashF, std::int32_t hashSB);
  ~TPBKDF2KeyDerivation() override;

  // The key of outputSizeBits / 8 bytes; passphrase and salt follow Unicode
  // (an empty text is the single byte 00). A size of 0 or below and a
  // negative counter are refused.
  std::u16string GenerateKey(const std::u16string &s);

  std::int32_t outputSizeBits() const noexcept { return FOutputSizeBits; }
  // A multiple of 8.
  void SetOutputSizeBits(std::int32_t Value);
  const std::u16string &salt() const noexcept { return FSalt; }
  void SetSalt(const std::u16string &Value);
  std::int32_t counter() const noexcept { return FCounter; }
  void SetCounter(std::int32_t Value) noexcept { FCounter = Value; }
  THashFunction hashFunction() const noexcept { return FHashFunction; }
  void SetHashFunction(THashFunction Value) noexcept { FHashFunction = Value; }
  std::int32_t hashSizeBits() const noexcept { return FHashSizeBits; }
  // 256 or 512 under hsha2; a multiple of 8 under hsha3.
  void SetHashSizeBits(std::int32_t Value);

  static const rtl::TClassInfo &StaticClassInfo() noexcept;
  const rtl::TClassInfo &ClassInfo() const noexcept override { return StaticClassInfo(); }

 private:
  std::int32_t FOutputSizeBits = 128;
  std::u16string FSalt;
  std::int32_t FCounter = 10000;
  THashFunction FHashFunction = THashFunction::hsha2;
  std::int32_t FHashSizeBits = 256;
};

// Argon2d (version 0x13, one lane) with a 16-byte salt: the first 16 code
// units of StringSalt, one byte per unit, zero-padded. Before any StringSalt
// is set the key is derived without salt bytes. Published: outputSizeBytes
// (16), StringSalt, counter (10), outputFormat (hexa), memory (16 KiB),
// Unicode (yesUni).
class TArgon2KeyDerivation : public TFormattedComponent {
 public:
  explicit TArgon2KeyDerivation(rtl::TComponent *AOwner);
  TArgon2KeyDerivation();
  TArgon2KeyDerivation(std::int32_t outputSizeBytes, const std::u16string &salt, std::int32_t counter,
                       TConvertType outputFormat, std::int32_t memory, TUnicode uni);
  ~TArgon2KeyDerivation() override;

  // The key of outputSizeBytes bytes; the passphrase follows Unicode (the
  // empty text is the single byte 00).
  std::u16string GenerateKey(const std::u16string &s);

  std::int32_t outputSizeBytes() const noexcept { return FOutputSizeBytes; }
  // At least 4.
  void SetOutputSizeBytes(std::int32_t Value);
  const std::u16string &StringSalt() const noexcept { return FStringSalt; }
  void SetStringSalt(const std::u16string &Value);
  std::int32_t counter() const noexcept { return FCounter; }
  // At least 1.
  void SetCounter(std::int32_t Value);
  std::int32_t memory() const noexcept { return FMemory; }
  // At least 8 (KiB).
  void SetMemory(std::int32_t Value);

  static const rtl::TClassInfo &StaticClassInfo() noexcept;
  const rtl::TClassInfo &ClassInfo() const noexcept override { return StaticClassInfo(); }

 private:
  void Init(std::int32_t outputSizeBytes, std::int32_t counter, std::int32_t memory, TConvertType outputFormat,
            TUnicode uni);

  std::int32_t FOutputSizeBytes = 16;
  std::int32_t FMemory = 16;
  rtl::HeapBlock FSalt;  // 16 salt bytes and a zero; empty until a salt is set
  std::u16string FStringSalt;
  std::int32_t FCounter = 10;
};

}  // namespace zarn

#endif
