/*
 * Hashes in one of two modes chosen by FType. In tsha the output is a fixed 224, 256, 384 or 512
 * bits; in txof it is any multiple of 8 bits, with FVersion (256 or 512) as the capacity. Because
 * FType can change without the size being checked again, every operation starts with
 * RequireHashableSize. Text is turned into bytes by TConvert, passed through the matching SHA3_
 * buffer function, and returned as text in the output format. Streams and files go through
 * HashStreamWith, with a TSha3Stream driving the Keccak sponge directly.
 */
#include "components/SHA3Hash.h"

#include "base/error_codes.h"
#include "components/Properties.h"
#include "components/StreamHashing.h"
#include "hash/keccak_sponge.h"
#include "hash/sha3.h"

#include <vector>

namespace zarn {

namespace {

bool IsShaSize(std::int32_t bits) { return bits == 224 || bits == 256 || bits == 384 || bits == 512; }

// Narrows a byte count to 32 bits for the Hash and HMAC calls, giving the shared check the SHA-3
// too-long code.
std::uint32_t Length32(std::size_t n) { return zarn::Length32(n, ZC_ERR_SHA3_TOO_LONG); }

using C = TSHA3Hash;
constexpr rtl::TPropInfo kProperties[] = {
    props::Integer<C, &C::version, &C::SetVersion>("version", 256),
    props::Enumeration<C, TSHA3Type, &C::AType, &C::SetType>("AType", "TSHA3Type", 0),
    props::Integer<C, &C::hashSizeBits, &C::SetHashSizeBits>("hashSizeBits", 256),
    props::Enumeration<C, TConvertType, &C::outputFormat, &C::SetOutputFormat>("outputFormat", "TConvertType", 1),
    props::Enumeration<C, TUnicode, &C::Unicode, &C::SetUnicode>("Unicode", "TUnicode", 1),
    props::Integer<C, &C::Progress, &C::SetProgress>("Progress", 0),
    props::Event<C, &C::OnChange, &C::SetOnChange>("OnChange"),
};

// SHA-3 and SHAKE over a stream: reads of min(size, 31824) bytes (a
// multiple of the SHA-3 rates 72, 104, 136 and 144) until one returns
// nothing, each reporting the bytes read so far, the empty one included.
constexpr TStreamRules kStreamRules{31824, TStreamRules::TAsk::atMostSize, false, TStreamRules::TProgress::bytes,
                                    true, 0, 0, 100, true};

// The stream's bytes through the Keccak sponge of the unit; the offset
// within the block carries over from one read to the next.
class TSha3Stream {
 public:
  // capacity is in bits: HashStream passes twice the digest size for SHA-3 and FVersion for SHAKE.
  // suffix picks the SHA-3 or the SHAKE domain.
  TSha3Stream(std::int32_t capacity, std::uint8_t suffix, std::size_t outBytes)
      : capacity_(capacity), suffix_(suffix), outBytes_(outBytes) {}
  // HashStreamWith calls Start after rewinding the stream and zeroing progress, so a capacity that
  // leaves no whole-byte rate raises before anything is read. Example: capacity 512 leaves 1088
  // bits, a 136-byte rate.
  void Start() {
    const std::int32_t rate = 1600 - capacity_;
    if (rate <= 0 || rate % 8 != 0) throw EVaultra(ZC_ERR_SHA3_BAD_RATE);
    sponge_ = zc::keccak::Sponge(static_cast<unsigned>(rate / 8));
  }
  void Absorb(const std::uint8_t *p, std::size_t n) { sponge_.absorb(p, n); }
  rtl::HeapBlock Finish() {
    sponge_.finish(suffix_);
    // Squeezes exactly outBytes_ bytes once finish has applied the suffix. A SHAKE length of 0 or
    // below gives no bytes.
    rtl::HeapBlock digest(outBytes_);
    sponge_.squeeze(digest.data(), digest.size());
    return digest;
  }

 private:
  std::int32_t capacity_;
  std::uint8_t suffix_;
  std::size_t outBytes_;
  // A placeholder until Start assigns the sponge of the real rate; Absorb and Finish rely on Start
  // having run first.
  zc::keccak::Sponge sponge_{1};
};

}  // namespace

const rtl::TClassInfo &TSHA3Hash::StaticClassInfo() noexcept {
  static const rtl::TClassInfo info{"TSHA3Hash", &TZarnCryptBase::StaticClassInfo(), kProperties};
  return info;
}

TSHA3Hash::TSHA3Hash(rtl::TComponent *AOwner) : THashComponent(AOwner) {
  Init(TSHA3Type::tsha, 256, 256, TConvertType::hexa, TUnicode::yesUni);
}

TSHA3Hash::TSHA3Hash() { Init(TSHA3Type::tsha, 256, 256, TConvertType::hexa, TUnicode::yesUni); }

// Always tsha with version 256; a size outside the four SHA-3 sizes raises from here.
TSHA3Hash::TSHA3Hash(std::int32_t hashSizeBits, TConvertType outputFormat, TUnicode uni) {
  Init(TSHA3Type::tsha, hashSizeBits, 256, outputFormat, uni);
}

TSHA3Hash::TSHA3Hash(std::int32_t hashSizeBits, TConvertType outputFormat, TUnicode uni, std::int32_t version) {
  // The type comes first so the size is checked as a SHAKE output length.
  SetType(TSHA3Type::txof);
  // The version check depends on neither type nor size, so setting it before the size, unlike
  // Init, changes nothing.
  SetVersion(version);
  SetHashSizeBits(hashSizeBits);
  FOutputFormat = outputFormat;
  FUni = uni;
  FOnChange = nullptr;
}

void TSHA3Hash::Init(TSHA3Type type, std::int32_t hashSizeBits, std::int32_t version, TConvertType outputFormat,
                     TUnicode uni) {
  // The type comes first because SetHashSizeBits checks the size against FType.
  SetType(type);
  SetHashSizeBits(hashSizeBits);
  SetVersion(version);
  FOutputFormat = outputFormat;
  FUni = uni;
  FOnChange = nullptr;
}

void TSHA3Hash::SetVersion(std::int32_t Value) {
  if (Value != 256 && Value != 512) throw EVaultra(u"The version is incorrect, must be 256 or 512");
  FVersion = Value;
}

// Under txof only divisibility by 8 is checked, so 0 and negative multiples such as -8 pass.
// OutputBits then turns them into 0 bits.
void TSHA3Hash::SetHashSizeBits(std::int32_t Value) {
  if (FType == TSHA3Type::tsha) {
    if (!IsShaSize(Value)) throw EVaultra(u"The size of the hash is incorrect, must be 224, 256, 384 or 512");
  } else if (Value % 8 != 0) {
    throw EVaultra(u"The SHA 3 XOF output length must be a multiple of 8!");
  }
  FHashSizeBits = Value;
}

// A size set under txof survives a switch to tsha; refuse it before any
// buffer or sponge is sized from it.
void TSHA3Hash::RequireHashableSize() const {
  // Only tsha needs this check, since any size the setter accepted under txof can be hashed.
  if (FType == TSHA3Type::tsha && !IsShaSize(FHashSizeBits)) throw EVaultra(ZC_ERR_SP800185_BAD_VERSION);
}

void TSHA3Hash::RequireXof() const {
  if (FType != TSHA3Type::txof) throw EVaultra(u"This function can only be used in txof mode");
}

// A SHAKE length of 0 or below (which the setter lets through) gives no
// output bytes.
std::int32_t TSHA3Hash::OutputBits() const noexcept { return FHashSizeBits > 0 ? FHashSizeBits : 0; }
// Every reachable size is a multiple of 8, so the division is exact: 1024 bits give 128 bytes.
std::size_t TSHA3Hash::OutputBytes() const noexcept { return static_cast<std::size_t>(OutputBits()) / 8; }

std::u16string TSHA3Hash::Hash(const std::u16string &s) {
  RequireHashableSize();
  const TConvert convert(FOutputFormat);
  std::size_t len = 0;
  const rtl::HeapBlock input = convert.StringToBuffer(s, FUni, len);
  rtl::HeapBlock output(OutputBytes());
  // tsha passes only the bit length; txof also passes FVersion as the capacity.
  const int code = FType == TSHA3Type::tsha
                       ? SHA3_BufferHash(input.data(), Length32(len), OutputBits(), output.data())
                       : SHA3_XOF_BufferHash(input.data(), Length32(len), OutputBits(), FVersion, output.data());
  if (code != 0) throw EVaultra(code);
  return convert.CharToFormat(output.data(), output.size());
}

std::u16string TSHA3Hash::HashFile(const std::u16string &s) {
  // Checked before the file is opened, so a bad size raises without touching the file.
  RequireHashableSize();
  rtl::TFileStream stream(s);
  return HashStream(stream);
}

std::u16string TSHA3Hash::HashStream(rtl::TStream &s) {
  RequireHashableSize();
  const TConvert convert(FOutputFormat);
  const bool sha = FType == TSHA3Type::tsha;
  // For SHA-3 the capacity is twice the digest size: 384 bits give 768, leaving an 832-bit,
  // 104-byte rate. SHAKE takes FVersion as the capacity.
  TSha3Stream hash(sha ? 2 * FHashSizeBits : FVersion, sha ? zc::keccak::kSuffixSHA3 : zc::keccak::kSuffixSHAKE,
                   OutputBytes());
  return HashStreamWith(*this, s, convert, kStreamRules, hash);
}

std::u16string TSHA3Hash::cSHAKEHash(const std::u16string &s, const std::u16string &salt) {
  RequireHashableSize();
  const TConvert convert(FOutputFormat);
  std::size_t len = 0, saltLen = 0;
  const rtl::HeapBlock input = convert.StringToBuffer(s, FUni, len);
  const rtl::HeapBlock custom = convert.StringToBuffer(salt, FUni, saltLen);
  // The mode is checked only after both inputs are converted. The lengths go on as size_t, without
  // the 32-bit narrowing the Hash and HMAC paths apply.
  RequireXof();
  rtl::HeapBlock output(OutputBytes());
  const int code = SHA3_cSHAKE_BufferHash(input.data(), len, static_cast<std::uint64_t>(OutputBits()), custom.data(),
                                          saltLen, output.data(), FVersion);
  if (code != 0) throw EVaultra(code);
  return convert.CharToFormat(output.data(), output.size());
}

std::u16string TSHA3Hash::KMACHash(const std::u16string &k, const std::u16string &s, const std::u16string &salt) {
  RequireHashableSize();
  const TConvert convert(FOutputFormat);
  std::size_t keyLen = 0, len = 0, saltLen = 0;
  // Key, message and customisation text all follow Unicode here, unlike HMAC, whose key is always
  // converted with noUni.
  const rtl::HeapBlock key = convert.StringToBuffer(k, FUni, keyLen);
  const rtl::HeapBlock input = convert.StringToBuffer(s, FUni, len);
  const rtl::HeapBlock custom = convert.StringToBuffer(salt, FUni, saltLen);
  RequireXof();
  rtl::HeapBlock output(OutputBytes());
  const int code = SHA3_KMAC_BufferHash(key.data(), keyLen, input.data(), len, static_cast<std::uint64_t>(OutputBits()),
                                        custom.data(), saltLen, output.data(), FVersion);
  if (code != 0) throw EVaultra(code);
  return convert.CharToFormat(output.data(), output.size());
}

std::u16string TSHA3Hash::TupleHash(const std::vector<std::u16string> &s, const std::u16string &salt) {
  RequireHashableSize();
  const TConvert convert(FOutputFormat);
  std::vector<rtl::HeapBlock> elements;
  // reserve keeps push_back from moving earlier blocks while their data pointers sit in pointers.
  // The blocks in elements outlive the SHA3_TupleHASH call.
  elements.reserve(s.size());
  // One spare entry keeps the tables valid pointers for an empty tuple.
  std::vector<const std::uint8_t *> pointers(s.size() + 1, nullptr);
  std::vector<std::uint64_t> lengths(s.size() + 1, 0);
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::size_t len = 0;
    elements.push_back(convert.StringToBuffer(s[i], FUni, len));
    pointers[i] = elements.back().data();
    lengths[i] = len;
  }
  std::size_t saltLen = 0;
  const rtl::HeapBlock custom = convert.StringToBuffer(salt, FUni, saltLen);
  RequireXof();
  rtl::HeapBlock output(OutputBytes());
  // The count passed is s.size(), so the spare table entry is not counted as an element, and an
  // empty tuple passes 0.
  const int code = SHA3_TupleHASH_BufferHash(pointers.data(), lengths.data(), s.size(),
                                             static_cast<std::uint64_t>(OutputBits()), custom.data(), saltLen,
                                             output.data(), FVersion);
  if (code != 0) throw EVaultra(code);
  return convert.CharToFormat(output.data(), output.size());
}

std::u16string TSHA3Hash::HMAC(const std::u16string &s, const std::u16string &k) {
  RequireHashableSize();
  const TConvert convert(FOutputFormat);
  std::size_t len = 0;
  const rtl::HeapBlock input = convert.StringToBuffer(s, FUni, len);
  // The key is converted with noUni and measured as k.size(), one byte per code unit, while the
  // message follows Unicode.
  const rtl::HeapBlock key = convert.StringToBufferA(k, TUnicode::noUni);
  const std::uint32_t keyLen = Length32(k.size());
  rtl::HeapBlock mac(OutputBytes());
  const int code = FType == TSHA3Type::tsha
                       ? SHA3_HMAC(input.data(), Length32(len), key.data(), keyLen, OutputBits(),
                                   mac.data())
                       : SHA3_XOF_HMAC(input.data(), Length32(len), key.data(), keyLen, OutputBits(),
                                       FVersion, mac.data());
  if (code != 0) throw EVaultra(code);
  return convert.CharToFormat(mac.data(), mac.size());
}

std::int32_t TSHA3Hash::VerifyHMAC(const std::u16string &s, const std::u16string &k, const std::u16string &h) {
  RequireHashableSize();
  const TConvert convert(FOutputFormat);
  std::size_t len = 0;
  const rtl::HeapBlock input = convert.StringToBuffer(s, FUni, len);
  const rtl::HeapBlock key = convert.StringToBufferA(k, TUnicode::noUni);
  const std::uint32_t keyLen = Length32(k.size());
  const rtl::HeapBlock expected = convert.FormatToChar(h);
  // The length of a MAC is public: one of another length is a mismatch,
  // and the verifier never reads past the decoded bytes.
  if (expected.size() != OutputBytes()) return ZC_ERR_SHA3_HMAC_MISMATCH;
  const int code = FType == TSHA3Type::tsha
                       ? SHA3_VerifyHMAC(input.data(), Length32(len), key.data(), keyLen,
                                         OutputBits(), expected.data())
                       : SHA3_XOF_VerifyHMAC(input.data(), Length32(len), key.data(), keyLen,
                                             OutputBits(), FVersion, expected.data());
  // Success and mismatch come back as values; any other verifier code becomes an exception.
  if (code == 0 || code == ZC_ERR_SHA3_HMAC_MISMATCH) return code;
  throw EVaultra(code);
}

}  // namespace zarn
